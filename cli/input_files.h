// The files one input's results go to: those named by --save, --labels,
// --plot and --html, and its files below --output-dir with the mark of an
// input cut short. Checked before its first byte is read, written in its turn.
#ifndef HARKWAVE_CLI_INPUT_FILES_H
#define HARKWAVE_CLI_INPUT_FILES_H

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/input_list.h"
#include "outputs/input_result.h"
#include "outputs/run_writer.h"

// The files of one input below --output-dir (the report's kinds).
std::vector<std::string> OutputDirPaths(const CommandLine& line, const std::string& stem);

// Whether every file of the input can be written, found out before its first
// byte is read; `error` says why not.
bool CheckFilesOfInput(const CommandLine& line, const RunInput& run, std::string& error);

// One input's files below --output-dir through the report's writer, with the
// mark of an input cut short put down before them and lifted after a whole
// one's. False when one could not be written; `problem` then says why
// (unless the writer does).
bool WriteOutputFiles(const CommandLine& line, RunWriter& report, const InputResult& result, std::string& problem);

#endif
