/*
 * Runs the checks that can refuse a run before its analysis, in a fixed order, and stops at the
 * first failure. CheckRun compares the single-file options with the number of inputs, then calls
 * OutputNamesApart, PrepareScoring for the score command, and CheckOutputs, and last makes the
 * output folder. OutputNamesApart comes before CheckOutputs because the latter builds paths from
 * stems that the former has found non-empty. Messages that carry names or paths go through
 * TerminalSafe.
 */
#include "cli/run_checks.h"

#include <cstdint>
#include <cstdio>

#include "cli/finished_outputs.h"
#include "cli/output_naming.h"
#include "cli/run_folder_index.h"
#include "input/pcm_input.h"
#include "outputs/output_guard.h"
#include "outputs/output_kind.h"
#include "outputs/terminal_text.h"

namespace {

// score: the references read and matched to the inputs, and the table's form.
bool PrepareScoring(const CommandLine& line, const InputList& list, const std::vector<InputArgument>& pairs,
                    ScoreCommand& scoring) {
    std::string error;
    if (!scoring.Prepare(line.score, list.inputs, pairs, error)) {
        std::fprintf(stderr, "harkwave: %s\n", TerminalSafe(error).c_str());
        return false;
    }
    // The output form picks the score's form; anything but JSON or CSV falls back to the table.
    scoring.SetForm(line.output == OutputForm::kJson  ? ScoreForm::kJson
                    : line.output == OutputForm::kCsv ? ScoreForm::kCsv
                                                      : ScoreForm::kTable);
    return true;
}

}  // namespace

// Returns at the first refusal. The final step passes an empty stem to MakeOutputFolders, so just
// OUT itself (with its parents) is made here, not the folders mirrored below it.
bool CheckRun(const CommandLine& line, const InputList& list, const std::vector<InputArgument>& pairs,
              bool reportOnStandardOutput, ScoreCommand& scoring) {
    // Each of these options names one file, so a second input would have nowhere of its own to
    // write.
    if ((!line.savePath.empty() || !line.labelsPath.empty() || !line.plotPath.empty() || !line.htmlPath.empty()) &&
        list.inputs.size() > 1) {
        std::fputs("harkwave: --save, --labels, --plot and --html take the results of one input; this run has " , stderr);
        std::fprintf(stderr, "%zu (use --output-dir OUT --outputs KIND,...)\n", list.inputs.size());
        return false;
    }
    if (!OutputNamesApart(line, list.inputs)) return false;
    if (line.command == Command::kScore && !PrepareScoring(line, list, pairs, scoring)) return false;
    std::string error;
    if (!CheckOutputs(line, list.inputs, reportOnStandardOutput, error)) {
        std::fprintf(stderr, "harkwave: %s\n", TerminalSafe(error).c_str());
        return false;
    }
    // The output folder, made before anything is analysed, so that one that
    // cannot be made stops the run at once (never for a run refused).
    if (!line.outputDir.empty() && !MakeOutputFolders(line.outputDir, std::string(), error)) {
        std::fprintf(stderr, "harkwave: %s\n", TerminalSafe(error).c_str());
        return false;
    }
    return true;
}

bool OutputNamesApart(const CommandLine& line, const std::vector<RunInput>& inputs) {
    if (line.outputDir.empty()) return true;
    for (const RunInput& input : inputs) {
        if (input.outputStem.empty()) {
            std::fputs("harkwave: --output-dir needs --name NAME for standard input\n", stderr);
            return false;
        }
    }
    // The first pass takes every input, by the empty vector, and compares names alone, so a run
    // without clashes opens no file here.
    std::vector<StemClash> clashes = FindStemClashes(inputs, {});
    if (clashes.empty()) return true;
    // Only inputs that take part in a clash are probed.
    std::vector<bool> counts(inputs.size(), true);
    for (const StemClash& clash : clashes) {
        for (size_t index : {clash.first, clash.second}) {
            // A file named as an argument counts even when it holds no audio; just those found in
            // a folder can drop out.
            if (!inputs[index].inFolder) continue;
            PcmInput probe;
            std::string error;
            PcmInputOptions options;
            options.raw = line.raw;
            options.rawFormat = PcmFormat{static_cast<int32_t>(line.rawRate), static_cast<int32_t>(line.rawChannels)};
            // One outcome excuses a file: it fails to open and the probe says it holds no audio. A
            // file that fails for another reason still counts, so its clash is still refused.
            if (!probe.Open(inputs[index].path, options, error) && probe.HoldsNoAudio()) counts[index] = false;
        }
    }
    // With x and y on one stem and y found to hold no audio, this pass sees x alone and finds no
    // clash.
    clashes = FindStemClashes(inputs, counts);
    for (const StemClash& clash : clashes) {
        std::fprintf(stderr,
                     "harkwave: %s and %s would write the same files in %s (%s.*); give the folder that holds "
                     "both, or analyse them in separate runs\n",
                     TerminalSafe(inputs[clash.first].name).c_str(), TerminalSafe(inputs[clash.second].name).c_str(),
                     TerminalSafe(line.outputDir).c_str(), TerminalSafe(inputs[clash.first].outputStem).c_str());
    }
    return clashes.empty();
}

bool CheckOutputs(const CommandLine& line, const std::vector<RunInput>& inputs, bool reportOnStandardOutput,
                  std::string& error) {
    std::vector<PlannedOutput> planned;
    // The report enters under the path "-", beside the options' own paths, so that all of them are
    // checked in one list.
    if (reportOnStandardOutput) planned.push_back(PlannedOutput{"-", "the report"});
    if (!line.savePath.empty()) planned.push_back(PlannedOutput{line.savePath, "--save"});
    if (!line.labelsPath.empty()) planned.push_back(PlannedOutput{line.labelsPath, "--labels"});
    if (!line.plotPath.empty()) planned.push_back(PlannedOutput{line.plotPath, "--plot"});
    if (!line.htmlPath.empty()) planned.push_back(PlannedOutput{line.htmlPath, "--html"});
    if (!line.logPath.empty()) planned.push_back(PlannedOutput{line.logPath, "--log"});
    std::vector<std::string> paths;
    for (const RunInput& input : inputs) {
        // A file of a folder that holds no audio is skipped, never read: no
        // input to keep (a previous run's result file beside the audio).
        if (!input.inFolder || IsExistingAudioFile(input.path)) paths.push_back(input.path);
        if (line.outputDir.empty()) continue;
        for (OutputKind kind : line.outputKinds)
            planned.push_back(
                PlannedOutput{OutputPath(line.outputDir, input.outputStem, kind), std::string("--outputs ") + OutputKindName(kind)});
        // The mark is planned once per input whatever the kinds are, so it too is checked against
        // the inputs and the other outputs.
        planned.push_back(PlannedOutput{InterruptedMarkPath(line.outputDir, input.outputStem), "the mark of an interrupted input"});
    }
    // An input whose page would be the index (one named "index" at the top) is refused here.
    if (WritesFolderIndex(line)) planned.push_back(PlannedOutput{FolderIndexPath(line), "the folder's index"});
    return CheckPlannedOutputs(paths, planned, error);
}
