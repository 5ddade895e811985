/*
 * Turns argv into a CommandLine: first what leads up to the command, then the options and files
 * after it, then checks that they fit together. Each option is looked up in the option table for
 * the command, and the row found applies its value to the state. The checks wait until everything
 * has been read, so options may come in any order. The first step that fails sets the error line
 * and ends the parse.
 */
#include "cli/command_line.h"

#include "cli/option_table.h"
#include "host/analysed_format.h"

namespace {

// Reads the command and what may come before it (--help, --version); `i`
// ends at the first argument after the command.
bool ParseCommand(int argc, const char* const* argv, int& i, CommandLine& line, std::string& error) {
    // The loop's own ++i still runs after the command is found, so `harkwave analyze a.wav` leaves
    // `i` at 2, on the file. --help and --version do not end the loop: in `harkwave --help score`
    // the command is read too.
    for (; i < argc && line.command == Command::kNone; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h" || arg == "help") {
            line.help = true;
        } else if (arg == "--version") {
            line.version = true;
        } else if (arg == "analyze" || arg == "analyse") {
            line.command = Command::kAnalyze;
        } else if (arg == "features") {
            line.command = Command::kFeatures;
        } else if (arg == "report") {
            line.command = Command::kReport;
        } else if (arg == "score") {
            line.command = Command::kScore;
        } else {
            error = "unknown command '" + arg + "' (commands: analyze, features, report, score)";
            return false;
        }
    }
    // --help or --version alone is enough; the command then stays kNone.
    if (line.command != Command::kNone || line.help || line.version) return true;
    error = "no command given (commands: analyze, features, report, score)";
    return false;
}

// For messages only; both spellings of analyze come out as "analyze".
const char* CommandName(Command command) {
    switch (command) {
        case Command::kAnalyze: return "analyze";
        case Command::kFeatures: return "features";
        case Command::kReport: return "report";
        case Command::kScore: return "score";
        case Command::kNone: break;
    }
    return "";
}

// One option at argv[i], "--name=value" or "--name value" or a switch; `i`
// ends at its last argument.
bool ParseOption(int argc, const char* const* argv, int& i, OptionState& state, std::string& error) {
    std::string name = argv[i];
    std::string value;
    bool inlineValue = false;
    const std::string::size_type eq = name.find('=');
    // Only a name that starts with "--" is split, and at its first '=', so the value may hold more
    // of them: "--name=a=b" gives "--name" and "a=b". An argument such as "-x=1" is looked up
    // whole.
    if (name.compare(0, 2, "--") == 0 && eq != std::string::npos) {
        value = name.substr(eq + 1);
        name.erase(eq);
        inlineValue = true;
    }
    const Command command = state.line.command;
    const OptionRow* row = FindOption(command, name);
    if (row == nullptr) {
        error = "unknown option '" + name + "' for '" + CommandName(command) + "' (see --help)";
        return false;
    }
    // Tests whether '=' was there, not whether the value is empty: a switch written "--name=" is
    // refused too.
    if (!row->takesValue && inlineValue) {
        error = "option " + name + " takes no value";
        return false;
    }
    if (row->takesValue && !inlineValue) {
        // The next argument is taken as the value whatever it looks like, even "-" or one that
        // begins with "--". Moving `i` here keeps the caller's loop from reading it again as a
        // file or option.
        if (i + 1 >= argc) {
            error = "option " + name + " needs a value";
            return false;
        }
        value = argv[++i];
    }
    return row->apply(state, value, error);
}

// The options and files after the command, in any order; "--" ends the options.
bool ParseOptionsAndFiles(int argc, const char* const* argv, int i, OptionState& state, std::string& error) {
    bool optionsEnded = false;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        // A lone "-" is standard input, and an empty argument counts as a file name. After the
        // first "--" everything is a file, a second "--" included.
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            state.line.files.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (!ParseOption(argc, argv, i, state, error)) {
            return false;
        }
    }
    return true;
}

// --raw comes with a rate and a channel count the engine takes, and nothing else.
bool CheckRawInput(const OptionState& state, std::string& error) {
    const CommandLine& line = state.line;
    // The given flags are tested rather than the numbers, because the default 0 could also be
    // typed.
    if ((state.rateGiven || state.channelsGiven) && !line.raw) {
        error = "--rate and --channels describe --raw input; add --raw";
        return false;
    }
    if (!line.raw) return true;
    // The default is -1, so even --stream 0 counts as a choice and is refused with --raw.
    if (line.stream >= 0) {
        error = "--stream picks a stream of a container; headerless --raw input has one";
        return false;
    }
    if (!state.rateGiven || !state.channelsGiven) {
        error = "--raw needs --rate R and --channels C";
        return false;
    }
    if (!IsSupportedRate(line.rawRate)) {
        error = "--rate " + std::to_string(line.rawRate) + " is not supported: 44100 or 48000 (convert with: ffmpeg -i INPUT -f s16le -ar 44100 -ac 2 -)";
        return false;
    }
    if (!IsSupportedChannelCount(line.rawChannels)) {
        error = "--channels " + std::to_string(line.rawChannels) + " is not supported: 1 or 2 (convert with: ffmpeg -i INPUT -f s16le -ar 44100 -ac 2 -)";
        return false;
    }
    return true;
}

// The inputs: a result file for report, standard input at most once.
bool CheckInputs(const CommandLine& line, std::string& error) {
    // Only report and score insist on a file here; analyze and features may have none, and the run
    // then turns to the --files-from list or the bundled sample.
    if (line.command == Command::kReport && line.files.empty()) {
        error = "report needs a result file";
        return false;
    }
    if (line.command == Command::kScore && line.files.empty()) {
        error = "score needs an input: audio or a result file";
        return false;
    }
    // Standard input is used up by its first reader, so a second "-" would find nothing left.
    size_t stdinCount = 0;
    for (const std::string& f : line.files) stdinCount += f == "-" ? 1 : 0;
    if (stdinCount > 1) {
        error = "standard input ('-') can be read only once";
        return false;
    }
    return true;
}

// Looks only at the files on the command line; the --files-from list has not been read yet.
bool CheckStdinName(const CommandLine& line, std::string& error) {
    for (const std::string& f : line.files)
        if (f == "-") return true;
    if (line.stdinName.empty()) return true;
    error = "--name names standard input; give '-' among the inputs";
    return false;
}

// --output-dir and --outputs come together.
bool CheckOutputFolder(const CommandLine& line, std::string& error) {
    // The two sides differ exactly when one option came without the other; both or neither pass.
    if (line.outputDir.empty() != line.outputKinds.empty()) {
        error = line.outputDir.empty() ? "--outputs needs --output-dir OUT" : "--output-dir needs --outputs KIND[,KIND...]";
        return false;
    }
    return true;
}

// The single files take the results of one input.
bool CheckSingleFileOutputs(const CommandLine& line, std::string& error) {
    // Counts arguments as typed: a folder is one here, whatever it holds.
    if ((!line.savePath.empty() || !line.labelsPath.empty() || !line.plotPath.empty() || !line.htmlPath.empty()) &&
        line.files.size() > 1) {
        error = "--save, --labels, --plot and --html take the results of one input; give one file";
        return false;
    }
    return true;
}

}  // namespace

// The job control options' companions.
bool CheckJobControl(const CommandLine& line, std::string& error) {
    if (line.nullSeparated && line.filesFrom.empty()) {
        error = "--null describes the list of --files-from; add --files-from FILE";
        return false;
    }
    for (const std::string& f : line.files) {
        // The list and an input cannot share one stream: reading the list takes it to its end.
        if (f == "-" && line.filesFrom == "-") {
            error = "standard input holds the list of --files-from; it cannot be an input too";
            return false;
        }
    }
    if (line.skipExisting && line.outputDir.empty()) {
        error = "--skip-existing looks for the outputs of --output-dir OUT --outputs KIND[,KIND...]";
        return false;
    }
    return true;
}

// Expects `line` with its default values, since options not given are left as they are.
bool ParseCommandLine(int argc, const char* const* argv, CommandLine& line, std::string& error) {
    int i = 1;
    if (!ParseCommand(argc, argv, i, line, error)) return false;
    // ParseCommand lets a missing command through only for --help or --version, and by then it has
    // read every argument.
    if (line.command == Command::kNone) return true;
    OptionState state{line, false, false, ""};
    if (!ParseOptionsAndFiles(argc, argv, i, state, error)) return false;
    // Help skips the checks below, so `harkwave report --help` is answered without a result file.
    if (line.help) return true;
    // Replaces the summary default, which is no form of the features table; outputGiven stays
    // false, as the user chose nothing.
    if (line.command == Command::kFeatures && !line.outputGiven) line.output = OutputForm::kCsv;
    // && stops at the first check that fails, so `error` keeps that check's message.
    return CheckRawInput(state, error) && CheckInputs(line, error) && CheckOutputFolder(line, error) &&
           CheckStdinName(line, error) && CheckSingleFileOutputs(line, error) && CheckJobControl(line, error);
}
