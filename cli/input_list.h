// The inputs of a run, from its arguments: a file stands for itself, a folder
// for the files in it (with `recursive`, also those in its subfolders).
//
// A folder's files come in the byte order of their paths below the folder
// (as `LC_ALL=C sort` orders them), so a run is the same on every machine.
// Only regular files (and symbolic links to them) are taken; symbolic links
// to folders are not followed, so a link cannot make a loop.
#ifndef HARKWAVE_CLI_INPUT_LIST_H
#define HARKWAVE_CLI_INPUT_LIST_H

#include <cstddef>
#include <string>
#include <vector>

extern const char kStandardInputName[];  // "(standard input)"

struct RunInput {
    std::string path;        // as opened; "-" is standard input
    std::string name;        // as shown: the path, or the name given to standard input
    // Below an output folder: the path below the folder argument (folders
    // mirrored, '/'-separated) or, for a file argument, its file name.
    std::string outputStem;
    bool inFolder = false;   // found in a folder: skipped, not refused, when it holds no audio
};

struct InputList {
    std::vector<RunInput> inputs;
    std::vector<std::string> problems;  // "NAME: reason" for folders that could not be read
    size_t otherEntries = 0;        // in folders: neither a regular file nor a folder entered
    size_t foldersNotEntered = 0;   // subfolders left out without `recursive`
};

// A file argument as it stands, folder or not (for result files: `report`).
// `stdinName`: how standard input ("-") is shown and named in outputs
// (empty: "(standard input)", and no stem).
RunInput FileInput(const std::string& path, const std::string& stdinName);

// The inputs of the arguments in their order, folders expanded. `skipFolder`,
// when not empty: a folder left out wherever the walk meets it (the run's
// output folder, which holds earlier runs' outputs).
InputList ExpandInputs(const std::vector<std::string>& arguments, bool recursive, const std::string& stdinName,
                       const std::string& skipFolder = std::string());

#endif
