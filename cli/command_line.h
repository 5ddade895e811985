// The command line of `harkwave`: a command, its options (before or after the
// file names) and the files. Parsing only; nothing is opened here.
#ifndef HARKWAVE_CLI_COMMAND_LINE_H
#define HARKWAVE_CLI_COMMAND_LINE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/shard.h"
#include "outputs/output_kind.h"
#include "outputs/class_names.h"
#include "outputs/report_form.h"
#include "cli/score_options.h"

enum class Command { kNone, kAnalyze, kFeatures, kReport, kScore };
using OutputForm = ReportForm;

struct CommandLine {
    Command command = Command::kNone;
    bool help = false;
    bool version = false;
    OutputForm output = OutputForm::kSummary;  // features: kCsv or kJson
    bool outputGiven = false;  // chosen with --csv, --json, --jsonl or --format
    ClassNames classNames;
    bool smooth = false;
    bool quiet = false;
    bool stats = false;  // speed and engine share on standard error
    bool raw = false;
    int64_t rawRate = 0;
    int64_t rawChannels = 0;
    int stream = -1;       // --stream N: the Nth audio stream from 0; -1: the first
    bool convert = true;   // --no-convert clears it
    size_t blockBytes = 1 << 20;  // the engine analyses the frames of one block together
    unsigned threads = 0;  // 0: one per CPU the process may use
    std::string savePath;
    std::string labelsPath;
    std::string plotPath;
    std::string htmlPath;
    bool htmlEmbedAudio = false;  // the page carries a copy of the audio
    bool recursive = false;               // folder arguments: their subfolders too
    std::string outputDir;                // --output-dir: one file per input and kind below it
    std::vector<OutputKind> outputKinds;  // --outputs
    std::string stdinName;                // --name: standard input as shown and named in outputs
    ScoreOptions score;              // score: the references and how to score against them
    std::vector<std::string> files;  // "-" is standard input; a folder stands for its files
    // Job control: the same on one machine and on many.
    std::string filesFrom;      // --files-from: a list of inputs ("-": standard input)
    bool nullSeparated = false;  // --null: the list is NUL-separated
    Shard shard;                 // --shard K/N (0/1: the whole list)
    bool skipExisting = false;   // --skip-existing: inputs whose outputs are done are passed over
    std::string logPath;         // --log: one status line per input, appended
};

// Parses argv[1..]. On a usage error returns false and sets `error` to one line.
bool ParseCommandLine(int argc, const char* const* argv, CommandLine& line, std::string& error);

#endif
