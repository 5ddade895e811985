// Which inputs of an --output-dir run are done, for --skip-existing.
//
// Every output is renamed into place only when whole, so an output that
// exists is never cut short. But an input cut short by Ctrl-C has whole
// outputs too, holding only the seconds read before it: such outputs are
// told apart by a mark beside them, OUT/<stem>.interrupted, written before
// the first of them is renamed into place and removed only after the last
// output of a later whole analysis is. An input is done when every output
// asked for exists as a regular file, none is older than the input (by the
// files' modification times: an input changed or replaced since is analysed
// again), and no mark is there.
#ifndef HARKWAVE_CLI_FINISHED_OUTPUTS_H
#define HARKWAVE_CLI_FINISHED_OUTPUTS_H

#include <string>
#include <vector>

// OUT/<stem>.interrupted.
std::string InterruptedMarkPath(const std::string& outputDir, const std::string& stem);

// True when the outputs of `inputPath` (standard input never is) are done as above.
bool OutputsFinished(const std::string& inputPath, const std::vector<std::string>& outputs,
                     const std::string& markPath);

// Writes the mark of an input cut short; false with the reason.
bool MarkInterrupted(const std::string& markPath, const std::string& inputName, std::string& error);
// Removes a mark left by an earlier run, once the outputs are whole; false
// with the reason when one is there and cannot be removed.
bool ClearInterruptedMark(const std::string& markPath, std::string& error);

#endif
