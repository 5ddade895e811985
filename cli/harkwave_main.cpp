// harkwave: the command-line host, and here the run as a whole: the command
// line answered or the inputs gathered, the run checked (run_checks.h), the
// inputs worked on (input_work.h, which drives the engine the way a host
// drives the filter) and each written in its turn, then the outputs finished.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/exception_text.h"
#include "cli/help_text.h"
#include "outputs/input_result.h"
#include "outputs/feature_table.h"
#include "outputs/run_writer.h"
#include "input/audio_decoder.h"
#include "platform/interrupt.h"
#include "platform/platform.h"
#include "cli/file_workers.h"
#include "cli/input_list.h"
#include "cli/score_command.h"
#include "outputs/terminal_text.h"
#include "cli/thread_plan.h"
#include "cli/finished_outputs.h"
#include "cli/list_file.h"
#include "cli/running_inputs.h"
#include "cli/feature_rows.h"
#include "cli/input_files.h"
#include "cli/input_turn.h"
#include "cli/input_work.h"
#include "cli/run_checks.h"
#include "cli/run_folder_index.h"
#include "outputs/input_status.h"
#include "outputs/status_log.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFileFailed = 1;
constexpr int kExitUsage = 2;


const char kSampleFileName[] = "harkwave-sample.wav";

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
                           : FeatureRowsOutputError()   ? FeatureRowsOutputError()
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
            ScoreFile(line, input, plan, outputs.features, outcome);
        } else if (!PassOverFinished(line, input, outcome)) {
            AnalyzeInput(line, input, plan, outputs.features, outcome);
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
