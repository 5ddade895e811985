/*
 * Builds the help page of one command as a single string, from the prose held here and the option
 * paragraphs that OptionTable() supplies. HelpText picks the builder for the command; the builder
 * lays down its intro, has AppendEntries add the paragraphs marked for that command, and may have
 * AppendOptionList name the remaining options in short with a pointer to analyze's page. Every
 * piece ends in its own newline, so a lone '\n' between two pieces makes a blank line. Nothing is
 * printed or kept between calls; the caller gets the finished text.
 */
#include "cli/help_text.h"

#include <vector>

#include "cli/option_table.h"
#include "outputs/class_names.h"

namespace {

constexpr size_t kLabelIndent = 2;
// Text starts after 21 characters, label indent included. The hand-aligned rows in
// kAnalyzeSections and kScoreIntro, such as "(default)" and "RTTM", use the same column, so a
// change here means realigning those literals too.
constexpr size_t kTextColumn = 21;
// Counted in bytes and without the newline. It governs only what AppendFilled lays out; the
// literals in this file are broken by hand.
constexpr size_t kListWidth = 76;

// The command rows align at column 23 rather than kTextColumn, because "report RESULTFILE..." with
// its indent already takes 22. HelpText swaps the @CLASSES@ marker for the class lines; no newline
// follows the marker itself, as the inserted text brings its own, and the "\n" after it becomes
// the blank line.
const char kProgramHelp[] =
    "Usage: harkwave COMMAND [OPTIONS] [FILE ...]\n"
    "\n"
    "Classifies every second of a recording into class 1, 2 or 3 with a\n"
    "confidence. The engine analyses 16-bit PCM (1 or 2 channels, 44100 or\n"
    "48000 Hz); other audio is converted to that first.\n"
    "\n"
    "Commands:\n"
    "  analyze [FILE ...]   analyse audio files and folders (the bundled sample when\n"
    "                       none is given)\n"
    "  features [FILE ...]  print the seven per-second features and the class as CSV\n"
    "  report RESULTFILE... report saved result files\n"
    "  score --reference REF INPUT...\n"
    "                       measure the classes against labels of your own\n"
    "\n"
    "@CLASSES@"
    "\n"
    "Run 'harkwave COMMAND --help' for a command's options; 'harkwave --version'\n"
    "prints the version.\n"
    "Exit status: 0 success, 1 a file could not be analysed, 2 usage error,\n"
    "130 interrupted (Ctrl-C: the results up to there are reported and written;\n"
    "a second Ctrl-C stops at once), 143 ended by SIGTERM (as a second Ctrl-C).\n";

// What the classes tend to be, as measured on labelled recordings (README).
std::string ClassMeaning() {
    std::string out = "The classes have no names inside Harkwave. Measured on labelled recordings:\n";
    // The numbers are fixed at 1 to 3, the same range the program's help promises, and the wording
    // after each comes from ClassTendency, so it is not repeated here.
    for (int32_t c = 1; c <= 3; ++c) out += "  class " + std::to_string(c) + "  " + ClassTendency(c) + "\n";
    out += "Music spreads over all three, so class 1 alone does not mean speech;\n"
           "'harkwave score' measures the classes on labels of your own.\n";
    // Ends in a newline, which both the program's help and ScoreHelp count on for the blank line
    // that follows.
    return out;
}

// A part of the analyze help: its heading, the prose before its options'
// paragraphs and the prose after them.
struct SectionProse {
    HelpSection section;
    // These three are appended as C strings, so a part with nothing to say holds "" and not a null
    // pointer.
    const char* heading;
    const char* before;
    const char* after;
};

// The array order is the order on the page. A HelpSection value without a row here would leave its
// options out of analyze's help, since AnalyzeHelp asks for paragraphs one section at a time.
const SectionProse kAnalyzeSections[] = {
    {HelpSection::kOutput,
     "Output (standard output; one header for the whole run, with a file column\n"
     "when there are several inputs):\n",
     "  (default)          a summary: runs of equal class with time span and\n"
     "                     confidence, then the totals per class\n",
     "  Names that are not valid UTF-8 have each stray byte replaced by U+FFFD in\n"
     "  JSON, TextGrid and RTTM.\n"},
    {HelpSection::kFilesOnRequest, "Files written on request (one input file only; '-' is standard output):\n", "",
     "  An output never replaces an input of the run, an existing audio file or\n"
     "  another output (exit status 2, before anything is analysed). A regular file\n"
     "  is written to a temporary file beside it and renamed into place, so a\n"
     "  failure leaves the previous file whole.\n"},
    {HelpSection::kFilesPerInput, "Files written for every input:\n", "", ""},
    {HelpSection::kInput, "Input:\n",
     "  FILE is audio in any format FFmpeg's libraries read (WAV, RF64, FLAC, MP3,\n"
     "  Ogg, Opus, AIFF, CAF, Matroska, MP4, the audio of a video file, ...). 16-bit\n"
     "  PCM at 44100 or 48000 Hz, mono or stereo, is analysed as stored; anything\n"
     "  else is converted as 'ffmpeg -ar R -ac C -sample_fmt s16' would, R 44100 Hz\n"
     "  for multiples of 11025 Hz, else 48000 Hz, and more than two channels mixed\n"
     "  to mono (the engine analyses the first channel only), with one line on\n"
     "  standard error.\n"
     "  FILE or FOLDER     a folder stands for the files in it, in byte order of\n"
     "                     their names; files that hold no audio are skipped and\n"
     "                     counted\n",
     ""},
    {HelpSection::kJobs, "Job control (the same on one machine and on many):\n", "",
     "  A run that fails on some inputs finishes the rest and exits 1. SIGTERM (a\n"
     "  batch system's cancel or time limit) ends the run as a second Ctrl-C does:\n"
     "  no output is left half-written, and the inputs in work are logged as\n"
     "  interrupted (exit status 143).\n"},
    {HelpSection::kOther, "Other:\n", "", ""},
};

// By the formula in this text, class 2 with confidence 0.5 reads as (2 - 1) x 100 + 50 = 150, so
// the hundreds tell the classes apart.
const char kAnalyzeIntro[] =
    "Usage: harkwave analyze [OPTIONS] [FILE ...]\n"
    "\n"
    "Analyses each FILE (an audio file, a folder, or '-' for standard input) and\n"
    "reports one value per second: (class - 1) x 100 + confidence x 100. Without\n"
    "FILE it analyses the bundled sample.\n";

const char kAnalyzeExamples[] =
    "Examples:\n"
    "  harkwave analyze talk.mp3\n"
    "  harkwave analyze --recursive --output-dir out --outputs result,labels recordings/\n"
    "  ffmpeg -i talk.mp3 -f s16le -ac 1 -ar 44100 - | harkwave analyze --raw --rate 44100 --channels 1 -\n";

const char kFeaturesIntro[] =
    "Usage: harkwave features [OPTIONS] [FILE ...]\n"
    "\n"
    "Prints, as CSV, one row per completed second: its index, the seven\n"
    "per-second features, the class and the confidence (doubles round-trip\n"
    "exact). With several inputs one header and a file column. Without FILE it\n"
    "uses the bundled sample.\n";

const char kReportIntro[] =
    "Usage: harkwave report [OPTIONS] RESULTFILE ...\n"
    "\n"
    "Loads each result file (as saved by 'harkwave analyze --save') and reports\n"
    "its seconds.\n";

const char kScoreIntro[] =
    "Usage: harkwave score --reference REF [OPTIONS] INPUT ...\n"
    "       harkwave score --reference-dir DIR [OPTIONS] INPUT ...\n"
    "       harkwave score [OPTIONS] INPUT=REF ...\n"
    "\n"
    "Measures the classes of each INPUT (audio, analysed as 'harkwave analyze'\n"
    "does, or a result file) against a reference labelling: RTTM, a Praat\n"
    "TextGrid tier, Audacity labels or CSV 'start,end,label'. Prints, per input\n"
    "and for the whole set, at whole seconds and at 10 ms frames (each second's\n"
    "class covers its 100 frames): the contingency table of class by reference\n"
    "label, and under the class mapping the precision, recall, F1 and support of\n"
    "each label, the accuracy, the confusion matrix and the detection error rate\n"
    "of the target label.\n"
    "\n"
    "How a reference becomes labels:\n"
    "  RTTM               a SPEAKER line is 'speech', a NON-SPEECH line its subtype,\n"
    "                     a SEGMENT line its name; other lines are not labels\n"
    "  TextGrid           the intervals of one interval tier; empty ones are gaps\n"
    "  Audacity, CSV      each line's label; empty labels and points are gaps\n"
    "  Time that no segment covers is 'other'. Segments of one label that overlap\n"
    "  are one; where segments of different labels overlap, the time is not\n"
    "  scored. A second (or frame) takes the label covering most of it, unscored\n"
    "  time counting as one more; ties go to the one that comes first.\n"
    "  The scored region is every second the input reports (audio past its last\n"
    "  whole second is never classified), within the --uem stretches when given.\n"
    "  The NIST scorer md-eval, without a UEM, scores only from the first to the\n"
    "  last reference time: give it (and this) a UEM to compare the two.\n";

const char kReportTail[] =
    "Exit status 1 for what cannot be a result file (a folder, an unreadable file,\n"
    "binary content such as audio); a text file is read as the format defines,\n"
    "with a warning for what was odd in it.\n";

// "  LABEL              first line\n" and the further lines under the first;
// a label too long for its column stands on a line of its own.
void AppendEntry(const HelpEntry& entry, std::string& out) {
    const std::string label(entry.label);
    out.append(kLabelIndent, ' ');
    out += label;
    // The comparison is strict so that at least one space parts label and text. A label of 18
    // bytes gives 2 + 18 = 20 and gets one space; one of 19 reaches 21 and takes a line of its
    // own.
    if (kLabelIndent + label.size() < kTextColumn) {
        out.append(kTextColumn - kLabelIndent - label.size(), ' ');
    } else {
        out += '\n';
        out.append(kTextColumn, ' ');
    }
    // Every newline in the text is followed by the indent, so table texts carry no indentation of
    // their own. They should not end in a newline either: that would leave a line of 21 blanks, as
    // the closing newline is added below.
    for (const char* c = entry.text; *c != '\0'; ++c) {
        out += *c;
        if (*c == '\n') out.append(kTextColumn, ' ');
    }
    out += '\n';
}

// Appends the paragraphs of every option of `section` that `command` shows in full.
void AppendEntries(Command command, const HelpSection* section, std::string& out) {
    for (const OptionRow& row : OptionTable()) {
        // A null section means all sections, which gives the paragraphs in table order without
        // headings.
        if (section != nullptr && row.section != *section) continue;
        // The command bits are tested per entry, not per row, so one option can have different
        // paragraphs for different commands.
        for (const HelpEntry& entry : row.entries)
            if ((entry.commands & CommandBit(command)) != 0) AppendEntry(entry, out);
    }
}

// Uses the same test as AppendEntries, so an option whose paragraph is printed for a command is
// kept out of that command's short list.
bool DescribedInFull(Command command, const OptionRow& row) {
    for (const HelpEntry& entry : row.entries)
        if ((entry.commands & CommandBit(command)) != 0) return true;
    return false;
}

// Fills `words` into lines of at most kListWidth, a word never split.
void AppendFilled(const std::vector<std::string>& words, std::string& out) {
    std::string line;
    for (const std::string& word : words) {
        // The 1 is the joining space. A line of 70 bytes still takes a word of 5 (76 in all) but
        // not one of 6. The check for an empty line lets a word longer than the width stand alone
        // without a blank line before it.
        if (!line.empty() && line.size() + 1 + word.size() > kListWidth) {
            out += line + '\n';
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += word;
    }
    out += line + '\n';
}

// "Options: --a, --b X, ...; as for 'harkwave analyze'." and `more`, filled to
// the width: the options the command takes that it does not describe itself.
void AppendOptionList(Command command, const std::string& more, std::string& out) {
    std::vector<std::string> words{"Options:"};
    for (const OptionRow& row : OptionTable()) {
        // Three things keep an option out: the command does not take it, the table gives it no
        // short form, or its paragraph is already on this page.
        if ((row.commands & CommandBit(command)) == 0 || row.listed == nullptr || DescribedInFull(command, row)) continue;
        // The short form goes in as one word even if it contains a space, so an option and its
        // value stay on the same line.
        words.push_back(std::string(row.listed) + ',');
    }
    // Turns the comma after the last option into the semicolon that leads into "as for 'harkwave
    // analyze'."
    words.back().back() = ';';
    // `more` is joined on directly, so a caller that passes a sentence starts it with a space.
    std::string rest = "as for 'harkwave analyze'." + more;
    for (size_t start = 0; start < rest.size();) {
        size_t space = rest.find(' ', start);
        if (space == std::string::npos) space = rest.size();
        words.push_back(rest.substr(start, space - start));
        // Steps over the space. After the last word this lands one past the end, which ends the
        // loop. Words are expected to be parted by single spaces, as a double one would yield an
        // empty word.
        start = space + 1;
    }
    AppendFilled(words, out);
}

// The other commands' option lists refer to this page, so an option they list needs its paragraph
// here, through an entry marked for kAnalyze.
std::string AnalyzeHelp() {
    std::string out = kAnalyzeIntro;
    for (const SectionProse& prose : kAnalyzeSections) {
        out += '\n';
        out += prose.heading;
        out += prose.before;
        AppendEntries(Command::kAnalyze, &prose.section, out);
        out += prose.after;
    }
    out += '\n';
    out += kAnalyzeExamples;
    return out;
}

std::string FeaturesHelp() {
    std::string out = kFeaturesIntro;
    out += '\n';
    AppendEntries(Command::kFeatures, nullptr, out);
    out += '\n';
    AppendOptionList(Command::kFeatures, "", out);
    return out;
}

std::string ScoreHelp() {
    std::string out = kScoreIntro;
    out += '\n';
    AppendEntries(Command::kScore, nullptr, out);
    out += '\n';
    AppendOptionList(Command::kScore, " An INPUT that is a result file (text) is read as one; any other is analysed.", out);
    out += '\n';
    out += ClassMeaning();
    out += "\nExit status 2 when a reference cannot be found or read (before anything is\nanalysed), 1 when an input could not be analysed.\n";
    return out;
}

std::string ReportHelp() {
    std::string out = kReportIntro;
    out += '\n';
    // Report's page has only the short list. An entry marked for kReport would drop its option
    // from that list through DescribedInFull, so adding one to the table also calls for
    // AppendEntries here.
    AppendOptionList(Command::kReport, " A page made by --html carries no audio. '-' reads a result file from standard input.", out);
    out += '\n';
    out += kReportTail;
    return out;
}

}  // namespace

std::string HelpText(Command command) {
    // There is no default label, so a compiler that checks enum switches can point out a new
    // command; kNone leaves the switch for the program's own help.
    switch (command) {
        case Command::kAnalyze: return AnalyzeHelp();
        case Command::kFeatures: return FeaturesHelp();
        case Command::kReport: return ReportHelp();
        case Command::kScore: return ScoreHelp();
        case Command::kNone: break;
    }
    std::string help = kProgramHelp;
    // The 9 is the length of "@CLASSES@" and must change with it. The marker has to be present in
    // kProgramHelp: otherwise find gives npos and replace throws std::out_of_range.
    help.replace(help.find("@CLASSES@"), 9, ClassMeaning());
    return help;
}
