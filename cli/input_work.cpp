#include "cli/input_work.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <utility>

#include "cli/feature_rows.h"
#include "cli/input_files.h"
#include "cli/progress_bar.h"
#include "host/stream_analysis.h"
#include "host/stretch_recorder.h"
#include "input/pcm_input.h"
#include "outputs/embedded_audio.h"
#include "outputs/level_envelope.h"
#include "outputs/report_rows.h"
#include "outputs/result_file_input.h"
#include "platform/interrupt.h"
#include "platform/platform.h"

void Fail(InputOutcome& outcome, Messages& messages, const std::string& name, const std::string& text) {
    messages.Say(name, text);
    outcome.failed = true;
    outcome.problem = text;
}

namespace {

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

// --stats, of a file decoded in ranges: how many were spliced in, and where
// the rest was decoded in order because a seam differed.
std::string RangesText(const CheckedRanges& ranges, const PcmFormat& format) {
    char text[200];
    if (!ranges.inOrder) {
        std::snprintf(text, sizeof text, "; decoded in %llu range%s, every seam checked",
                      static_cast<unsigned long long>(ranges.taken), ranges.taken == 1 ? "" : "s");
    } else {
        std::snprintf(text, sizeof text, "; decoded in %llu range%s, then in order from %.2f s (a seam did not match, or a range could not be placed)",
                      static_cast<unsigned long long>(ranges.taken), ranges.taken == 1 ? "" : "s",
                      static_cast<double>(ranges.inOrderFrom) / static_cast<double>(SecondBytes(format)));
    }
    return text;
}

// --stats: the speed, and the share of the engine in it.
std::string SpeedLine(uint64_t bytes, const PcmFormat& format, double seconds, const StreamAnalysisOptions& options,
                      double engineSeconds, const CheckedRanges& ranges) {
    double audio = static_cast<double>(bytes) / static_cast<double>(SecondBytes(format));
    char text[200];
    std::snprintf(text, sizeof text,
                  "%.2f s of audio in %.3f s, %.0fx real time, %u thread%s; %.3f s in the engine%s (%.0f%%)",
                  audio, seconds, seconds > 0 ? audio / seconds : 0.0, options.threads,
                  options.threads > 1 ? "s" : options.readAhead ? " and one reading ahead" : "", engineSeconds, options.threads == 1 ? "" : " summed over them",
                  seconds > 0 ? 100.0 * engineSeconds / seconds : 0.0);
    return options.openRangeReader ? text + RangesText(ranges, format) : std::string(text);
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
void SendSecondsToFeatureRows(const RunInput& run, const InputPlan& plan, FeatureTable& table, uint64_t& nextSecond,
                              InputOutcome& outcome, StreamAnalysisOptions& options) {
    FeatureTable* live = plan.live ? &table : nullptr;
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

// A worker's own decoding of the input, which Ctrl-C ends as it ends a read.
class InterruptibleRangeReader final : public PcmRangeReader {
public:
    InterruptibleRangeReader(std::unique_ptr<PcmRangeReader> reader, std::atomic<bool>& cut)
        : reader_(std::move(reader)), cut_(cut) {}
    size_t ReadAt(uint64_t offset, void* buffer, size_t n) override {
        if (Interrupted()) {
            cut_ = true;
            return 0;
        }
        return reader_->ReadAt(offset, buffer, n);
    }
    bool Failed() const override { return reader_->Failed(); }
    void Abandon() override { reader_->Abandon(); }

private:
    std::unique_ptr<PcmRangeReader> reader_;
    std::atomic<bool>& cut_;
};

// Several workers on a compressed file that decodes from any offset: each
// decodes its own ranges, spliced where their seams agree.
void DecodeRanges(PcmInput& input, std::atomic<bool>& cut, StreamAnalysisOptions& options) {
    options.rangeBytes = input.ExpectedBytes();
    options.seamBytes = SeamBytes(input.Format());
    options.openRangeReader = [&input, &cut]() -> std::unique_ptr<PcmRangeReader> {
        std::unique_ptr<PcmRangeReader> reader = input.OpenRangeReader();
        if (!reader) return nullptr;
        return std::make_unique<InterruptibleRangeReader>(std::move(reader), cut);
    };
}

// Several workers on a file whose PCM lies as stored: each reads its own
// ranges; or on one that decodes from any offset. The page's audio and
// waveform need the PCM in order.
void ReadRangesWhereStored(PcmInput& input, std::atomic<bool>& cut, const PageCopies& copies,
                           StreamAnalysisOptions& options) {
    uint64_t rangeBytes = 0;
    if (options.threads <= 1 || copies.Any()) return;
    if (!input.ReadsAtAnyOffset(rangeBytes)) {
        if (input.DecodesInRanges()) DecodeRanges(input, cut, options);
        return;
    }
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
void EndFeatureInput(const InputPlan& plan, FeatureTable& table, uint64_t nextSecond, InputOutcome& outcome) {
    if (plan.live) WriteFeatureText(table, &FeatureTable::EndInput);
    outcome.secondsReported = plan.live ? nextSecond : outcome.featureSeconds.size();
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

}  // namespace

void AnalyzeInput(const CommandLine& line, const RunInput& run, const InputPlan& plan, FeatureTable& table,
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
        SendSecondsToFeatureRows(run, plan, table, nextSecond, outcome, options);
    } else {
        SendSecondsToRecorder(page, recorder, featuresKept, result, options);
    }
    PageCopies copies = StartPageCopies(line, page, input, format, result);
    std::atomic<bool> cut{false};
    const PcmRead read = InterruptibleRead(input, cut, copies);
    ReadRangesWhereStored(input, cut, copies, options);
    CheckedRanges ranges;
    options.checkedRanges = &ranges;

    const auto start = std::chrono::steady_clock::now();
    const uint64_t bytes = AnalyzeStream(analyzer, format, read, options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    progress.Finish();
    result.interrupted = cut;
    if (line.stats) messages.Say(run.name, SpeedLine(bytes, format, seconds, options, engineSeconds, ranges));
    if (!CheckStreamEnd(run, input, format, bytes, outcome, messages)) return;
    if (features) {
        EndFeatureInput(plan, table, nextSecond, outcome);
        return;
    }
    if (page) KeepNewFeatures(analyzer, result.features, featuresKept);
    recorder.EndStretch(analyzer);
    FinishPageCopies(copies, result);
    TakeReport(run, recorder, outcome, messages);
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

void ScoreFile(const CommandLine& line, const RunInput& run, const InputPlan& plan, FeatureTable& table,
               InputOutcome& outcome) {
    std::vector<Segment> store;
    std::string error;
    if (!line.raw && run.path != "-" && !IsFolder(run.path) &&
        ReadResultInput(run.path, store, outcome.result.warnings, error)) {
        ReportStore(run, std::move(store), outcome);
        return;
    }
    outcome.result.warnings.clear();
    AnalyzeInput(line, run, plan, table, outcome);
}
