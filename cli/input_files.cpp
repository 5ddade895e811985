#include "cli/input_files.h"

#include <cstdio>

#include "cli/finished_outputs.h"
#include "cli/output_naming.h"
#include "outputs/output_file.h"
#include "outputs/terminal_text.h"

namespace {

void Complain(const std::string& subject, const std::string& text) {
    std::fprintf(stderr, "harkwave: %s: %s\n", TerminalSafe(subject).c_str(), TerminalSafe(text).c_str());
}

// The files one input's results go to: the single input's options and its
// files below --output-dir.
std::vector<std::string> FilesOfInput(const CommandLine& line, const RunInput& run) {
    std::vector<std::string> files;
    for (const std::string* path : {&line.savePath, &line.labelsPath, &line.plotPath, &line.htmlPath})
        if (!path->empty() && *path != "-") files.push_back(*path);
    if (!line.outputDir.empty())
        for (const std::string& path : OutputDirPaths(line, run.outputStem)) files.push_back(path);
    return files;
}

}  // namespace

// The files of one input below --output-dir (the report's kinds).
std::vector<std::string> OutputDirPaths(const CommandLine& line, const std::string& stem) {
    std::vector<std::string> paths;
    for (OutputKind kind : line.outputKinds) paths.push_back(OutputPath(line.outputDir, stem, kind));
    return paths;
}

// Whether every file of the input can be written, found out before its first
// byte is read: a long analysis (or a live stream) is not lost at its end to
// a missing folder or a read-only disk.
bool CheckFilesOfInput(const CommandLine& line, const RunInput& run, std::string& error) {
    if (!line.outputDir.empty() && !MakeOutputFolders(line.outputDir, run.outputStem, error)) return false;
    for (const std::string& path : FilesOfInput(line, run)) {
        std::string reason;
        if (!CheckOutputFile(path, reason)) {
            error = "cannot write " + path + ": " + reason;
            return false;
        }
    }
    return true;
}

// One input's files below --output-dir, with the mark of an input cut
// short put down before them and lifted after a whole one's. False when one
// could not be written; `problem` then says why (unless the writer does).
bool WriteOutputFiles(const CommandLine& line, RunWriter& report, const InputResult& result, std::string& problem) {
    std::string error;
    const std::string mark = InterruptedMarkPath(line.outputDir, result.outputStem);
    if (!MakeOutputFolders(line.outputDir, result.outputStem, error) ||
        (result.interrupted && !MarkInterrupted(mark, result.name, error))) {
        Complain(result.name, error);
        problem = error;
        return false;
    }
    bool ok = true;
    for (OutputKind kind : line.outputKinds)
        if (!report.WriteKind(kind, OutputPath(line.outputDir, result.outputStem, kind), result)) ok = false;
    if (ok && !result.interrupted && !ClearInterruptedMark(mark, error)) {
        Complain(result.name, error);
        problem = error;
        ok = false;
    }
    return ok;
}
