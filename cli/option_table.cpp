/*
 * Turns the options of a command line into settings. One table row per option joins its spelling,
 * the commands that take it and its help to a small function that stores its value. FindOption
 * picks the row for a name under one command; that row's `apply` then writes into the CommandLine
 * behind OptionState, or returns false with `error` set. The setters mostly judge one value on its
 * own, so options may come in any order. The exception is the output form, where ChooseForm
 * compares each choice with the one made before it.
 */
#include "cli/option_table.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace {

// Accepts plain decimal digits and nothing else, up to and including `max`. `value` is written
// only on success, so a caller's variable keeps its old content when the text is refused. Leading
// zeros are allowed and stay decimal: "010" is 10.
bool ParseCount(const std::string& text, uint64_t max, uint64_t& value) {
    // strtoull itself would skip leading spaces and take a sign, and it turns "-1" into the
    // largest unsigned value instead of failing. Asking for a digit first rules all of that out.
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    // strtoull sets errno on overflow but never clears it, so an error left by an earlier call
    // would otherwise look like an overflow here.
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    // Three separate refusals: a number too large for the type, text after the digits ("12k" stops
    // at the 'k'), and a number that was read well but lies above `max`.
    if (errno != 0 || *end != '\0' || v > max) return false;
    value = v;
    return true;
}

// Parses a count up to `max`, or sets `error` to "OPTION needs WHAT, not 'TEXT'".
bool ParseCountOption(const std::string& text, uint64_t max, const char* option, const char* what, uint64_t& value,
                      std::string& error) {
    // On failure `value` is untouched, and the setters below return before they use it. With a
    // maximum of 65535, "--stream 65536" gives "--stream needs an audio stream number from 0, not
    // '65536'".
    if (ParseCount(text, max, value)) return true;
    error = std::string(option) + " needs " + what + ", not '" + text + "'";
    return false;
}

// Each run has one output form: a second option that names another is refused.
bool ChooseForm(OptionState& state, const std::string& option, OutputForm form, std::string& error) {
    // `outputGiven` is needed beside `output` because the form's starting value cannot be told
    // from one that was asked for. Forms are compared, not spellings, so "--csv --csv" passes,
    // while "--csv --json" fails with "--json and --csv choose two output forms; give one".
    CommandLine& line = state.line;
    if (line.outputGiven && line.output != form) {
        error = option + " and " + state.formOption + " choose two output forms; give one";
        return false;
    }
    line.output = form;
    line.outputGiven = true;
    // Kept as the user typed it, so that a later clash can name both options. On a refusal the
    // function has already returned, and the first choice stays in place.
    state.formOption = option;
    return true;
}

// The value parameter is there because all setters share the ApplyOption signature; a switch gets
// an empty string and ignores it.
bool SetHelp(OptionState& state, const std::string&, std::string&) {
    state.line.help = true;
    return true;
}

// The form switches go through ChooseForm and never write `output` themselves, or a clash with an
// earlier form would pass unnoticed.
bool SetCsv(OptionState& state, const std::string&, std::string& error) {
    return ChooseForm(state, "--csv", OutputForm::kCsv, error);
}

bool SetJson(OptionState& state, const std::string&, std::string& error) {
    return ChooseForm(state, "--json", OutputForm::kJson, error);
}

// JSON Lines is a form of its own, not a variant of kJson, so --json together with --jsonl is
// refused as two forms.
bool SetJsonl(OptionState& state, const std::string&, std::string& error) {
    return ChooseForm(state, "--jsonl", OutputForm::kJsonl, error);
}

// Works in two steps: ParseReportForm turns the name into a form, then ChooseForm checks it
// against any form chosen before. An unknown name is refused in the first step, so the state is
// unchanged and the message is about the name, not about a clash.
bool SetFormat(OptionState& state, const std::string& name, std::string& error) {
    OutputForm form = OutputForm::kSummary;
    if (!ParseReportForm(name, form)) {
        error = "--format " + name + " is not a form: calls, seconds, runs, rttm, textgrid (or summary, json, jsonl)";
        return false;
    }
    // The value goes into the recorded option because "--format" alone would not say which form
    // was meant. After "--format runs", a "--csv" is refused with "--csv and --format runs choose
    // two output forms; give one".
    return ChooseForm(state, "--format " + name, form, error);
}

// ClassNames::Parse decides both the syntax of the list and the wording of its error; its result
// is passed straight on.
bool SetClassNames(OptionState& state, const std::string& names, std::string& error) {
    return ClassNames::Parse(names, state.line.classNames, error);
}

// The path is only stored: nothing is opened or created while options are read, so a path that
// cannot be written does not show up here. Given twice, the option keeps the later path. --labels,
// --plot and --html work the same way.
bool SetSave(OptionState& state, const std::string& path, std::string&) {
    state.line.savePath = path;
    return true;
}

bool SetLabels(OptionState& state, const std::string& path, std::string&) {
    state.line.labelsPath = path;
    return true;
}

bool SetPlot(OptionState& state, const std::string& path, std::string&) {
    state.line.plotPath = path;
    return true;
}

bool SetHtml(OptionState& state, const std::string& path, std::string&) {
    state.line.htmlPath = path;
    return true;
}

// Sets its own flag without looking at `htmlPath`, since --html may still follow on the command
// line.
bool SetHtmlEmbedAudio(OptionState& state, const std::string&, std::string&) {
    state.line.htmlEmbedAudio = true;
    return true;
}

// An empty value is refused, as can happen when a script passes an unset variable in quotes, so
// this option never leaves an empty folder name behind.
bool SetOutputDir(OptionState& state, const std::string& folder, std::string& error) {
    if (folder.empty()) {
        error = "--output-dir needs a folder";
        return false;
    }
    state.line.outputDir = folder;
    return true;
}

// Like --class-names, this leaves the list's syntax and the error text to its parser. That
// --output-dir came too is not checked here, as it may come later.
bool SetOutputs(OptionState& state, const std::string& list, std::string& error) {
    return ParseOutputKinds(list, state.line.outputKinds, error);
}

// The name must end in a file name, since outputs are named after it.
bool SetName(OptionState& state, const std::string& name, std::string& error) {
    // Both kinds of slash count on every platform, so a name is judged alike wherever the program
    // runs. For "rec/take.wav" `last` is "take.wav"; for "rec/" it is empty, and for "rec\.." it
    // is "..", so those two are refused.
    const std::string::size_type slash = name.find_last_of("/\\");
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    if (last.empty() || last == "." || last == "..") {
        error = "--name needs a name that ends in a file name, not '" + name + "'";
        return false;
    }
    // The whole name is stored, folder part included; `last` served only for the check.
    state.line.stdinName = name;
    return true;
}

bool SetRecursive(OptionState& state, const std::string&, std::string&) {
    state.line.recursive = true;
    return true;
}

// The bound of 65535 fits an int, so the cast below loses nothing. Whether the input has such a
// stream cannot be known here.
bool SetStream(OptionState& state, const std::string& text, std::string& error) {
    uint64_t n = 0;
    if (!ParseCountOption(text, 65535, "--stream", "an audio stream number from 0", n, error)) return false;
    state.line.stream = static_cast<int>(n);
    return true;
}

// Unlike the other plain switches, which set a field to true, this one clears its field.
bool SetNoConvert(OptionState& state, const std::string&, std::string&) {
    state.line.convert = false;
    return true;
}

// Only notes that the input is headerless. The rate and channel count arrive through options of
// their own, before or after this one, so whether the three fit together can be judged only after
// the last option.
bool SetRaw(OptionState& state, const std::string&, std::string&) {
    state.line.raw = true;
    return true;
}

// Checks that the text is a number up to 1000000000, not that the rate is one the help names: 8000
// passes here.
bool SetRate(OptionState& state, const std::string& text, std::string& error) {
    uint64_t n = 0;
    if (!ParseCountOption(text, 1000000000, "--rate", "a sample rate", n, error)) return false;
    state.line.rawRate = static_cast<int64_t>(n);
    // Records that the option was given, which the number alone does not prove: a rate of 0 is
    // accepted here too. SetChannels keeps `channelsGiven` for the same reason.
    state.rateGiven = true;
    return true;
}

bool SetChannels(OptionState& state, const std::string& text, std::string& error) {
    uint64_t n = 0;
    if (!ParseCountOption(text, 65535, "--channels", "a channel count", n, error)) return false;
    state.line.rawChannels = static_cast<int64_t>(n);
    state.channelsGiven = true;
    return true;
}

// Calls ParseCount directly because this range starts at 1: zero parses well but must get the same
// message as any other bad text. The limit 1u << 30 is the 1073741824 in that message, so the two
// must change together.
bool SetBlockBytes(OptionState& state, const std::string& text, std::string& error) {
    uint64_t n = 0;
    if (!ParseCount(text, 1u << 30, n) || n == 0) {
        error = "--block-bytes needs a count from 1 to 1073741824, not '" + text + "'";
        return false;
    }
    state.line.blockBytes = static_cast<size_t>(n);
    return true;
}

// Zero is a valid value and is stored as it is; the message gives its meaning, one thread per CPU.
// The limit of 1024 stands both in the call and in the message text.
bool SetThreads(OptionState& state, const std::string& text, std::string& error) {
    uint64_t n = 0;
    if (!ParseCountOption(text, 1024, "--threads", "a count from 0 (one per CPU) to 1024", n, error)) return false;
    state.line.threads = static_cast<unsigned>(n);
    return true;
}

// "-" is an ordinary non-empty value here and is stored unchanged; ReadPathList is what takes it
// as standard input.
bool SetFilesFrom(OptionState& state, const std::string& path, std::string& error) {
    if (path.empty()) {
        error = "--files-from needs a list file ('-' for standard input)";
        return false;
    }
    state.line.filesFrom = path;
    return true;
}

// A field apart from `filesFrom`, so --null works before or after --files-from.
bool SetNull(OptionState& state, const std::string&, std::string&) {
    state.line.nullSeparated = true;
    return true;
}

// The K/N text is read by ParseShard, which also words the error.
bool SetShard(OptionState& state, const std::string& text, std::string& error) {
    return ParseShard(text, state.line.shard, error);
}

// The help ties this to --output-dir, but that option may come later, so only the wish is stored
// here.
bool SetSkipExisting(OptionState& state, const std::string&, std::string&) {
    state.line.skipExisting = true;
    return true;
}

// Refuses an empty name only; the file itself is not touched at this point.
bool SetLog(OptionState& state, const std::string& path, std::string& error) {
    if (path.empty()) {
        error = "--log needs a file";
        return false;
    }
    state.line.logPath = path;
    return true;
}

bool SetSmooth(OptionState& state, const std::string&, std::string&) {
    state.line.smooth = true;
    return true;
}

bool SetQuiet(OptionState& state, const std::string&, std::string&) {
    state.line.quiet = true;
    return true;
}

bool SetStats(OptionState& state, const std::string&, std::string&) {
    state.line.stats = true;
    return true;
}

// The score options keep their text; ScoreCommand checks them with the references.
bool SetReference(OptionState& state, const std::string& path, std::string&) {
    state.line.score.reference = path;
    return true;
}

// Stored beside `reference`, not in place of it: giving both options sets both fields, and no
// choice between them is made here.
bool SetReferenceDir(OptionState& state, const std::string& folder, std::string&) {
    state.line.score.referenceDir = folder;
    return true;
}

// Unlike --format, the name is not looked up here, so an unknown format gets through this setter.
bool SetReferenceFormat(OptionState& state, const std::string& name, std::string&) {
    state.line.score.referenceFormat = name;
    return true;
}

// Stays text because a tier may be given by name or by number, and "2" could be either.
bool SetTier(OptionState& state, const std::string& tier, std::string&) {
    state.line.score.tier = tier;
    return true;
}

// The list is kept whole, as in "1=A,2=B"; it is not split into pairs here.
bool SetMap(OptionState& state, const std::string& map, std::string&) {
    state.line.score.map = map;
    return true;
}

bool SetTarget(OptionState& state, const std::string& label, std::string&) {
    state.line.score.target = label;
    return true;
}

bool SetUem(OptionState& state, const std::string& path, std::string&) {
    state.line.score.uem = path;
    return true;
}

// Held as text, not as a number: "abc" is stored as readily as "0.25".
bool SetCollar(OptionState& state, const std::string& seconds, std::string&) {
    state.line.score.collar = seconds;
    return true;
}

using S = HelpSection;

// Job control belongs to the commands that go through many recordings.
constexpr CommandSet kJobCommands = kAnalyzeOnly | kFeaturesOnly;

// The row's `commands` decide who may use an option, while each paragraph carries its own set:
// --csv is taken by every command but has paragraphs for analyze and score only. Rows with nullptr
// and {} (--outputs, --rate, --channels) are still parsed; the paragraph of a related row
// describes them. The order of the rows is the order of the help. A new option needs a setter
// above and a row here, and its `takesValue` must match the setter: true if it reads its value,
// false if it ignores it.
const std::vector<OptionRow> kOptions = {
    {"--csv", nullptr, false, kEveryCommand, S::kOutput, "--csv",
     {{kAnalyzeOnly, "--csv, --format calls",
       "'time,value': the exact sink calls (time in 100 ns units);\n"
       "with several inputs 'file,time,value'"},
      {kScoreOnly, "--csv",
       "'scope,input,resolution,measure,reference,predicted,value':\n"
       "one number a row (times in seconds)"}},
     SetCsv},
    {"--format", nullptr, true, kReportCommands, S::kOutput, "--format FORM",
     {{kAnalyzeOnly, "--format seconds",
       "'file,second,start,end,class,confidence' per reported\n"
       "second, times in seconds, the confidence as computed,\n"
       "to 4 decimals (the value's confidence part is capped at 0.99);\n"
       "the confidences of runs and RTTM lines too"},
      {kAnalyzeOnly, "--format runs",
       "'file,start,end,class,confidence' per run of equal class,\n"
       "with the mean confidence of its seconds"},
      {kAnalyzeOnly, "--format rttm",
       "RTTM lines: 'SEGMENT file 1 start duration <NA> <NA> class\n"
       "confidence <NA>' per run (the classes are not speakers)"},
      {kAnalyzeOnly, "--format textgrid",
       "a TextGrid (long text form), one interval tier per input,\n"
       "named by its file name"}},
     SetFormat},
    {"--json", nullptr, false, kEveryCommand, S::kOutput, "--json",
     {{kAnalyzeOnly, "--json",
       "one JSON document: {\"classNames\":[...],\"files\":[...],\n"
       "\"counts\":{\"analysed\":N,\"failed\":N,\"skipped\":N}}, each file\n"
       "with its format, conversion, seconds, runs, calls and its\n"
       "status (as --log writes it); inputs that failed, were\n"
       "skipped or were left out by Ctrl-C are listed too, with\n"
       "empty lists"},
      {kFeaturesOnly, "--json",
       "one JSON document, {\"files\":[{\"file\":...,\"seconds\":[...]}]},\n"
       "numbers in their shortest form that reads back exactly"},
      {kScoreOnly, "--json",
       "one JSON document: {\"mapping\":...,\"inputs\":[...],\"set\":...},\n"
       "each with its tables at whole seconds and 10 ms frames"}},
     SetJson},
    {"--jsonl", nullptr, false, kReportCommands, S::kOutput, "--jsonl",
     {{kAnalyzeOnly, "--jsonl", "JSON Lines: the same file objects, one per line (no counts)"}},
     SetJsonl},
    {"--class-names", nullptr, true, kReportCommands, S::kOutput, "--class-names A,B,C",
     {{kAnalyzeOnly, "--class-names A,B,C", "names for classes 1, 2 and 3 in every output (default 1, 2, 3)"}},
     SetClassNames},

    {"--save", nullptr, true, kAnalyzeOnly, S::kFilesOnRequest, "--save FILE",
     {{kAnalyzeOnly, "--save FILE", "the results as a result file for 'harkwave report'"}},
     SetSave},
    {"--labels", nullptr, true, kReportCommands, S::kFilesOnRequest, "--labels FILE",
     {{kAnalyzeOnly, "--labels FILE", "a label track: start, end (seconds) and class per run"}},
     SetLabels},
    {"--plot", nullptr, true, kReportCommands, S::kFilesOnRequest, "--plot FILE.svg",
     {{kAnalyzeOnly, "--plot FILE.svg", "a timeline picture of classes and confidences"}},
     SetPlot},
    {"--html", nullptr, true, kReportCommands, S::kFilesOnRequest, "--html FILE.html",
     {{kAnalyzeOnly, "--html FILE.html",
       "a page to see and hear the classes: the timeline with a\n"
       "player in step, each second's values, the runs; it needs\n"
       "nothing but the audio it links to (relative to the page)"}},
     SetHtml},
    {"--html-embed-audio", nullptr, false, kAnalyzeOnly, S::kFilesOnRequest, "--html-embed-audio",
     {{kAnalyzeOnly, "--html-embed-audio",
       "carry a compressed copy (Opus) of the audio in the page\n"
       "instead, for inputs up to 30 minutes (a longer file is\n"
       "refused before encoding; the page says why)"}},
     SetHtmlEmbedAudio},

    {"--output-dir", nullptr, true, kReportCommands, S::kFilesPerInput, "--output-dir OUT --outputs KIND[,KIND...]",
     {{kAnalyzeOnly, "--output-dir OUT --outputs KIND[,KIND...]",
       "one file per input and kind in OUT, named after the\n"
       "input's whole name plus the kind's extension (x.wav.result);\n"
       "kinds: result (.result), labels (.labels.txt), plot (.svg),\n"
       "html (.html), calls (.csv), seconds (.seconds.csv),\n"
       "runs (.runs.csv), rttm (.rttm), textgrid (.TextGrid),\n"
       "json (.json). A folder argument's subfolders are mirrored\n"
       "under OUT; two inputs that would share an output name\n"
       "(same-named files from two arguments) are refused before\n"
       "anything is analysed: give the folder that holds both.\n"
       "OUT is made first, and left out of the folders' walk.\n"
       "With html, OUT/index.html lists every input with its\n"
       "status and links its page (an input named 'index' at the\n"
       "top, whose page would be the index, is refused)"}},
     SetOutputDir},
    {"--outputs", nullptr, true, kReportCommands, S::kFilesPerInput, nullptr, {}, SetOutputs},
    {"--name", nullptr, true, kEveryCommand, S::kFilesPerInput, "--name NAME",
     {{kAnalyzeOnly, "--name NAME", "the name of standard input in messages and outputs"}},
     SetName},

    {"--recursive", nullptr, false, kAudioCommands, S::kInput, "--recursive",
     {{kAnalyzeOnly, "--recursive",
       "also the files in the folders' subfolders (symbolic links\n"
       "to folders are not followed)"}},
     SetRecursive},
    {"--stream", nullptr, true, kAudioCommands, S::kInput, "--stream N",
     {{kAnalyzeOnly, "--stream N",
       "the Nth audio stream, counted among the audio streams from 0\n"
       "(ffmpeg's -map 0:a:N); default: the first"}},
     SetStream},
    {"--no-convert", nullptr, false, kAudioCommands, S::kInput, "--no-convert",
     {{kAnalyzeOnly, "--no-convert", "refuse input that would need converting"}},
     SetNoConvert},
    {"--raw", nullptr, false, kAudioCommands, S::kInput, "--raw --rate R --channels C",
     {{kAnalyzeOnly, "--raw --rate R --channels C",
       "headerless 16-bit little-endian PCM, R 44100 or 48000, C 1 or 2"}},
     SetRaw},
    {"--rate", nullptr, true, kAudioCommands, S::kInput, nullptr, {}, SetRate},
    {"--channels", nullptr, true, kAudioCommands, S::kInput, nullptr, {}, SetChannels},
    {"--block-bytes", nullptr, true, kAudioCommands, S::kInput, "--block-bytes N",
     {{kAnalyzeOnly, "--block-bytes N",
       "bytes per block handed to the analyser (default 1048576);\n"
       "the results do not depend on it"}},
     SetBlockBytes},
    {"--threads", nullptr, true, kAudioCommands, S::kInput, "--threads N",
     {{kAnalyzeOnly, "--threads N",
       "worker threads (default: one per CPU this process may use;\n"
       "a larger N is capped to those CPUs); several inputs are\n"
       "analysed at once, one per thread, and reported in the order\n"
       "given; a single input splits over at most 16 unless N says\n"
       "more (with one, a second thread reads ahead when the\n"
       "process may use another CPU); an MP3 or Vorbis file is\n"
       "decoded by the threads in ranges, each spliced in\n"
       "only where its seam equals the decoding before it; the\n"
       "results do not depend on it"}},
     SetThreads},

    {"--files-from", nullptr, true, kJobCommands, S::kJobs, "--files-from FILE",
     {{kAnalyzeOnly, "--files-from FILE",
       "the inputs listed in FILE ('-': standard input), one path a\n"
       "line, after any FILE arguments; relative paths are relative\n"
       "to the current folder, and a missing file fails that input"}},
     SetFilesFrom},
    {"--null", nullptr, false, kJobCommands, S::kJobs, "--null",
     {{kAnalyzeOnly, "--null", "the list is NUL-separated, as 'find -print0' writes it"}},
     SetNull},
    {"--shard", nullptr, true, kJobCommands, S::kJobs, "--shard K/N",
     {{kAnalyzeOnly, "--shard K/N",
       "take the K-th of N parts of the input list (inputs K, K+N,\n"
       "K+2N, ... of the whole list, folders expanded, from 0), so\n"
       "that N tasks with K = 0 ... N-1 take every input once; the\n"
       "checks of the whole run come before the cut, so every task\n"
       "refuses or accepts alike"}},
     SetShard},
    {"--skip-existing", nullptr, false, kAnalyzeOnly, S::kJobs, "--skip-existing",
     {{kAnalyzeOnly, "--skip-existing",
       "with --output-dir: pass over an input whose every output is\n"
       "there, no older than the input, and not from an interrupted\n"
       "analysis (OUT/NAME.interrupted marks those; the input is\n"
       "analysed again); logged as done-before"}},
     SetSkipExisting},
    {"--log", nullptr, true, kJobCommands, S::kJobs, "--log FILE",
     {{kAnalyzeOnly, "--log FILE",
       "append one JSON line per input as it is done: path, status\n"
       "(ok, failed, not-audio, done-before, interrupted), reason,\n"
       "format, duration, secondsReported, outputs, wallSeconds;\n"
       "each line is written whole at once, so tasks may share a\n"
       "file and a killed job leaves no half line"}},
     SetLog},

    {"--smooth", nullptr, false, kAnalyzeOnly | kScoreOnly, S::kOther, "--smooth",
     {{kAnalyzeOnly, "--smooth",
       "smooth isolated seconds before they are stored, so that\n"
       "smoothing reaches the report"}},
     SetSmooth},
    {"--quiet", "-q", false, kAudioCommands, S::kOther, "--quiet (-q)",
     {{kAnalyzeOnly, "--quiet, -q",
       "no progress bar (shown only on a terminal, for long inputs)\n"
       "and no line for each input that is converted"}},
     SetQuiet},
    {"--stats", nullptr, false, kAudioCommands, S::kOther, "--stats",
     {{kAnalyzeOnly, "--stats",
       "print the speed, the time spent in the engine and how\n"
       "many ranges of a compressed file were spliced in, on\n"
       "standard error"}},
     SetStats},
    {"--reference", nullptr, true, kScoreOnly, S::kOther, "--reference REF",
     {{kScoreOnly, "--reference REF",
       "the reference labelling of the input; with several inputs\n"
       "an RTTM file whose lines name each input's file id (its\n"
       "name without folder and extension)"}},
     SetReference},
    {"--reference-dir", nullptr, true, kScoreOnly, S::kOther, "--reference-dir DIR",
     {{kScoreOnly, "--reference-dir DIR",
       "each input's reference in DIR: its file id plus .rttm,\n"
       ".TextGrid, .txt or .labels (Audacity labels) or .csv"}},
     SetReferenceDir},
    {"--reference-format", nullptr, true, kScoreOnly, S::kOther, "--reference-format FORMAT",
     {{kScoreOnly, "--reference-format FORMAT",
       "rttm, textgrid, audacity or csv (default: by the extension)"}},
     SetReferenceFormat},
    {"--tier", nullptr, true, kScoreOnly, S::kOther, "--tier NAME",
     {{kScoreOnly, "--tier NAME", "the TextGrid tier, by name or number from 1 (default:\nthe first interval tier)"}},
     SetTier},
    {"--map", nullptr, true, kScoreOnly, S::kOther, "--map 1=A,2=B,3=C",
     {{kScoreOnly, "--map 1=A,2=B,3=C",
       "the reference label each class stands for; several classes\n"
       "may stand for one label, a class left out stands for\n"
       "'other', and reference labels no class stands for count as\n"
       "'other'. Without it: the best mapping, each class to the\n"
       "label it covers most in whole seconds of the whole set\n"
       "(the highest accuracy), printed with the scores"}},
     SetMap},
    {"--target", nullptr, true, kScoreOnly, S::kOther, "--target LABEL",
     {{kScoreOnly, "--target LABEL",
       "the label of the detection error rate, (false alarm + miss)\n"
       "/ reference time of the label (default: speech, where a\n"
       "reference or the mapping has it)"}},
     SetTarget},
    {"--uem", nullptr, true, kScoreOnly, S::kOther, "--uem FILE",
     {{kScoreOnly, "--uem FILE",
       "score only the stretches of this UEM file ('file channel\n"
       "start end' per line; default: every reported second)"}},
     SetUem},
    {"--collar", nullptr, true, kScoreOnly, S::kOther, "--collar S",
     {{kScoreOnly, "--collar S",
       "leave S seconds on each side of every reference boundary\n"
       "unscored (default 0)"}},
     SetCollar},
    {"--help", "-h", false, kEveryCommand, S::kOther, "--help (-h)",
     {{kAnalyzeOnly, "--help, -h", "this text"}},
     SetHelp},
};

}  // namespace

// Hands out the table itself, not a copy, so rows found through it stay valid while the program
// runs. The table is filled during static initialization; another file's static initializer could
// run earlier and must not rely on it.
const std::vector<OptionRow>& OptionTable() { return kOptions; }

// Goes through the rows in order and returns the first that matches both name and command. An
// option the command does not take gives nullptr, just as an unknown one does, so a caller cannot
// tell the two apart from the result.
const OptionRow* FindOption(Command command, const std::string& name) {
    for (const OptionRow& row : kOptions) {
        // The null test must come first: comparing a std::string with a null pointer is undefined,
        // and most rows have no alias.
        const bool named = name == row.name || (row.alias != nullptr && name == row.alias);
        // A row with the right name but the wrong command does not end the search, so two rows
        // could share a name if their commands differ. For example, "--save" under report matches
        // by name, but its row holds only analyze's bit, so the loop goes on and finds nothing.
        if (named && (row.commands & CommandBit(command)) != 0) return &row;
    }
    return nullptr;
}
