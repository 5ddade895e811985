// The checks of a whole run, made before anything is analysed and before
// the shard is cut from it, so that every shard refuses or accepts alike.
// Each refusal is said on standard error; the run then ends with exit status 2.
#ifndef HARKWAVE_CLI_RUN_CHECKS_H
#define HARKWAVE_CLI_RUN_CHECKS_H

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/input_list.h"
#include "cli/score_command.h"

// Every check in turn: the single input's files, the --output-dir names, the
// score's references (read into `scoring`, with its form), the outputs
// against the inputs and each other, and the output folder, made at once.
// `reportOnStandardOutput`: the report form takes standard output.
bool CheckRun(const CommandLine& line, const InputList& list, const std::vector<InputArgument>& pairs,
              bool reportOnStandardOutput, ScoreCommand& scoring);

// Whether no two inputs would write the same files below --output-dir (files
// from folders that hold no audio do not count); said when they would.
bool OutputNamesApart(const CommandLine& line, const std::vector<RunInput>& inputs);

// Whether no output replaces an input, an existing audio file or another
// output; `error` says which when one would.
bool CheckOutputs(const CommandLine& line, const std::vector<RunInput>& inputs, bool reportOnStandardOutput,
                  std::string& error);

#endif
