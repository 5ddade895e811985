/*
 * Settles a finished input: prints its kept messages, works out its status, writes its outputs and
 * leaves a record for the log. WriteOutcome first derives the record from the outcome's flags;
 * failed, skipped and already done inputs, and the score and features commands, return early. For
 * the others each writing step is followed by Account, which adds the files written and turns a
 * write error into a failed status, so the record is final only when WriteOutcome returns.
 */
#include "cli/input_turn.h"

#include <cstdio>
#include <string>

#include "cli/feature_rows.h"
#include "cli/input_files.h"
#include "platform/interrupt.h"

namespace {

// How the input fared, from what its work found.
InputStatusRecord StatusOf(const InputOutcome& outcome) {
    const InputResult& result = outcome.result;
    InputStatusRecord record;
    record.path = result.name;
    record.reason = outcome.problem;
    // The first match wins: an input that was interrupted and also lost seconds counts as failed,
    // though WriteOutcome still reports its results.
    record.status = outcome.failed || outcome.lostSeconds ? InputStatus::kFailed
                    : outcome.skipped                     ? InputStatus::kNotAudio
                    : outcome.doneBefore                  ? InputStatus::kDoneBefore
                    : result.interrupted                  ? InputStatus::kInterrupted
                                                          : InputStatus::kOk;
    if (record.status == InputStatus::kOk) record.reason.clear();
    record.formatKnown = outcome.opened;
    record.format = result.source;
    // Missing seconds fail the input but leave its duration known; `failed` does not.
    record.durationKnown = outcome.opened && !outcome.failed;
    record.duration = result.audioSeconds;
    record.secondsReported = outcome.secondsReported;
    record.wallSeconds = SecondsSince(outcome.started);
    return record;
}

// Adds the files just written to the record, and fails it on a problem.
void Account(RunWriter::Written written, const std::string& problem, InputStatusRecord& record) {
    record.outputs.insert(record.outputs.end(), written.files.begin(), written.files.end());
    const std::string& error = !written.error.empty() ? written.error : problem;
    // The first failure keeps its reason; an interrupted input that then meets a write error
    // becomes failed.
    if (error.empty() || record.status == InputStatus::kFailed) return;
    record.status = InputStatus::kFailed;
    record.reason = error;
}

}  // namespace

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool UsesReportForms(const CommandLine& line) {
    return line.command == Command::kAnalyze || line.command == Command::kReport;
}

void LogStatus(RunOutputs& outputs, const InputStatusRecord& record) {
    if (outputs.log.IsOpen()) outputs.log.Write(record);
}

bool WriteOutcome(const CommandLine& line, bool live, RunOutputs& outputs, InputOutcome& outcome,
                  InputStatusRecord& record) {
    for (const std::string& message : outcome.messages) std::fputs(message.c_str(), stderr);
    record = StatusOf(outcome);
    if (outcome.failed || outcome.skipped || outcome.doneBefore) {
        if (outcome.doneBefore) record.outputs = OutputDirPaths(line, outcome.result.outputStem);
        if (UsesReportForms(line)) outputs.report.ReportUnreported(record);
        // True even for a failed input: the return value tells only of writing, and the failure is
        // in the record.
        return true;
    }
    if (line.command == Command::kScore) return true;  // scored by the run, written at its end
    if (line.command == Command::kFeatures) {
        // analysed while another input had its turn
        if (!live)
            WriteKeptFeatureRows(outputs.features, outcome.result.name, outcome.featureSeconds, outcome.result.features);
        FlushFeatureRows();
        return true;
    }
    InputResult& result = outcome.result;
    std::string problem;
    bool ok = false;
    {
        // Ctrl-C while a FIFO output waits for its reader ends the wait.
        ReadingScope opening;
        ok = line.outputDir.empty() || WriteOutputFiles(line, outputs.report, result, problem);
    }
    Account(outputs.report.TakeWritten(), problem, record);
    record.wallSeconds = SecondsSince(outcome.started);
    // The report gets a copy of the record as it stands after the first writes; a failure in
    // WriteFiles below reaches only `record`, not this copy.
    result.status = record;
    result.statusKnown = true;
    outputs.report.Report(result);
    {
        ReadingScope opening;  // as above
        // Can only clear `ok`, so an earlier failure below the output folder is not lost.
        if (!outputs.report.WriteFiles(result)) ok = false;
    }
    Account(outputs.report.TakeWritten(), std::string(), record);
    record.wallSeconds = SecondsSince(outcome.started);
    return ok;
}
