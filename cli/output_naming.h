// Where --output-dir puts the outputs of a run: OUT/<stem><extension>, the
// stem being the input's path below its folder argument (folders mirrored)
// or the file name of a file argument. Two inputs with one stem would write
// over each other's outputs; such a run is refused before anything is read.
#ifndef HARKWAVE_CLI_OUTPUT_NAMING_H
#define HARKWAVE_CLI_OUTPUT_NAMING_H

#include <cstddef>
#include <string>
#include <vector>

#include "cli/input_list.h"
#include "outputs/output_kind.h"

std::string OutputPath(const std::string& outputDir, const std::string& stem, OutputKind kind);
// OUT/<stem>, the start of every name an input has below OUT.
std::string OutputFolderPath(const std::string& outputDir, const std::string& stem);

// Two inputs whose outputs would share a name: indices into `inputs`.
struct StemClash {
    size_t first = 0;
    size_t second = 0;
};
// Every pair of inputs (among those for which `counts` is true) that shares a
// stem, comparing as the output folder's file system may: without case on Windows.
std::vector<StemClash> FindStemClashes(const std::vector<RunInput>& inputs, const std::vector<bool>& counts);

// Creates the folders that OutputPath(outputDir, stem, ...) lies in; false
// with the system's reason.
bool MakeOutputFolders(const std::string& outputDir, const std::string& stem, std::string& error);

#endif
