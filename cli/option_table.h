// The options of `harkwave`, each written once: its name, whether it takes a
// value, the commands that take it, its help text and what it sets. Parsing,
// the help texts and the check of the man page all read this table.
#ifndef HARKWAVE_CLI_OPTION_TABLE_H
#define HARKWAVE_CLI_OPTION_TABLE_H

#include <string>
#include <vector>

#include "cli/command_line.h"

// A set of commands, one bit each.
using CommandSet = unsigned;
constexpr CommandSet CommandBit(Command command) { return 1u << static_cast<unsigned>(command); }
constexpr CommandSet kAnalyzeOnly = CommandBit(Command::kAnalyze);
constexpr CommandSet kFeaturesOnly = CommandBit(Command::kFeatures);
constexpr CommandSet kReportOnly = CommandBit(Command::kReport);
constexpr CommandSet kScoreOnly = CommandBit(Command::kScore);
// score analyses its audio inputs as analyze does.
constexpr CommandSet kAudioCommands = kAnalyzeOnly | kFeaturesOnly | kScoreOnly;
constexpr CommandSet kReportCommands = kAnalyzeOnly | kReportOnly;
constexpr CommandSet kEveryCommand = kAnalyzeOnly | kFeaturesOnly | kReportOnly | kScoreOnly;

// The parts of the help of `harkwave analyze`, in their order there.
enum class HelpSection { kOutput, kFilesOnRequest, kFilesPerInput, kInput, kJobs, kOther };

// One paragraph of help: the label at the left, its text (lines separated by
// '\n') in the column beside it, shown in the help of `commands`.
struct HelpEntry {
    CommandSet commands;
    const char* label;
    const char* text;
};

// What the options seen so far have set, beyond the command line itself.
struct OptionState {
    CommandLine& line;
    bool rateGiven = false;
    bool channelsGiven = false;
    std::string formOption;  // the option that chose the output form, for messages
};

// Applies an option's value (empty for a switch); false with `error` set when
// the value is refused.
using ApplyOption = bool (*)(OptionState& state, const std::string& value, std::string& error);

struct OptionRow {
    const char* name;   // "--save"
    const char* alias;  // "-q", or nullptr
    bool takesValue;
    CommandSet commands;
    HelpSection section;
    // Its words in a command's short list of options ("--quiet (-q)");
    // nullptr when another row's words cover it (--rate with --raw).
    const char* listed;
    std::vector<HelpEntry> entries;  // the paragraphs that describe it in full
    ApplyOption apply;
};

// Every option, in the order of the help.
const std::vector<OptionRow>& OptionTable();

// The row of `name` (an option's name or alias) that `command` takes, or nullptr.
const OptionRow* FindOption(Command command, const std::string& name);

#endif
