// The command line from its option table: every option parses as the table
// says, is refused where it does not belong and is documented where it is taken.
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/help_text.h"
#include "cli/option_table.h"

namespace {

// The tests that pair options with commands loop over this list, so a new command is covered only
// once it is added here and in Name().
const Command kCommands[] = {Command::kAnalyze, Command::kFeatures, Command::kReport, Command::kScore};

const char* Name(Command command) {
    switch (command) {
        case Command::kAnalyze: return "analyze";
        case Command::kFeatures: return "features";
        case Command::kReport: return "report";
        case Command::kScore: return "score";
        case Command::kNone: break;
    }
    return "";
}

struct Parsed {
    bool ok = false;
    CommandLine line;
    std::string error;
};

// Puts a program name in front, so args begins with the command. The pointers are collected after
// that insert, because it can move the strings and would leave earlier c_str() results dangling.
Parsed Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "harkwave");
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    Parsed parsed;
    parsed.ok = ParseCommandLine(static_cast<int>(argv.size()), argv.data(), parsed.line, parsed.error);
    return parsed;
}

// A row's commands are a set of bits, so one option can belong to several commands.
bool Takes(const OptionRow& row, Command command) { return (row.commands & CommandBit(command)) != 0; }

// Mentioned as a whole word: "--raw" is not found in "--rawness".
bool Mentions(const std::string& text, const std::string& option) {
    // The hyphen counts as part of a word on both sides: "-q" is not found in "--quiet", nor
    // "--html" in "--html-embed-audio".
    return std::regex_search(text, std::regex("(^|[^a-z0-9-])" + option + "([^a-z0-9-]|$)"));
}

TEST(CommandLine, SwitchesRefuseAValue) {
    for (const OptionRow& row : OptionTable()) {
        if (row.takesValue) continue;
        for (Command command : kCommands) {
            if (!Takes(row, command)) continue;
            const Parsed parsed = Parse({Name(command), std::string(row.name) + "=no", "x.wav"});
            EXPECT_FALSE(parsed.ok) << Name(command) << " " << row.name << "=no";
            EXPECT_EQ(parsed.error, std::string("option ") + row.name + " takes no value");
        }
    }
}

// Checks the flag as well as the error: a parser that noticed the option but ignored "=no" would
// leave it true.
TEST(CommandLine, EmbedAudioEqualsNoIsRefusedNotTakenAsYes) {
    const Parsed parsed = Parse({"analyze", "--html", "x.html", "--html-embed-audio=no", "x.wav"});
    EXPECT_FALSE(parsed.ok);
    EXPECT_FALSE(parsed.line.htmlEmbedAudio);
    EXPECT_EQ(parsed.error, "option --html-embed-audio takes no value");
}

TEST(CommandLine, OptionsWithAValueNeedOne) {
    for (const OptionRow& row : OptionTable()) {
        if (!row.takesValue) continue;
        for (Command command : kCommands) {
            if (!Takes(row, command)) continue;
            // The option comes last, after the file, so nothing follows it that could be taken as
            // its value.
            const Parsed parsed = Parse({Name(command), "x.wav", row.name});
            EXPECT_FALSE(parsed.ok) << Name(command) << " " << row.name;
            EXPECT_EQ(parsed.error, std::string("option ") + row.name + " needs a value");
        }
    }
}

TEST(CommandLine, OptionsOfOtherCommandsAreUnknown) {
    for (const OptionRow& row : OptionTable()) {
        for (Command command : kCommands) {
            if (Takes(row, command)) continue;
            // The "1" serves as a value for options that take one, so the same line suits both
            // kinds and the expected error is still the unknown option.
            const Parsed parsed = Parse({Name(command), row.name, "1", "x.wav"});
            EXPECT_FALSE(parsed.ok) << Name(command) << " " << row.name;
            EXPECT_EQ(parsed.error, std::string("unknown option '") + row.name + "' for '" + Name(command) + "' (see --help)");
        }
    }
}

TEST(CommandLine, ValuesInlineOrNextAndAliases) {
    struct Case {
        std::vector<std::string> args;
        unsigned threads;
        bool quiet;
        std::vector<std::string> files;
    };
    // Options may stand before or after files. In the third row "--" ends the options, so
    // "--threads" and "-q" are files and threads stays 0; in the last a lone "-" is a file too.
    const Case cases[] = {
        {{"features", "--threads=3", "a.wav"}, 3, false, {"a.wav"}},
        {{"features", "a.wav", "--threads", "5", "-q"}, 5, true, {"a.wav"}},
        {{"analyze", "--quiet", "--", "--threads", "-q"}, 0, true, {"--threads", "-q"}},
        {{"analyze", "-", "--threads=0"}, 0, false, {"-"}},
    };
    for (const Case& c : cases) {
        const Parsed parsed = Parse(c.args);
        // A failed parse ends the whole test here, since the fields below would mean nothing.
        ASSERT_TRUE(parsed.ok) << parsed.error;
        EXPECT_EQ(parsed.line.threads, c.threads);
        EXPECT_EQ(parsed.line.quiet, c.quiet);
        EXPECT_EQ(parsed.line.files, c.files);
    }
}

TEST(CommandLine, EachOptionOnceInTheTable) {
    std::vector<std::string> names;
    for (const OptionRow& row : OptionTable()) {
        for (const std::string& seen : names) EXPECT_NE(seen, row.name);
        names.push_back(row.name);
        if (row.alias != nullptr) names.push_back(row.alias);
    }
}

TEST(HelpText, NamesEveryOptionItsCommandTakes) {
    for (Command command : kCommands) {
        const std::string help = HelpText(command);
        for (const OptionRow& row : OptionTable()) {
            if (!Takes(row, command)) continue;
            // Each command's own help is searched, so an option described only in another
            // command's help still fails.
            EXPECT_TRUE(Mentions(help, row.name)) << Name(command) << " --help lacks " << row.name;
            if (row.alias != nullptr) {
                EXPECT_TRUE(Mentions(help, row.alias)) << Name(command) << " --help lacks " << row.alias;
            }
        }
    }
}

// The page as it reads: no font changes, plain hyphens.
std::string ManPageText() {
    // The macro must be a string literal, as it is joined to the path at compile time. If the file
    // cannot be opened, the stream stays empty and so does the returned text.
    std::ifstream file(HARKWAVE_SOURCE_DIR "/man/harkwave.1", std::ios::binary);
    std::stringstream page;
    page << file.rdbuf();
    // Font changes go first, then escaped hyphens: "\fB\-\-quiet\fR" becomes "\-\-quiet" and then
    // "--quiet", the form Mentions() looks for.
    const std::string text = std::regex_replace(page.str(), std::regex(R"(\\f[BIRP]|\\&|\\\^)"), "");
    return std::regex_replace(text, std::regex(R"(\\-)"), "-");
}

TEST(ManPage, DescribesEveryOption) {
    const std::string page = ManPageText();
    // An unreadable page stops here with one failure instead of one for every option.
    ASSERT_FALSE(page.empty());
    for (const OptionRow& row : OptionTable()) {
        EXPECT_TRUE(Mentions(page, row.name)) << "the man page lacks " << row.name;
        if (row.alias != nullptr) {
            EXPECT_TRUE(Mentions(page, row.alias)) << "the man page lacks " << row.alias;
        }
    }
}

}  // namespace
