// harkwave: the command-line host. Drives the engine and the result handling
// the way a host drives the filter: configure from the format, feed the data
// in blocks, set the time range, commit, reset, smooth, report.
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "analysis/audio_analyzer.h"
#include "command_line.h"
#include "label_track.h"
#include "pcm_input.h"
#include "platform.h"
#include "progress_bar.h"
#include "report_writers.h"
#include "reported_seconds.h"
#include "host/stretch_recorder.h"
#include "results/result_file_writer.h"
#include "stream_analysis.h"
#include "svg_timeline.h"

namespace {

// A failure on one input does not stop the run: the exit code becomes 1 if an input, a requested
// file or standard output failed. 2 is kept for a command line that does not parse.
constexpr int kExitOk = 0;
constexpr int kExitFileFailed = 1;
constexpr int kExitUsage = 2;

// One reading thread feeds about this many workers at full speed; more would
// add memory (a stack and two chunks each) and no speed.
constexpr unsigned kMaxAutoThreads = 16;

const char kSampleFileName[] = "harkwave-sample.wav";

// Also carries warnings and the timing line, so a call here does not mean failure. The functions'
// return values decide the exit code.
void Complain(const std::string& subject, const std::string& text) {
    std::fprintf(stderr, "harkwave: %s: %s\n", subject.c_str(), text.c_str());
}

// Tests by opening, so the answer holds only for this moment. The later real open still has to
// handle its own failure.
bool Readable(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// The bundled sample: in the source tree this program was built from, else
// beside an installed program (share/harkwave), else next to it.
std::string BundledSample() {
#ifdef HARKWAVE_SAMPLE_PATH
    // This path is fixed at build time and may not exist where the program runs, so it is tested
    // before use and the search goes on if it fails.
    if (Readable(HARKWAVE_SAMPLE_PATH)) return HARKWAVE_SAMPLE_PATH;
#endif
    // With an empty directory the candidates would start at the file system root, hence the check
    // that follows.
    std::string dir = ExecutableDirectory();
    if (!dir.empty()) {
        for (const std::string& candidate : {dir + "/../share/harkwave/" + kSampleFileName, dir + "/" + kSampleFileName})
            if (Readable(candidate)) return candidate;
    }
    return std::string();
}

// Buffered bytes may reach the disk only in fclose, so its result counts as much as that of
// fwrite. It stands first in the condition so that the file is closed after a short write too.
bool WriteTextFile(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

std::string DisplayName(const std::string& file) { return file == "-" ? "(standard input)" : file; }

// Writes the report in the chosen form plus the files asked for. False when one
// of those files could not be written.
bool EmitReport(const CommandLine& line, const ReportSource& source, const std::vector<Segment>& store,
                const std::vector<ReportedSecond>& seconds) {
    switch (line.output) {
        case OutputForm::kCsv: WriteCsvReport(stdout, seconds); break;
        case OutputForm::kJson: WriteJsonReport(stdout, source, seconds); break;
        case OutputForm::kSummary: WriteSummaryReport(stdout, source, seconds); break;
    }
    // Sends the report out before any complaint below. Write errors on standard output are not
    // judged here but once, at the end of Run.
    std::fflush(stdout);
    bool ok = true;
    // An empty path means the file was not asked for. A failed file does not keep the next ones
    // from being tried. The result file takes the stored segments, while the label track and the
    // picture are made from the reported seconds.
    if (!line.savePath.empty() && !WriteResultFile(line.savePath.c_str(), store)) {
        Complain(line.savePath, "cannot write the result file");
        ok = false;
    }
    if (!line.labelsPath.empty() && !WriteTextFile(line.labelsPath, FormatLabelTrack(seconds))) {
        Complain(line.labelsPath, "cannot write the label track");
        ok = false;
    }
    if (!line.plotPath.empty() && !WriteTextFile(line.plotPath, FormatSvgTimeline(source.name, seconds))) {
        Complain(line.plotPath, "cannot write the picture");
        ok = false;
    }
    return ok;
}

// The column order must match what DrainFeatureRows prints: the second's number, the feature
// values in index order, then class and confidence.
const char kFeaturesHeader[] =
    "second,meanZeroCrossings,meanThresholdCrossings,meanPeriodicity,agreementRatio,meanMagnitude,"
    "quietRatio,aperiodicRatio,classId,confidence\n";

// Prints the seconds completed so far as feature rows and takes them out of
// the analyzer, so that memory stays constant and rows appear as they come.
void DrainFeatureRows(CAudioAnalyzer& analyzer, uint64_t& nextSecond) {
    // A row needs both a result and its features. If one list is longer, its extra entries stay
    // for the next call.
    size_t n = std::min(analyzer.secondResults.size(), analyzer.secondFeatureLog.size());
    for (size_t i = 0; i < n; ++i) {
        const SecondFeatures& f = analyzer.secondFeatureLog[i];
        // The counter belongs to the caller, because the lists shrink after each call and an index
        // into them would start at 0 again.
        std::fprintf(stdout, "%" PRIu64, nextSecond++);
        // 17 significant digits bring back the exact double when read: 0.1 is printed as
        // 0.10000000000000001.
        for (double v : f) std::fprintf(stdout, ",%.17g", v);
        std::fprintf(stdout, ",%" PRId32 ",%.17g\n", analyzer.secondResults[i].classId,
                     analyzer.secondResults[i].confidence);
    }
    // The same count leaves the front of both lists, which keeps entry i of one paired with entry
    // i of the other.
    analyzer.secondResults.erase(analyzer.secondResults.begin(), analyzer.secondResults.begin() + static_cast<std::ptrdiff_t>(n));
    analyzer.secondFeatureLog.erase(analyzer.secondFeatureLog.begin(),
                                    analyzer.secondFeatureLog.begin() + static_cast<std::ptrdiff_t>(n));
}

// analyze or features on one input. False when it could not be analysed.
bool AnalyzeInput(const CommandLine& line, const std::string& file) {
    const std::string name = DisplayName(file);
    PcmInput input;
    std::string error;
    PcmInputOptions inputOptions;
    inputOptions.raw = line.raw;
    inputOptions.rawFormat = PcmFormat{static_cast<int32_t>(line.rawRate), static_cast<int32_t>(line.rawChannels)};
    inputOptions.stream = line.stream;
    inputOptions.convert = line.convert;
    if (!input.Open(file, inputOptions, error)) {
        Complain(name, error);
        return false;
    }
    // Notes about the input go to standard error, so that standard output holds nothing but the
    // report or the rows.
    if (input.Description().converted) std::fprintf(stderr, "%s\n", ConversionLine(name, input.Description()).c_str());
    if (!input.HeaderWarning().empty()) Complain(name, "warning: " + input.HeaderWarning());
    const PcmFormat format = input.Format();
    const bool features = line.command == Command::kFeatures;

    CAudioAnalyzer analyzer;
    // One stretch from time 0, stored in pieces as its seconds complete.
    StretchRecorder recorder;
    recorder.SetSmoothing(line.smooth);
    recorder.BeginStretch(analyzer, 0);
    // The bar is drawn only on a terminal and without the quiet option, so a redirected error
    // stream stays free of it.
    ProgressBar progress(stderr, !line.quiet && IsTerminal(stderr), input.ExpectedBytes(), SecondBytes(format));
    StreamAnalysisOptions options;
    options.blockBytes = line.blockBytes;
    // 0 means choose automatically: 4 usable CPUs give 4 threads, 32 give 16. A count from the
    // command line is taken as it is, above 16 too.
    options.threads = line.threads == 0 ? std::min(UsableCpuCount(), kMaxAutoThreads) : line.threads;
    // A second CPU reads ahead for a single analysing thread; on one CPU it would only take turns.
    options.readAhead = options.threads == 1 && UsableCpuCount() > 1;
    // DrainFeatureRows prints only seconds that have an entry in the feature log, so without this
    // no rows would appear.
    options.keepFeatures = features;
    // This callback and those below hold references to locals, which is sound because
    // AnalyzeStream returns before they go out of scope.
    options.progress = [&progress](uint64_t done) { progress.Update(done); };
    double engineSeconds = 0.0;
    if (line.stats) options.engineSeconds = &engineSeconds;
    uint64_t nextSecond = 0;
    if (features) {
        // Each input gets its own header, and its seconds count from 0 again.
        std::fputs(kFeaturesHeader, stdout);
        options.secondsReady = [&nextSecond](CAudioAnalyzer& a) { DrainFeatureRows(a, nextSecond); };
    } else {
        options.secondsReady = [&recorder](CAudioAnalyzer& a) { recorder.TakeCompleted(a); };
    }
    // The steady clock does not jump when the system time is set during the run.
    const auto start = std::chrono::steady_clock::now();
    // The engine pulls its data through input.Read. The byte count returned is the base for the
    // timing line, the audio length and the read error message.
    uint64_t bytes = AnalyzeStream(
        analyzer, format, [&input](void* buffer, size_t n) { return input.Read(buffer, n); }, options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    progress.Finish();
    if (line.stats) {
        double audio = static_cast<double>(bytes) / static_cast<double>(SecondBytes(format));
        char text[200];
        // Engine time is summed over the threads, so the percentage can pass 100: four threads
        // busy for 0.9 s each in a run of 1 s give 360%. The tests for seconds > 0 avoid a
        // division by zero on a very short run.
        std::snprintf(text, sizeof text,
                      "%.2f s of audio in %.3f s, %.0fx real time, %u thread%s; %.3f s in the engine%s (%.0f%%)",
                      audio, seconds, seconds > 0 ? audio / seconds : 0.0, options.threads,
                      options.threads > 1 ? "s" : options.readAhead ? " and one reading ahead" : "", engineSeconds, options.threads == 1 ? "" : " summed over them",
                      seconds > 0 ? 100.0 * engineSeconds / seconds : 0.0);
        Complain(name, text);
    }
    // A failed read ends the feeding, so the error is asked for afterwards. Analysis then gives no
    // report at all, while feature rows already printed stay.
    if (input.ReadFailed()) {
        Complain(name, "read error after " + std::to_string(bytes) + " bytes");
        return false;
    }
    // An early end is only a warning: what was read is still reported and the exit code does not
    // change.
    if (!input.EndWarning().empty()) Complain(name, "warning: " + input.EndWarning());

    if (features) {
        std::fflush(stdout);
        return true;
    }
    recorder.EndStretch(analyzer);
    // Seconds the store could not take (out of memory) are missing from
    // every output: say which, and fail.
    bool stored = true;
    // stopSecond lies one past the last lost second: a span from 5 to 8 is printed as "seconds 5
    // to 7".
    for (const SecondSpan& lost : recorder.TakeLost()) {
        Complain(name, "seconds " + std::to_string(lost.startSecond) + " to " + std::to_string(lost.stopSecond - 1) +
                           " could not be stored (out of memory) and are missing from the results");
        stored = false;
    }
    // The recorder replays its store into the collector, and the printed report, the label track
    // and the picture all draw on that one list.
    ReportCollector collector;
    recorder.Report(&collector, 0);

    ReportSource source;
    source.name = name;
    source.hasFormat = true;
    source.format = format;
    // The integer division counts whole sample frames and drops a partial one: 176403 bytes of
    // stereo make 44100 frames, which is 1 s at 44100 Hz.
    source.audioSeconds = static_cast<double>(bytes / (2 * static_cast<uint64_t>(format.channels))) /
                          static_cast<double>(format.sampleRate);
    // EmitReport stands on the left so that the report is written even when seconds were lost; the
    // input still counts as failed.
    return EmitReport(line, source, recorder.Store(), collector.seconds) && stored;
}

// Loads the stored segments into an analyzer that is fed no audio, then takes the same way out as
// AnalyzeInput, so the output options work alike for both.
bool ReportFile(const CommandLine& line, const std::string& file) {
    if (!Readable(file)) {
        Complain(file, "cannot open the result file");
        return false;
    }
    CAudioAnalyzer analyzer;
    analyzer.LoadResultFile(file.c_str());
    ReportCollector collector;
    analyzer.ReportSegments(&collector, 0);
    ReportSource source;
    source.name = file;
    return EmitReport(line, source, analyzer.Segments(), collector.seconds);
}

int Run(int argc, char** argv) {
    // Done before anything is printed: in text mode Windows would turn each "\n" into "\r\n".
    SetBinaryMode(stdout);
    CommandLine line;
    std::string error;
    if (!ParseCommandLine(argc, argv, line, error)) {
        std::fprintf(stderr, "harkwave: %s\nRun 'harkwave --help' for usage.\n", error.c_str());
        return kExitUsage;
    }
    if (line.help) {
        std::fputs(HelpText(line.command), stdout);
        return kExitOk;
    }
    if (line.version) {
        std::fputs("harkwave " HARKWAVE_VERSION "\n", stdout);
        return kExitOk;
    }
    if (line.files.empty()) {
        std::string sample = BundledSample();
        if (sample.empty()) {
            std::fprintf(stderr, "harkwave: the bundled sample %s was not found; give a FILE\n", kSampleFileName);
            return kExitFileFailed;
        }
        // The sample becomes an ordinary list entry, so the loop below needs no special case for
        // it.
        line.files.push_back(sample);
    }
    int status = kExitOk;
    for (const std::string& file : line.files) {
        // Starts as false so that an exception counts as a failure of this file, and the loop goes
        // on with the next.
        bool ok = false;
        try {
            ok = line.command == Command::kReport ? ReportFile(line, file) : AnalyzeInput(line, file);
        } catch (const std::exception& e) {
            Complain(DisplayName(file), std::string("failed: ") + e.what());
        }
        // The status is never set back: a good, a bad and a good file give exit code 1.
        if (!ok) status = kExitFileFailed;
    }
    // Output is buffered, so a full disk may show only at this flush. ferror also finds an error
    // left by an earlier write.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fputs("harkwave: cannot write to standard output\n", stderr);
        status = kExitFileFailed;
    }
    return status;
}

}  // namespace

// Catches what the handler inside Run's loop does not cover, such as an exception while the
// command line is parsed. The message is a plain literal and needs no memory of its own.
int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (...) {
        std::fputs("harkwave: out of memory\n", stderr);
        return kExitFileFailed;
    }
}
