// One input's work, on whichever thread takes it: how it is cut (its plan),
// what it finds (its outcome, written by the main thread in the input's
// turn) and where its messages go. The work itself: audio analysed (analyze,
// features), a result file read (report), or either (score).
#ifndef HARKWAVE_CLI_INPUT_WORK_H
#define HARKWAVE_CLI_INPUT_WORK_H

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/audio_analyzer.h"
#include "cli/command_line.h"
#include "cli/input_list.h"
#include "outputs/feature_table.h"
#include "outputs/input_result.h"
#include "outputs/terminal_text.h"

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
void Fail(InputOutcome& outcome, Messages& messages, const std::string& name, const std::string& text);

// How one input's work is cut.
struct InputPlan {
    unsigned threads = 1;
    bool readAhead = false;
    bool live = true;       // messages, feature rows and the progress bar at once
    bool progress = false;
};

// analyze or features on one input: opened (after its files are checked),
// streamed through the engine, its report taken with what the page needs;
// the features command's rows go to `table` when the plan is live.
void AnalyzeInput(const CommandLine& line, const RunInput& run, const InputPlan& plan, FeatureTable& table,
                  InputOutcome& outcome);

// report: a result file's store read, with its warnings.
void ReportFile(const RunInput& run, InputOutcome& outcome);

// score: a result file (text) is read as one; other input is analysed.
// Standard input and --raw input are always audio.
void ScoreFile(const CommandLine& line, const RunInput& run, const InputPlan& plan, FeatureTable& table,
               InputOutcome& outcome);

#endif
