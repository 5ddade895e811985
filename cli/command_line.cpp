#include "cli/command_line.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool ParseCount(const std::string& text, uint64_t max, uint64_t& value) {
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v > max) return false;
    value = v;
    return true;
}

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
    "\n"
    "Run 'harkwave COMMAND --help' for a command's options; 'harkwave --version'\n"
    "prints the version.\n"
    "Exit status: 0 success, 1 a file could not be analysed, 2 usage error,\n"
    "130 interrupted (Ctrl-C: the results up to there are reported and written;\n"
    "a second Ctrl-C stops at once).\n";

const char kAnalyzeHelp[] =
    "Usage: harkwave analyze [OPTIONS] [FILE ...]\n"
    "\n"
    "Analyses each FILE (an audio file, a folder, or '-' for standard input) and\n"
    "reports one value per second: (class - 1) x 100 + confidence x 100. Without\n"
    "FILE it analyses the bundled sample.\n"
    "\n"
    "Output (standard output; one header for the whole run, with a file column\n"
    "when there are several inputs):\n"
    "  (default)          a summary: runs of equal class with time span and\n"
    "                     confidence, then the totals per class\n"
    "  --csv, --format calls\n"
    "                     'time,value': the exact sink calls (time in 100 ns units);\n"
    "                     with several inputs 'file,time,value'\n"
    "  --format seconds   'file,second,start,end,class,confidence' per reported\n"
    "                     second, times in seconds, the confidence as computed\n"
    "                     (the value's confidence part is capped at 0.99)\n"
    "  --format runs      'file,start,end,class,confidence' per run of equal class,\n"
    "                     with the mean confidence of its seconds\n"
    "  --format rttm      RTTM lines: 'SEGMENT file 1 start duration <NA> <NA> class\n"
    "                     confidence <NA>' per run (the classes are not speakers)\n"
    "  --format textgrid  a TextGrid (long text form), one interval tier per input\n"
    "  --json             one JSON document: {\"classNames\":[...],\"files\":[...]},\n"
    "                     each file with its format, conversion, seconds, runs, calls\n"
    "  --jsonl            JSON Lines: the same file objects, one per line\n"
    "  --class-names A,B,C\n"
    "                     names for classes 1, 2 and 3 in every output (default 1, 2, 3)\n"
    "  Names that are not valid UTF-8 have each stray byte replaced by U+FFFD in\n"
    "  JSON, TextGrid and RTTM.\n"
    "\n"
    "Files written on request (one input file only; '-' is standard output):\n"
    "  --save FILE        the results as a result file for 'harkwave report'\n"
    "  --labels FILE      a label track: start, end (seconds) and class per run\n"
    "  --plot FILE.svg    a timeline picture of classes and confidences\n"
    "  --html FILE.html   a page to see and hear the classes: the timeline with a\n"
    "                     player in step, each second's values, the runs; it needs\n"
    "                     nothing but the audio it links to (relative to the page)\n"
    "  --html-embed-audio carry a compressed copy (Opus) of the audio in the page\n"
    "                     instead, for inputs up to 30 minutes\n"
    "  An output never replaces an input of the run, an existing audio file or\n"
    "  another output (exit status 2, before anything is analysed). A regular file\n"
    "  is written to a temporary file beside it and renamed into place, so a\n"
    "  failure leaves the previous file whole.\n"
    "\n"
    "Files written for every input:\n"
    "  --output-dir OUT --outputs KIND[,KIND...]\n"
    "                     one file per input and kind in OUT, named after the\n"
    "                     input's whole name plus the kind's extension (x.wav.result);\n"
    "                     kinds: result (.result), labels (.labels.txt), plot (.svg),\n"
    "                     html (.html), calls (.csv), seconds (.seconds.csv),\n"
    "                     runs (.runs.csv), rttm (.rttm), textgrid (.TextGrid),\n"
    "                     json (.json). A folder argument's subfolders are mirrored\n"
    "                     under OUT; two inputs that would share an output name\n"
    "                     (same-named files from two arguments) are refused before\n"
    "                     anything is analysed: give the folder that holds both.\n"
    "                     OUT is made first, and left out of the folders' walk\n"
    "  --name NAME        the name of standard input in messages and outputs\n"
    "\n"
    "Input:\n"
    "  FILE is audio in any format FFmpeg's libraries read (WAV, RF64, FLAC, MP3,\n"
    "  Ogg, Opus, AIFF, CAF, Matroska, MP4, the audio of a video file, ...). 16-bit\n"
    "  PCM at 44100 or 48000 Hz, mono or stereo, is analysed as stored; anything\n"
    "  else is converted as 'ffmpeg -ar R -ac C -sample_fmt s16' would, R 44100 Hz\n"
    "  for multiples of 11025 Hz, else 48000 Hz, and more than two channels mixed\n"
    "  to mono (the engine analyses the first channel only), with one line on\n"
    "  standard error.\n"
    "  FILE or FOLDER     a folder stands for the files in it, in byte order of\n"
    "                     their names; files that hold no audio are skipped and\n"
    "                     counted\n"
    "  --recursive        also the files in the folders' subfolders (symbolic links\n"
    "                     to folders are not followed)\n"
    "  --stream N         the Nth audio stream, counted among the audio streams from 0\n"
    "                     (ffmpeg's -map 0:a:N); default: the first\n"
    "  --no-convert       refuse input that would need converting\n"
    "  --raw --rate R --channels C\n"
    "                     headerless 16-bit little-endian PCM, R 44100 or 48000, C 1 or 2\n"
    "  --block-bytes N    bytes per block handed to the analyser (default 1048576);\n"
    "                     the results do not depend on it\n"
    "  --threads N        worker threads (default: one per CPU this process may use);\n"
    "                     several inputs are analysed at once, one per thread, and\n"
    "                     reported in the order given; a single input splits over at\n"
    "                     most 16 (with one, a second thread reads ahead when the\n"
    "                     process may use another CPU); the results do not depend on it\n"
    "\n"
    "Other:\n"
    "  --smooth           smooth isolated seconds before they are stored, so that\n"
    "                     smoothing reaches the report\n"
    "  --quiet, -q        no progress bar (shown only on a terminal, for long inputs)\n"
    "  --stats            print the speed, and the time spent in the engine, on\n"
    "                     standard error\n"
    "  --help, -h         this text\n"
    "\n"
    "Examples:\n"
    "  harkwave analyze talk.mp3\n"
    "  harkwave analyze --recursive --output-dir out --outputs result,labels recordings/\n"
    "  ffmpeg -i talk.mp3 -f s16le -ac 1 -ar 44100 - | harkwave analyze --raw --rate 44100 --channels 1 -\n";

const char kFeaturesHelp[] =
    "Usage: harkwave features [OPTIONS] [FILE ...]\n"
    "\n"
    "Prints, as CSV, one row per completed second: its index, the seven\n"
    "per-second features, the class and the confidence (doubles round-trip\n"
    "exact). With several inputs one header and a file column. Without FILE it\n"
    "uses the bundled sample.\n"
    "\n"
    "  --json             one JSON document, {\"files\":[{\"file\":...,\"seconds\":[...]}]},\n"
    "                     numbers in their shortest form that reads back exactly\n"
    "\n"
    "Options: --stream N, --no-convert, --raw --rate R --channels C,\n"
    "--recursive, --name NAME, --block-bytes N, --threads N, --quiet (-q),\n"
    "--stats, --help (-h); as for 'harkwave analyze'.\n";

const char kReportHelp[] =
    "Usage: harkwave report [OPTIONS] RESULTFILE ...\n"
    "\n"
    "Loads each result file (as saved by 'harkwave analyze --save') and reports\n"
    "its seconds.\n"
    "\n"
    "Options: --csv, --format FORM, --json, --jsonl, --class-names A,B,C,\n"
    "--labels FILE, --plot FILE.svg, --html FILE.html (without audio),\n"
    "--output-dir OUT --outputs KIND[,KIND...],\n"
    "--name NAME, --help (-h); as for 'harkwave analyze'. '-' reads a result\n"
    "file from standard input.\n"
    "\n"
    "Exit status 1 for what cannot be a result file (a folder, an unreadable file,\n"
    "binary content such as audio); a text file is read as the format defines,\n"
    "with a warning for what was odd in it.\n";

}  // namespace

const char* HelpText(Command command) {
    switch (command) {
        case Command::kAnalyze: return kAnalyzeHelp;
        case Command::kFeatures: return kFeaturesHelp;
        case Command::kReport: return kReportHelp;
        case Command::kNone: break;
    }
    return kProgramHelp;
}

bool ParseCommandLine(int argc, const char* const* argv, CommandLine& line, std::string& error) {
    int i = 1;
    for (; i < argc && line.command == Command::kNone; ++i) {
        std::string arg = argv[i];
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
        } else {
            error = "unknown command '" + arg + "' (commands: analyze, features, report)";
            return false;
        }
    }
    if (line.command == Command::kNone) {
        if (line.help || line.version) return true;
        error = "no command given (commands: analyze, features, report)";
        return false;
    }
    const bool analyze = line.command == Command::kAnalyze;
    const bool features = line.command == Command::kFeatures;
    const bool report = line.command == Command::kReport;
    bool rateGiven = false;
    bool channelsGiven = false;
    bool optionsEnded = false;
    std::string formOption;  // the option that chose the form, for messages
    auto chooseForm = [&](const std::string& option, OutputForm form) {
        if (line.outputGiven && line.output != form) {
            error = option + " and " + formOption + " choose two output forms; give one";
            return false;
        }
        line.output = form;
        line.outputGiven = true;
        formOption = option;
        return true;
    };

    for (; i < argc; ++i) {
        std::string arg = argv[i];
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            line.files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string value;
        bool inlineValue = false;
        std::string::size_type eq = arg.find('=');
        if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.erase(eq);
            inlineValue = true;
        }
        auto takeValue = [&](std::string& out) {
            if (inlineValue) {
                out = value;
                return true;
            }
            if (i + 1 >= argc) {
                error = "option " + arg + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        auto noValue = [&] {
            if (!inlineValue) return true;
            error = "option " + arg + " takes no value";
            return false;
        };
        const bool input = analyze || features;
        if (arg == "--help" || arg == "-h") {
            line.help = true;
        } else if (arg == "--csv") {  // features prints CSV anyway
            if (!noValue() || !chooseForm(arg, OutputForm::kCsv)) return false;
        } else if (arg == "--json") {
            if (!noValue() || !chooseForm(arg, OutputForm::kJson)) return false;
        } else if (arg == "--jsonl" && !features) {
            if (!noValue() || !chooseForm(arg, OutputForm::kJsonl)) return false;
        } else if (arg == "--format" && !features) {
            std::string name;
            if (!takeValue(name)) return false;
            OutputForm form = OutputForm::kSummary;
            if (!ParseReportForm(name, form)) {
                error = "--format " + name + " is not a form: calls, seconds, runs, rttm, textgrid (or summary, json, jsonl)";
                return false;
            }
            if (!chooseForm("--format " + name, form)) return false;
        } else if (arg == "--class-names" && !features) {
            std::string names;
            if (!takeValue(names) || !ClassNames::Parse(names, line.classNames, error)) return false;
        } else if (arg == "--smooth" && analyze) {
            if (!noValue()) return false;
            line.smooth = true;
        } else if ((arg == "--quiet" || arg == "-q") && input) {
            if (!noValue()) return false;
            line.quiet = true;
        } else if (arg == "--stats" && input) {
            if (!noValue()) return false;
            line.stats = true;
        } else if (arg == "--raw" && input) {
            if (!noValue()) return false;
            line.raw = true;
        } else if (arg == "--no-convert" && input) {
            if (!noValue()) return false;
            line.convert = false;
        } else if (arg == "--recursive" && input) {
            if (!noValue()) return false;
            line.recursive = true;
        } else if (arg == "--output-dir" && !features) {
            if (!takeValue(line.outputDir)) return false;
            if (line.outputDir.empty()) {
                error = "--output-dir needs a folder";
                return false;
            }
        } else if (arg == "--outputs" && !features) {
            std::string list;
            if (!takeValue(list) || !ParseOutputKinds(list, line.outputKinds, error)) return false;
        } else if (arg == "--name") {
            if (!takeValue(line.stdinName)) return false;
            const std::string::size_type slash = line.stdinName.find_last_of("/\\");
            const std::string last = slash == std::string::npos ? line.stdinName : line.stdinName.substr(slash + 1);
            if (last.empty() || last == "." || last == "..") {
                error = "--name needs a name that ends in a file name, not '" + line.stdinName + "'";
                return false;
            }
        } else if (arg == "--files-from" && input) {
            if (!takeValue(line.filesFrom)) return false;
            if (line.filesFrom.empty()) {
                error = "--files-from needs a list file ('-' for standard input)";
                return false;
            }
        } else if (arg == "--null" && input) {
            if (!noValue()) return false;
            line.nullSeparated = true;
        } else if (arg == "--shard" && input) {
            std::string text;
            if (!takeValue(text) || !ParseShard(text, line.shard, error)) return false;
        } else if (arg == "--skip-existing" && analyze) {
            if (!noValue()) return false;
            line.skipExisting = true;
        } else if (arg == "--log" && input) {
            if (!takeValue(line.logPath)) return false;
            if (line.logPath.empty()) {
                error = "--log needs a file";
                return false;
            }
        } else if (arg == "--save" && analyze) {
            if (!takeValue(line.savePath)) return false;
        } else if (arg == "--labels" && !features) {
            if (!takeValue(line.labelsPath)) return false;
        } else if (arg == "--plot" && !features) {
            if (!takeValue(line.plotPath)) return false;
        } else if (arg == "--html" && !features) {
            if (!takeValue(line.htmlPath)) return false;
        } else if (arg == "--html-embed-audio" && line.command == Command::kAnalyze) {
            line.htmlEmbedAudio = true;
        } else if ((arg == "--rate" || arg == "--channels" || arg == "--block-bytes" || arg == "--threads" ||
                    arg == "--stream") &&
                   input) {
            std::string text;
            if (!takeValue(text)) return false;
            uint64_t n = 0;
            if (arg == "--rate") {
                if (!ParseCount(text, 1000000000, n)) {
                    error = "--rate needs a sample rate, not '" + text + "'";
                    return false;
                }
                line.rawRate = static_cast<int64_t>(n);
                rateGiven = true;
            } else if (arg == "--channels") {
                if (!ParseCount(text, 65535, n)) {
                    error = "--channels needs a channel count, not '" + text + "'";
                    return false;
                }
                line.rawChannels = static_cast<int64_t>(n);
                channelsGiven = true;
            } else if (arg == "--stream") {
                if (!ParseCount(text, 65535, n)) {
                    error = "--stream needs an audio stream number from 0, not '" + text + "'";
                    return false;
                }
                line.stream = static_cast<int>(n);
            } else if (arg == "--block-bytes") {
                if (!ParseCount(text, 1u << 30, n) || n == 0) {
                    error = "--block-bytes needs a count from 1 to 1073741824, not '" + text + "'";
                    return false;
                }
                line.blockBytes = static_cast<size_t>(n);
            } else {
                if (!ParseCount(text, 1024, n)) {
                    error = "--threads needs a count from 0 (one per CPU) to 1024, not '" + text + "'";
                    return false;
                }
                line.threads = static_cast<unsigned>(n);
            }
        } else {
            error = "unknown option '" + arg + "' for '" +
                    (analyze ? "analyze" : features ? "features" : "report") + "' (see --help)";
            return false;
        }
    }
    if (line.help) return true;

    if (features && !line.outputGiven) line.output = OutputForm::kCsv;
    if ((rateGiven || channelsGiven) && !line.raw) {
        error = "--rate and --channels describe --raw input; add --raw";
        return false;
    }
    if (line.raw && line.stream >= 0) {
        error = "--stream picks a stream of a container; headerless --raw input has one";
        return false;
    }
    if (line.raw) {
        if (!rateGiven || !channelsGiven) {
            error = "--raw needs --rate R and --channels C";
            return false;
        }
        if (line.rawRate != 44100 && line.rawRate != 48000) {
            error = "--rate " + std::to_string(line.rawRate) + " is not supported: 44100 or 48000 (convert with: ffmpeg -i INPUT -f s16le -ar 44100 -ac 2 -)";
            return false;
        }
        if (line.rawChannels != 1 && line.rawChannels != 2) {
            error = "--channels " + std::to_string(line.rawChannels) + " is not supported: 1 or 2 (convert with: ffmpeg -i INPUT -f s16le -ar 44100 -ac 2 -)";
            return false;
        }
    }
    if (report && line.files.empty()) {
        error = "report needs a result file";
        return false;
    }
    size_t stdinCount = 0;
    for (const std::string& f : line.files) stdinCount += f == "-" ? 1 : 0;
    if (stdinCount > 1) {
        error = "standard input ('-') can be read only once";
        return false;
    }
    if (line.outputDir.empty() != line.outputKinds.empty()) {
        error = line.outputDir.empty() ? "--outputs needs --output-dir OUT" : "--output-dir needs --outputs KIND[,KIND...]";
        return false;
    }
    if (line.nullSeparated && line.filesFrom.empty()) {
        error = "--null describes the list of --files-from; add --files-from FILE";
        return false;
    }
    if (line.filesFrom == "-" && stdinCount > 0) {
        error = "standard input holds the list of --files-from; it cannot be an input too";
        return false;
    }
    if (line.skipExisting && line.outputDir.empty()) {
        error = "--skip-existing looks for the outputs of --output-dir OUT --outputs KIND[,KIND...]";
        return false;
    }
    if (!line.stdinName.empty() && stdinCount == 0) {
        error = "--name names standard input; give '-' among the inputs";
        return false;
    }
    if ((!line.savePath.empty() || !line.labelsPath.empty() || !line.plotPath.empty() || !line.htmlPath.empty()) &&
        line.files.size() > 1) {
        error = "--save, --labels, --plot and --html take the results of one input; give one file";
        return false;
    }
    return true;
}
