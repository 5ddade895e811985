// harkwave: the command-line host. Drives the engine and the result handling
// the way a host drives the filter: configure from the format, feed the data
// in blocks, set the time range, commit, reset, smooth, report.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/audio_analyzer.h"
#include "cli/command_line.h"
#include "cli/exception_text.h"
#include "cli/help_text.h"
#include "outputs/embedded_audio.h"
#include "outputs/folder_index.h"
#include "outputs/html_report.h"
#include "outputs/level_envelope.h"
#include "outputs/input_result.h"
#include "outputs/feature_table.h"
#include "outputs/output_file.h"
#include "outputs/output_guard.h"
#include "outputs/report_rows.h"
#include "outputs/result_file_input.h"
#include "outputs/run_writer.h"
#include "input/audio_decoder.h"
#include "input/pcm_input.h"
#include "platform/interrupt.h"
#include "platform/platform.h"
#include "platform/safe_file.h"
#include "cli/progress_bar.h"
#include "host/stretch_recorder.h"
#include "cli/file_workers.h"
#include "cli/input_list.h"
#include "cli/output_naming.h"
#include "cli/score_command.h"
#include "outputs/terminal_text.h"
#include "cli/thread_plan.h"
#include "cli/finished_outputs.h"
#include "cli/list_file.h"
#include "cli/running_inputs.h"
#include "cli/run_checks.h"
#include "cli/run_folder_index.h"
#include "host/stream_analysis.h"
#include "outputs/input_status.h"
#include "outputs/status_log.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFileFailed = 1;
constexpr int kExitUsage = 2;


const char kSampleFileName[] = "harkwave-sample.wav";

void Complain(const std::string& subject, const std::string& text) {
    std::fprintf(stderr, "harkwave: %s: %s\n", TerminalSafe(subject).c_str(), TerminalSafe(text).c_str());
}

bool Readable(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// The bundled sample: in the source tree this program was built from, else
// beside an installed program (share/harkwave), else next to it.
std::string BundledSample() {
    // Where an installed program has it first, so that an installed copy
    // never leans on the source tree it was built from.
    std::string dir = ExecutableDirectory();
    if (!dir.empty()) {
        for (const std::string& candidate : {dir + "/../share/harkwave/" + kSampleFileName, dir + "/" + kSampleFileName})
            if (Readable(candidate)) return candidate;
    }
#ifdef HARKWAVE_SAMPLE_PATH
    if (Readable(HARKWAVE_SAMPLE_PATH)) return HARKWAVE_SAMPLE_PATH;
#endif
    return std::string();
}

// What the run knows of one input once its work is done: what every output
// needs (the InputResult) and how the input fared. Filled on a worker thread,
// written on the main thread in argument order.
struct InputOutcome {
    InputResult result;
    bool failed = false;   // could not be analysed: exit status 1
    bool skipped = false;  // found in a folder, holds no audio
    bool doneBefore = false;  // --skip-existing: its outputs are there and complete
    bool lostSeconds = false;  // reported, but with seconds missing: exit status 1
    std::string problem;       // why it failed or was passed over, as said on standard error
    bool opened = false;       // its format is known
    uint64_t secondsReported = 0;
    std::chrono::steady_clock::time_point started;
    std::vector<std::string> messages;  // standard error lines, when not printed at once
    // features: the rows not printed at once
    std::vector<SecondResult> featureSeconds;
};

// Where an input's standard error lines go: at once when the input is the
// only one in work, else kept for its turn so that lines stay in order.
class Messages {
public:
    Messages(bool live, std::vector<std::string>& kept) : live_(live), kept_(kept) {}
    void Say(const std::string& subject, const std::string& text) {
        // The text may quote the name too (a conversion command).
        const std::string line = "harkwave: " + TerminalSafe(subject) + ": " + TerminalSafe(text) + "\n";
        if (live_) {
            std::fputs(line.c_str(), stderr);
        } else {
            kept_.push_back(line);
        }
    }

    // A line of its own, already safe for the terminal.
    void Line(const std::string& text) {
        if (live_) {
            std::fprintf(stderr, "%s\n", text.c_str());
        } else {
            kept_.push_back(text + "\n");
        }
    }

private:
    bool live_;
    std::vector<std::string>& kept_;
};

// An input that could not be analysed: the message, and the outcome that keeps it.
void Fail(InputOutcome& outcome, Messages& messages, const std::string& name, const std::string& text) {
    messages.Say(name, text);
    outcome.failed = true;
    outcome.problem = text;
}

// How one input's work is cut.
struct InputPlan {
    unsigned threads = 1;
    bool readAhead = false;
    bool live = true;       // messages, feature rows and the progress bar at once
    bool progress = false;
};

// The run's writers: the report form with its files, the feature table and
// the status log.
struct RunOutputs {
    RunWriter report;
    FeatureTable features;
    StatusLog& log;
};

// The run's log and its inputs in work: reached by the signal watcher too,
// which may end the process at any time, so never destroyed.
StatusLog& TheRunLog() {
    static StatusLog* log = new StatusLog;
    return *log;
}
RunningInputs& TheRunningInputs() {
    static RunningInputs* running = new RunningInputs;
    return *running;
}

// The files of one input below --output-dir (the report's kinds).
std::vector<std::string> OutputDirPaths(const CommandLine& line, const std::string& stem) {
    std::vector<std::string> paths;
    for (OutputKind kind : line.outputKinds) paths.push_back(OutputPath(line.outputDir, stem, kind));
    return paths;
}

// The files one input's results go to: the single input's options and its
// files below --output-dir.
std::vector<std::string> FilesOfInput(const CommandLine& line, const RunInput& run) {
    std::vector<std::string> files;
    for (const std::string* path : {&line.savePath, &line.labelsPath, &line.plotPath, &line.htmlPath})
        if (!path->empty() && *path != "-") files.push_back(*path);
    if (!line.outputDir.empty())
        for (const std::string& path : OutputDirPaths(line, run.outputStem)) files.push_back(path);
    return files;
}

// Whether every file of the input can be written, found out before its first
// byte is read: a long analysis (or a live stream) is not lost at its end to
// a missing folder or a read-only disk.
bool CheckFilesOfInput(const CommandLine& line, const RunInput& run, std::string& error) {
    if (!line.outputDir.empty() && !MakeOutputFolders(line.outputDir, run.outputStem, error)) return false;
    for (const std::string& path : FilesOfInput(line, run)) {
        std::string reason;
        if (!CheckOutputFile(path, reason)) {
            error = "cannot write " + path + ": " + reason;
            return false;
        }
    }
    return true;
}

// One input's files below --output-dir, with the mark of an input cut
// short put down before them and lifted after a whole one's. False when one
// could not be written; `problem` then says why (unless the writer does).
bool WriteOutputFiles(const CommandLine& line, RunOutputs& outputs, const InputResult& result, std::string& problem) {
    std::string error;
    const std::string mark = InterruptedMarkPath(line.outputDir, result.outputStem);
    if (!MakeOutputFolders(line.outputDir, result.outputStem, error) ||
        (result.interrupted && !MarkInterrupted(mark, result.name, error))) {
        Complain(result.name, error);
        problem = error;
        return false;
    }
    bool ok = true;
    for (OutputKind kind : line.outputKinds)
        if (!outputs.report.WriteKind(kind, OutputPath(line.outputDir, result.outputStem, kind), result)) ok = false;
    if (ok && !result.interrupted && !ClearInterruptedMark(mark, error)) {
        Complain(result.name, error);
        problem = error;
        ok = false;
    }
    return ok;
}

// Feature rows of the seconds given, through the run's feature table.
void WriteFeatureRows(FeatureTable& table, const std::vector<SecondResult>& results,
                      const std::vector<SecondFeatures>& features, size_t count, uint64_t& nextSecond) {
    std::string text;
    for (size_t i = 0; i < count; ++i) table.Row(nextSecond++, features[i], results[i], text);
    std::fputs(text.c_str(), stdout);
}

// The system's reason for the first failed flush of the feature rows.
int featureOutputError = 0;

void FlushFeatureRows() {
    errno = 0;
    if (std::fflush(stdout) != 0 && featureOutputError == 0) featureOutputError = errno ? errno : EIO;
}

// Writes one piece of the feature table at once.
void WriteFeatureText(FeatureTable& table, void (FeatureTable::*piece)(std::string&)) {
    std::string text;
    (table.*piece)(text);
    std::fputs(text.c_str(), stdout);
}

// Takes the seconds completed so far out of the analyzer, so that memory
// stays constant: printed as feature rows at once, or kept for the input's turn.
void DrainFeatureRows(CAudioAnalyzer& analyzer, FeatureTable* live, uint64_t& nextSecond, InputOutcome& outcome) {
    const size_t n = std::min(analyzer.SecondResults().size(), analyzer.SecondFeatureLog().size());
    if (live) {
        WriteFeatureRows(*live, analyzer.SecondResults(), analyzer.SecondFeatureLog(), n, nextSecond);
    } else {
        outcome.featureSeconds.insert(outcome.featureSeconds.end(), analyzer.SecondResults().begin(),
                                      analyzer.SecondResults().begin() + static_cast<std::ptrdiff_t>(n));
        outcome.result.features.insert(outcome.result.features.end(), analyzer.SecondFeatureLog().begin(),
                                       analyzer.SecondFeatureLog().begin() + static_cast<std::ptrdiff_t>(n));
    }
    analyzer.DropCompletedSeconds(n);
}

// Whether a page is asked for: it needs every second's features.
bool WantsPage(const CommandLine& line) {
    return !line.htmlPath.empty() ||
           std::find(line.outputKinds.begin(), line.outputKinds.end(), OutputKind::kHtml) != line.outputKinds.end();
}

// Copies the features the analyzer holds beyond the first `kept` (those were
// copied before) to `features`.
void KeepNewFeatures(const CAudioAnalyzer& analyzer, std::vector<SecondFeatures>& features, size_t kept) {
    const std::vector<SecondFeatures>& log = analyzer.SecondFeatureLog();
    if (kept < log.size()) features.insert(features.end(), log.begin() + static_cast<std::ptrdiff_t>(kept), log.end());
}

// Opens one input as the engine's PCM, saying what it was converted from and
// what was odd in its header. False when it cannot be analysed (skipped, when
// a folder's file holds no audio; else failed).
bool OpenAudioInput(const CommandLine& line, const RunInput& run, const InputPlan& plan, PcmInput& input,
                    InputOutcome& outcome, Messages& messages) {
    InputResult& result = outcome.result;
    std::string error;
    PcmInputOptions inputOptions;
    inputOptions.raw = line.raw;
    inputOptions.rawFormat = PcmFormat{static_cast<int32_t>(line.rawRate), static_cast<int32_t>(line.rawChannels)};
    inputOptions.stream = line.stream;
    inputOptions.convert = line.convert;
    inputOptions.decodeThreads = plan.threads;
    if (!CheckFilesOfInput(line, run, error)) {
        outcome.problem = error;
        Fail(outcome, messages, run.name, error);
        return false;
    }
    bool opened = false;
    {
        // Ctrl-C while the input's first bytes are awaited (a quiet pipe, a
        // FIFO nobody writes yet) ends the wait as it ends a read.
        ReadingScope reading;
        opened = input.Open(run.path, inputOptions, error);
    }
    if (!opened && Interrupted()) {
        result.interrupted = true;
        outcome.problem = "interrupted before its first byte";
        messages.Say(run.name, outcome.problem);
        return false;
    }
    if (!opened) {
        outcome.problem = error;
        if (run.inFolder && input.HoldsNoAudio()) {
            outcome.skipped = true;
            return false;
        }
        Fail(outcome, messages, run.name, error);
        return false;
    }
    outcome.opened = true;
    if (input.Description().converted && !line.quiet)
        messages.Line(ConversionLine(TerminalSafe(run.name), input.Description()));
    // Warnings go to standard error and with the results (the JSON forms carry them).
    if (!input.HeaderWarning().empty()) {
        messages.Say(run.name, "warning: " + input.HeaderWarning());
        result.warnings.push_back(input.HeaderWarning());
    }
    result.source = input.Description();
    return true;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// --stats: the speed, and the share of the engine in it.
std::string SpeedLine(uint64_t bytes, const PcmFormat& format, double seconds, const StreamAnalysisOptions& options,
                      double engineSeconds) {
    double audio = static_cast<double>(bytes) / static_cast<double>(SecondBytes(format));
    char text[200];
    std::snprintf(text, sizeof text,
                  "%.2f s of audio in %.3f s, %.0fx real time, %u thread%s; %.3f s in the engine%s (%.0f%%)",
                  audio, seconds, seconds > 0 ? audio / seconds : 0.0, options.threads,
                  options.threads > 1 ? "s" : options.readAhead ? " and one reading ahead" : "", engineSeconds, options.threads == 1 ? "" : " summed over them",
                  seconds > 0 ? 100.0 * engineSeconds / seconds : 0.0);
    return text;
}

// The recorder's report: its store merged, one row per stored second. Seconds
// the store could not take (out of memory) are missing from every output:
// say which, and fail.
void TakeReport(const RunInput& run, StretchRecorder& recorder, InputOutcome& outcome, Messages& messages) {
    InputResult& result = outcome.result;
    for (const SecondSpan& lost : recorder.TakeLost()) {
        const std::string text = "seconds " + std::to_string(lost.startSecond) + " to " +
                                 std::to_string(lost.stopSecond - 1) +
                                 " could not be stored (out of memory) and are missing from the results";
        messages.Say(run.name, text);
        if (outcome.problem.empty()) outcome.problem = text;
        outcome.lostSeconds = true;
    }
    std::vector<Segment> store = recorder.Store();
    result.report = CollectReport(store);
    result.store = std::move(store);
    outcome.secondsReported = result.report.size();
}

// The result's names, from the input's.
void NameResult(const RunInput& run, InputResult& result) {
    result.name = run.name;
    result.path = run.path;
    result.outputStem = run.outputStem;
}

// How the stream of one input is analysed: its block size, threads and progress.
StreamAnalysisOptions StreamOptionsFor(const CommandLine& line, const InputPlan& plan, bool keepFeatures,
                                       ProgressBar& progress, double* engineSeconds) {
    StreamAnalysisOptions options;
    options.blockBytes = line.blockBytes;
    options.threads = plan.threads;
    options.readAhead = plan.readAhead;
    options.keepFeatures = keepFeatures;
    options.progress = [&progress](uint64_t done) { progress.Update(done); };
    if (engineSeconds) options.engineSeconds = engineSeconds;
    return options;
}

// features: each second's row as it completes, printed at once after the
// input's header, or kept for its turn.
void SendSecondsToFeatureRows(const RunInput& run, const InputPlan& plan, RunOutputs& outputs, uint64_t& nextSecond,
                              InputOutcome& outcome, StreamAnalysisOptions& options) {
    FeatureTable* live = plan.live ? &outputs.features : nullptr;
    if (live) {
        std::string text;
        live->BeginInput(run.name, text);
        std::fputs(text.c_str(), stdout);
    }
    options.secondsReady = [&nextSecond, &outcome, live](CAudioAnalyzer& a) {
        DrainFeatureRows(a, live, nextSecond, outcome);
    };
}

// analyze: the completed seconds into the recorder's store, and their
// features to the page (`featuresKept` of the analyzer's log are copied).
void SendSecondsToRecorder(bool page, StretchRecorder& recorder, size_t& featuresKept, InputResult& result,
                           StreamAnalysisOptions& options) {
    options.secondsReady = [page, &recorder, &featuresKept, &result](CAudioAnalyzer& a) {
        if (page) KeepNewFeatures(a, result.features, featuresKept);
        recorder.TakeCompleted(a);
        featuresKept = a.SecondFeatureLog().size();
    };
}

// The page's copies of the audio, made from the PCM as it is read: the
// compressed audio it may carry, and its waveform.
struct PageCopies {
    std::unique_ptr<AudioEmbedder> embedder;
    std::unique_ptr<LevelEnvelope> levels;

    bool Any() const { return embedder || levels; }
    void Add(const void* buffer, size_t n) {
        if (embedder) embedder->Add(buffer, n);
        if (levels) levels->Add(buffer, n);
    }
};

PageCopies StartPageCopies(const CommandLine& line, bool page, const PcmInput& input, const PcmFormat& format,
                           InputResult& result) {
    PageCopies copies;
    if (!page) return copies;
    // A file too long to carry is known before anything is encoded.
    if (line.htmlEmbedAudio) {
        result.embedNote = EmbeddingRefusal(static_cast<double>(input.ExpectedBytes()) /
                                            static_cast<double>(SecondBytes(format)));
        if (result.embedNote.empty())
            copies.embedder = std::make_unique<AudioEmbedder>(format.sampleRate, format.channels);
    }
    copies.levels = std::make_unique<LevelEnvelope>(format.sampleRate, format.channels);
    return copies;
}

// The page's copies, finished with the stream.
void FinishPageCopies(PageCopies& copies, InputResult& result) {
    if (copies.levels) result.levels = copies.levels->Levels();
    if (copies.embedder) {
        result.embeddedAudio = copies.embedder->Finish();
        if (result.embeddedAudio.empty()) result.embedNote = copies.embedder->Error();
    }
}

// The input's PCM in order, given to the page's copies too. Ctrl-C ends the
// input here (`cut`): what was read is analysed, the rest is not read. An
// input read to its end before Ctrl-C came is whole, not interrupted.
PcmRead InterruptibleRead(PcmInput& input, std::atomic<bool>& cut, PageCopies& copies) {
    return [&input, &cut, &copies](void* buffer, size_t n) -> size_t {
        if (Interrupted()) {
            cut = true;
            return 0;
        }
        size_t got = 0;
        {
            ReadingScope reading;
            got = input.Read(buffer, n);
        }
        if (got < n && Interrupted()) cut = true;  // the read that Ctrl-C ended
        copies.Add(buffer, got);
        return got;
    };
}

// Several workers on a file whose PCM lies as stored: each reads its own
// ranges. The page's audio and waveform need the PCM in order.
void ReadRangesWhereStored(PcmInput& input, std::atomic<bool>& cut, const PageCopies& copies,
                           StreamAnalysisOptions& options) {
    uint64_t rangeBytes = 0;
    if (options.threads <= 1 || copies.Any() || !input.ReadsAtAnyOffset(rangeBytes)) return;
    options.rangeBytes = rangeBytes;
    options.readAt = [&input, &cut](uint64_t offset, void* buffer, size_t n) -> size_t {
        if (Interrupted()) {
            cut = true;
            return 0;
        }
        return input.ReadAt(offset, buffer, n);  // a file's read does not stall
    };
}

// What the end of the stream says of the input: a read error fails it
// (false), a warning at its end is kept, Ctrl-C's cut is said.
bool CheckStreamEnd(const RunInput& run, const PcmInput& input, const PcmFormat& format, uint64_t bytes,
                    InputOutcome& outcome, Messages& messages) {
    InputResult& result = outcome.result;
    // A read that Ctrl-C cut short is the end of the input, not an error.
    if (input.ReadFailed() && !result.interrupted) {
        Fail(outcome, messages, run.name, "read error after " + std::to_string(bytes) + " bytes");
        return false;
    }
    if (!input.EndWarning().empty() && !result.interrupted) {
        messages.Say(run.name, "warning: " + input.EndWarning());
        result.warnings.push_back(input.EndWarning());
    }
    result.audioSeconds = static_cast<double>(bytes / (2 * static_cast<uint64_t>(format.channels))) /
                          static_cast<double>(format.sampleRate);
    if (result.interrupted) {
        char text[120];
        std::snprintf(text, sizeof text, "interrupted after %.2f s of audio; reporting what was read",
                      result.audioSeconds);
        messages.Say(run.name, text);
        outcome.problem = text;
    }
    return true;
}

// features: the input's table ended, and its rows counted.
void EndFeatureInput(const InputPlan& plan, RunOutputs& outputs, uint64_t nextSecond, InputOutcome& outcome) {
    if (plan.live) WriteFeatureText(outputs.features, &FeatureTable::EndInput);
    outcome.secondsReported = plan.live ? nextSecond : outcome.featureSeconds.size();
}

// analyze or features on one input: open it, stream it through the engine,
// and take the report (or the feature rows) with what the page needs.
void AnalyzeInput(const CommandLine& line, const RunInput& run, const InputPlan& plan, RunOutputs& outputs,
                  InputOutcome& outcome) {
    InputResult& result = outcome.result;
    NameResult(run, result);
    result.fromAudio = true;
    Messages messages(plan.live, outcome.messages);
    PcmInput input;
    if (!OpenAudioInput(line, run, plan, input, outcome, messages)) return;
    const PcmFormat format = input.Format();
    const bool features = line.command == Command::kFeatures;
    const bool page = WantsPage(line);  // a page shows every second's features

    CAudioAnalyzer analyzer;
    // One stretch from time 0, stored in pieces as its seconds complete.
    StretchRecorder recorder;
    recorder.SetSmoothing(line.smooth);
    recorder.BeginStretch(analyzer, 0);
    ProgressBar progress(stderr, plan.progress && !line.quiet && IsTerminal(stderr), input.ExpectedBytes(),
                         SecondBytes(format));
    double engineSeconds = 0.0;
    StreamAnalysisOptions options =
        StreamOptionsFor(line, plan, features || page, progress, line.stats ? &engineSeconds : nullptr);
    uint64_t nextSecond = 0;
    size_t featuresKept = 0;  // of the analyzer's feature log, copied into result.features
    if (features) {
        SendSecondsToFeatureRows(run, plan, outputs, nextSecond, outcome, options);
    } else {
        SendSecondsToRecorder(page, recorder, featuresKept, result, options);
    }
    PageCopies copies = StartPageCopies(line, page, input, format, result);
    std::atomic<bool> cut{false};
    const PcmRead read = InterruptibleRead(input, cut, copies);
    ReadRangesWhereStored(input, cut, copies, options);

    const auto start = std::chrono::steady_clock::now();
    const uint64_t bytes = AnalyzeStream(analyzer, format, read, options);
    const double seconds = SecondsSince(start);
    progress.Finish();
    result.interrupted = cut;
    if (line.stats) messages.Say(run.name, SpeedLine(bytes, format, seconds, options, engineSeconds));
    if (!CheckStreamEnd(run, input, format, bytes, outcome, messages)) return;
    if (features) {
        EndFeatureInput(plan, outputs, nextSecond, outcome);
        return;
    }
    if (page) KeepNewFeatures(analyzer, result.features, featuresKept);
    recorder.EndStretch(analyzer);
    FinishPageCopies(copies, result);
    TakeReport(run, recorder, outcome, messages);
}

// The report of a result file's store, read with its warnings.
void ReportStore(const RunInput& run, std::vector<Segment> store, InputOutcome& outcome) {
    InputResult& result = outcome.result;
    NameResult(run, result);
    Messages messages(false, outcome.messages);
    for (const std::string& warning : result.warnings) messages.Say(run.name, "warning: " + warning);
    result.report = CollectReport(store);
    result.store = std::move(store);
    outcome.secondsReported = result.report.size();
}

void ReportFile(const RunInput& run, InputOutcome& outcome) {
    std::vector<Segment> store;
    std::string error;
    if (!ReadResultInput(run.path, store, outcome.result.warnings, error)) {
        Messages messages(false, outcome.messages);
        Fail(outcome, messages, run.name, error);
        return;
    }
    ReportStore(run, std::move(store), outcome);
}

// score: a result file (text) is read as one; other input is analysed.
// Standard input and --raw input are always audio.
void ScoreFile(const CommandLine& line, const RunInput& run, const InputPlan& plan, RunOutputs& outputs,
               InputOutcome& outcome) {
    std::vector<Segment> store;
    std::string error;
    if (!line.raw && run.path != "-" && !IsFolder(run.path) &&
        ReadResultInput(run.path, store, outcome.result.warnings, error)) {
        ReportStore(run, std::move(store), outcome);
        return;
    }
    outcome.result.warnings.clear();
    AnalyzeInput(line, run, plan, outputs, outcome);
}

// Whether standard output gets the report's forms (features and score print
// tables of their own).
bool UsesReportForms(const CommandLine& line) {
    return line.command == Command::kAnalyze || line.command == Command::kReport;
}

// How the input fared, from what its work found.
InputStatusRecord StatusOf(const InputOutcome& outcome) {
    const InputResult& result = outcome.result;
    InputStatusRecord record;
    record.path = result.name;
    record.reason = outcome.problem;
    record.status = outcome.failed || outcome.lostSeconds ? InputStatus::kFailed
                    : outcome.skipped                     ? InputStatus::kNotAudio
                    : outcome.doneBefore                  ? InputStatus::kDoneBefore
                    : result.interrupted                  ? InputStatus::kInterrupted
                                                          : InputStatus::kOk;
    if (record.status == InputStatus::kOk) record.reason.clear();
    record.formatKnown = outcome.opened;
    record.format = result.source;
    record.durationKnown = outcome.opened && !outcome.failed;
    record.duration = result.audioSeconds;
    record.secondsReported = outcome.secondsReported;
    record.wallSeconds = SecondsSince(outcome.started);
    return record;
}

// Logs an input as done; a log that cannot be written fails the run at its end.
void LogStatus(RunOutputs& outputs, const InputStatusRecord& record) {
    if (outputs.log.IsOpen()) outputs.log.Write(record);
}

// The rows of a features input kept for its turn.
void WriteKeptFeatureRows(RunOutputs& outputs, const InputOutcome& outcome) {
    std::string text;
    outputs.features.BeginInput(outcome.result.name, text);
    std::fputs(text.c_str(), stdout);
    uint64_t next = 0;
    WriteFeatureRows(outputs.features, outcome.featureSeconds, outcome.result.features, outcome.featureSeconds.size(),
                     next);
    WriteFeatureText(outputs.features, &FeatureTable::EndInput);
}

// Adds the files just written to the record, and fails it on a problem.
void Account(RunWriter::Written written, const std::string& problem, InputStatusRecord& record) {
    record.outputs.insert(record.outputs.end(), written.files.begin(), written.files.end());
    const std::string& error = !written.error.empty() ? written.error : problem;
    if (error.empty() || record.status == InputStatus::kFailed) return;
    record.status = InputStatus::kFailed;
    record.reason = error;
}

// The writing side of one input, on the main thread in argument order: its
// files below --output-dir, its report (which carries its status as it
// stands then), and the files named by --save, --labels, --plot and --html
// (after the report, which a reader of standard output may wait for);
// `record` is then its log line. False when something could not be written.
bool WriteOutcome(const CommandLine& line, bool live, RunOutputs& outputs, InputOutcome& outcome,
                  InputStatusRecord& record) {
    for (const std::string& message : outcome.messages) std::fputs(message.c_str(), stderr);
    record = StatusOf(outcome);
    if (outcome.failed || outcome.skipped || outcome.doneBefore) {
        if (outcome.doneBefore) record.outputs = OutputDirPaths(line, outcome.result.outputStem);
        if (UsesReportForms(line)) outputs.report.ReportUnreported(record);
        return true;
    }
    if (line.command == Command::kScore) return true;  // scored by the run, written at its end
    if (line.command == Command::kFeatures) {
        if (!live) WriteKeptFeatureRows(outputs, outcome);  // analysed while another input had its turn
        FlushFeatureRows();
        return true;
    }
    InputResult& result = outcome.result;
    std::string problem;
    bool ok = false;
    {
        // Ctrl-C while a FIFO output waits for its reader ends the wait.
        ReadingScope opening;
        ok = line.outputDir.empty() || WriteOutputFiles(line, outputs, result, problem);
    }
    Account(outputs.report.TakeWritten(), problem, record);
    record.wallSeconds = SecondsSince(outcome.started);
    result.status = record;
    result.statusKnown = true;
    outputs.report.Report(result);
    {
        ReadingScope opening;  // as above
        if (!outputs.report.WriteFiles(result)) ok = false;
    }
    Account(outputs.report.TakeWritten(), std::string(), record);
    record.wallSeconds = SecondsSince(outcome.started);
    return ok;
}

// The plan of one input: its threads, and whether it is analysed on the main
// thread, the only one in work (its messages, feature rows and progress then
// appear at once).
InputPlan PlanFor(const CommandLine& line, size_t inputs, unsigned workers, size_t index, bool live) {
    const ThreadBudget budget{UsableCpuCount(), line.threads};
    const InputThreads threads = ThreadsForInput(inputs, workers, index, budget);
    InputPlan plan;
    plan.threads = threads.threads;
    plan.readAhead = threads.readAhead;
    plan.live = live;
    plan.progress = inputs <= 1;
    return plan;
}

// --skip-existing: true (the input passed over, as done before) when its
// outputs are there and complete.
bool PassOverFinished(const CommandLine& line, const RunInput& input, InputOutcome& outcome) {
    if (!line.skipExisting) return false;
    const std::string mark = InterruptedMarkPath(line.outputDir, input.outputStem);
    if (!OutputsFinished(input.path, OutputDirPaths(line, input.outputStem), mark)) return false;
    outcome.result.name = input.name;
    outcome.result.outputStem = input.outputStem;
    outcome.problem = "its outputs are there and complete (--skip-existing)";
    outcome.doneBefore = true;
    return true;
}

// The last lines of a run ended at once: every input in work, interrupted.
// Every line of the log is written while `running` is held (see
// RunningInputs::Finish), and EndAll keeps it: no line is cut by the exit.
void LogInterrupted(StatusLog& log, RunningInputs& running, const char* why) {
    if (!log.IsOpen()) return;
    running.EndAll([&log, why](const RunningInputs::Entry& entry) {
        InputStatusRecord record;
        record.path = entry.name;
        record.status = InputStatus::kInterrupted;
        record.reason = std::string("the run was ended by ") + why + " before this input was done";
        record.wallSeconds = SecondsSince(entry.started);
        log.Write(record);
    });
}

// The run's files: score's inputs split from their references, those listed
// by --files-from, or the bundled sample when none is given. False, with the
// exit status, when there are none to take.
bool GatherInputFiles(CommandLine& line, std::vector<InputArgument>& pairs, int& exitStatus) {
    if (line.command == Command::kScore) {
        pairs = SplitReferencePairs(line.files);
        line.files.clear();
        for (const InputArgument& pair : pairs) line.files.push_back(pair.input);
    }
    if (!line.filesFrom.empty()) {
        std::vector<std::string> listed;
        std::string error;
        if (!ReadPathList(line.filesFrom, line.nullSeparated, listed, error)) {
            std::fprintf(stderr, "harkwave: %s\n", TerminalSafe(error).c_str());
            exitStatus = kExitUsage;
            return false;
        }
        if (listed.empty() && line.files.empty()) {
            std::fprintf(stderr, "harkwave: --files-from %s names no inputs\n", TerminalSafe(line.filesFrom).c_str());
            exitStatus = kExitFileFailed;
            return false;
        }
        line.files.insert(line.files.end(), listed.begin(), listed.end());
    } else if (line.files.empty()) {
        std::string sample = BundledSample();
        if (sample.empty()) {
            std::fprintf(stderr, "harkwave: the bundled sample %s was not found; give a FILE\n", kSampleFileName);
            exitStatus = kExitFileFailed;
            return false;
        }
        line.files.push_back(sample);
    }
    return true;
}

// What the run writes, and where.
RunOutputOptions OutputOptionsOf(const CommandLine& line, bool severalInputs) {
    RunOutputOptions outputOptions;
    outputOptions.form = line.output;
    outputOptions.formOptions.names = line.classNames;
    outputOptions.formOptions.severalInputs = severalInputs;
    outputOptions.savePath = line.savePath;
    outputOptions.labelsPath = line.labelsPath;
    outputOptions.plotPath = line.plotPath;
    outputOptions.htmlPath = line.htmlPath;
    outputOptions.version = HARKWAVE_VERSION;
    // A file written to standard output takes it, unless a report form was asked for too.
    outputOptions.formOnStandardOutput =
        line.outputGiven ||
        (line.savePath != "-" && line.labelsPath != "-" && line.plotPath != "-" && line.htmlPath != "-");
    return outputOptions;
}

// The lines on what the run did not analyse: files of no audio, subfolders
// not entered, inputs done before.
void SayWhatWasPassedOver(const InputList& list, size_t skipped, size_t doneBefore) {
    if (skipped > 0 || list.otherEntries > 0) {
        std::fprintf(stderr, "harkwave: skipped %zu file%s in the folders that hold no audio%s\n",
                     skipped + list.otherEntries, skipped + list.otherEntries == 1 ? "" : "s",
                     list.otherEntries > 0 ? " or are not regular files" : "");
    }
    if (list.foldersNotEntered > 0) {
        std::fprintf(stderr, "harkwave: %zu subfolder%s not searched; --recursive analyses %s too\n",
                     list.foldersNotEntered, list.foldersNotEntered == 1 ? "" : "s",
                     list.foldersNotEntered == 1 ? "it" : "them");
    }
    if (doneBefore > 0) {
        std::fprintf(stderr, "harkwave: passed over %zu input%s whose outputs are done (--skip-existing)\n", doneBefore,
                     doneBefore == 1 ? "" : "s");
    }
}

// Ends what the run wrote: the feature table, the scores or the report form,
// the log, standard output. False when one of them could not be written.
bool FinishOutputs(const CommandLine& line, RunOutputs& outputs, ScoreCommand& scoring) {
    bool ok = true;
    if (line.command == Command::kFeatures) {
        WriteFeatureText(outputs.features, &FeatureTable::End);
    } else if (line.command == Command::kScore) {
        std::vector<std::string> notes;
        const std::string text = scoring.Finish(notes);
        for (const std::string& note : notes) std::fprintf(stderr, "harkwave: %s\n", TerminalSafe(note).c_str());
        std::fputs(text.c_str(), stdout);
    } else if (!outputs.report.Finish()) {
        ok = false;
    }
    if (!outputs.log.Error().empty()) {
        std::fprintf(stderr, "harkwave: %s\n", TerminalSafe(outputs.log.Error()).c_str());
        ok = false;
    }
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const int reason = outputs.report.OutputError() ? outputs.report.OutputError()
                           : featureOutputError               ? featureOutputError
                                                              : errno;
        if (!outputs.report.StandardOutputFailureSaid())
            std::fprintf(stderr, "harkwave: cannot write to standard output%s%s\n", reason ? ": " : "",
                         reason ? std::strerror(reason) : "");
        ok = false;
    }
    return ok;
}

// Parses the command line and answers --help and --version. False, with the
// exit status, when the run ends there.
bool ParseOrAnswer(int argc, char** argv, CommandLine& line, int& exitStatus) {
    std::string error;
    if (!ParseCommandLine(argc, argv, line, error)) {
        std::fprintf(stderr, "harkwave: %s\nRun 'harkwave --help' for usage.\n", TerminalSafe(error).c_str());
        exitStatus = kExitUsage;
        return false;
    }
    if (line.help) {
        std::fputs(HelpText(line.command).c_str(), stdout);
        exitStatus = kExitOk;
        return false;
    }
    if (line.version) {
        std::fputs("harkwave " HARKWAVE_VERSION "\n", stdout);
        exitStatus = kExitOk;
        return false;
    }
    return true;
}

// Ctrl-C and SIGTERM from here on: the watcher logs the inputs in work
// when the run is ended at once.
void WatchInterrupts() {
    TheRunningInputs();  // made before the watcher may reach it
    SetLastWords([](const char* why) { LogInterrupted(TheRunLog(), TheRunningInputs(), why); });
    InstallInterruptHandler();
    KeepLibraryMessages();
}

// The run's inputs: report's result files as given, else the files with
// the folders' audio in place of the folders.
InputList ListInputs(const CommandLine& line) {
    InputList list;
    if (line.command == Command::kReport) {
        for (const std::string& file : line.files) list.inputs.push_back(FileInput(file, line.stdinName));
    } else {
        list = ExpandInputs(line.files, line.recursive, line.stdinName, line.outputDir);
    }
    return list;
}

// The file column comes with several arguments or a folder: whether a
// folder holds one audio file or more does not change the table's form.
bool HasSeveralInputs(const CommandLine& line, const InputList& list) {
    bool severalInputs = line.files.size() > 1;
    for (const RunInput& input : list.inputs) severalInputs = severalInputs || input.inFolder;
    return severalInputs;
}

// --log: opened before the first input. False (said) when it cannot be.
bool OpenRunLog(const CommandLine& line, RunOutputs& outputs) {
    std::string error;
    if (line.logPath.empty() || outputs.log.Open(line.logPath, error)) return true;
    std::fprintf(stderr, "harkwave: %s\n", TerminalSafe(error).c_str());
    return false;
}

// What the run found of its inputs as their turns came.
struct RunTally {
    int status = kExitOk;
    size_t delivered = 0;  // inputs whose turn came; an interrupt left out the rest
    size_t skipped = 0;
    size_t analysed = 0;
    size_t doneBefore = 0;
    std::vector<IndexEntry> indexEntries;  // when the run writes the folder's index
};

// The arguments that could not be listed (a missing file, an unreadable folder).
void SayListProblems(const InputList& list, RunTally& tally) {
    for (const std::string& problem : list.problems) {
        std::fprintf(stderr, "harkwave: %s\n", TerminalSafe(problem).c_str());
        tally.status = kExitFileFailed;
    }
}

// One input's work, on whichever thread takes it: a result file read, a
// score input, one passed over as done, or one analysed. An exception fails
// the input, never the run.
void WorkOnInput(const CommandLine& line, const RunInput& input, const InputPlan& plan, RunOutputs& outputs,
                 InputOutcome& outcome) {
    try {
        if (line.command == Command::kReport) {
            ReportFile(input, outcome);
        } else if (line.command == Command::kScore) {
            ScoreFile(line, input, plan, outputs, outcome);
        } else if (!PassOverFinished(line, input, outcome)) {
            AnalyzeInput(line, input, plan, outputs, outcome);
        }
    } catch (...) {
        const std::string what = ExceptionText(std::current_exception());
        outcome.messages.push_back("harkwave: " + TerminalSafe(input.name) + ": failed: " + TerminalSafe(what) +
                                   "\n");
        outcome.failed = true;
        outcome.problem = "failed: " + what;
    }
}

// One input's turn, on the main thread in argument order: its outputs, its
// log line and index entry, and what it adds to the tally.
void TakeTurn(const CommandLine& line, bool live, const RunInput& input, size_t index, RunOutputs& outputs,
              ScoreCommand& scoring, InputOutcome& outcome, RunTally& tally) {
    InputStatusRecord record;
    if (!WriteOutcome(line, live, outputs, outcome, record)) tally.status = kExitFileFailed;
    TheRunningInputs().Finish(index, [&] { LogStatus(outputs, record); });
    if (WritesFolderIndex(line)) tally.indexEntries.push_back(FolderIndexEntry(line, input, outcome.result, record));
    if (outcome.failed || outcome.lostSeconds) tally.status = kExitFileFailed;
    if (outcome.skipped) ++tally.skipped;
    if (outcome.doneBefore) ++tally.doneBefore;
    if (!outcome.failed && !outcome.skipped && !outcome.doneBefore) ++tally.analysed;
    if (line.command == Command::kScore && !outcome.failed && !outcome.skipped) scoring.Add(index, outcome.result);
}

// Works on the inputs with as many workers as the run takes, a window of
// them in work at a time, each delivered in its turn.
void WorkOnInputs(const CommandLine& line, const std::vector<RunInput>& inputs, RunOutputs& outputs,
                  ScoreCommand& scoring, RunTally& tally) {
    const size_t count = inputs.size();
    const unsigned workers = FileWorkerCount(count, ThreadBudget{UsableCpuCount(), line.threads});
    FileWorkOptions work;
    work.count = count;
    work.workers = workers;
    work.window = 2 * static_cast<size_t>(workers);
    work.stop = [] { return Interrupted(); };
    const bool live = WorkRunsOnCallingThread(work);
    std::vector<InputOutcome> slots(std::max<size_t>(work.window, 1));
    tally.delivered = RunFileWork(
        work,
        [&](size_t index) {
            InputOutcome& outcome = slots[index % slots.size()];
            outcome = InputOutcome();
            outcome.started = std::chrono::steady_clock::now();
            TheRunningInputs().Start(index, inputs[index].name, outcome.started);
            WorkOnInput(line, inputs[index], PlanFor(line, count, workers, index, live), outputs, outcome);
        },
        [&](size_t index) {
            InputOutcome& outcome = slots[index % slots.size()];
            TakeTurn(line, live, inputs[index], index, outputs, scoring, outcome, tally);
            outcome = InputOutcome();  // frees the slot's memory
        });
}

// The report's forms list every input: those an interrupt left out too.
void ReportLeftOut(const CommandLine& line, const std::vector<RunInput>& inputs, size_t delivered,
                   RunOutputs& outputs) {
    if (!UsesReportForms(line)) return;
    for (size_t index = delivered; index < inputs.size(); ++index) {
        InputStatusRecord record;
        record.path = inputs[index].name;
        record.status = InputStatus::kInterrupted;
        record.reason = "not analysed: the run was interrupted before its turn";
        outputs.report.ReportUnreported(record);
    }
}

// The end of the run once the inputs' turns are over: the inputs left out,
// the folder's index, what was passed over, the outputs ended. The exit status.
int FinishRun(const CommandLine& line, const InputList& list, size_t wholeCount, RunOutputs& outputs,
              ScoreCommand& scoring, RunTally& tally) {
    const size_t count = list.inputs.size();
    ReportLeftOut(line, list.inputs, tally.delivered, outputs);
    if (WritesFolderIndex(line) && !WriteFolderIndex(line, tally.indexEntries, HARKWAVE_VERSION)) tally.status = kExitFileFailed;
    SayWhatWasPassedOver(list, tally.skipped, tally.doneBefore);
    // Folders that gave nothing to analyse (empty, or no audio in them). A
    // shard of a run that has inputs may well get none of them.
    if (tally.analysed == 0 && tally.skipped == count && (line.shard.count == 1 || wholeCount == 0) &&
        !Interrupted()) {
        std::fputs("harkwave: no audio file found\n", stderr);
        tally.status = kExitFileFailed;
    }
    if (!FinishOutputs(line, outputs, scoring)) tally.status = kExitFileFailed;
    if (Interrupted()) {
        if (tally.delivered < count)
            std::fprintf(stderr, "harkwave: interrupted; %zu input%s not analysed\n", count - tally.delivered,
                         count - tally.delivered == 1 ? "" : "s");
        return kExitInterrupted;
    }
    return tally.status;
}

// The run: its inputs gathered and checked as a whole, then worked on, each
// written in its turn, and the outputs finished.
int Run(int argc, char** argv) {
    SetBinaryMode(stdout);
    CommandLine line;
    int exitStatus = kExitOk;
    if (!ParseOrAnswer(argc, argv, line, exitStatus)) return exitStatus;
    std::vector<InputArgument> pairs;
    if (!GatherInputFiles(line, pairs, exitStatus)) return exitStatus;
    WatchInterrupts();
    InputList list = ListInputs(line);
    const RunOutputOptions outputOptions = OutputOptionsOf(line, HasSeveralInputs(line, list));
    ScoreCommand scoring;
    if (!CheckRun(line, list, pairs, outputOptions.formOnStandardOutput, scoring)) return kExitUsage;

    const size_t wholeCount = list.inputs.size();
    if (line.shard.count > 1) list.inputs = TakeShard(list.inputs, line.shard);
    RunOutputs outputs{RunWriter(outputOptions),
                       FeatureTable(line.output == OutputForm::kJson, outputOptions.formOptions.severalInputs),
                       TheRunLog()};
    if (!OpenRunLog(line, outputs)) return kExitUsage;
    RunTally tally;
    SayListProblems(list, tally);
    WorkOnInputs(line, list.inputs, outputs, scoring, tally);
    return FinishRun(line, list, wholeCount, outputs, scoring, tally);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (...) {
        std::fprintf(stderr, "harkwave: %s\n", TerminalSafe(ExceptionText(std::current_exception())).c_str());
        return kExitFileFailed;
    }
}
