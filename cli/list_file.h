// --files-from FILE: the inputs of a run named in a file ("-" for standard
// input), one path a line or, with --null, separated by NUL bytes as
// `find -print0` writes them. Empty entries are left out; in the line form
// a carriage return before the line end is too (a list written on Windows).
// Paths are taken as written: relative ones are relative to the current
// folder, and a path that names nothing is a problem of that input alone.
#ifndef HARKWAVE_CLI_LIST_FILE_H
#define HARKWAVE_CLI_LIST_FILE_H

#include <cstdio>
#include <string>
#include <vector>

// Splits a list's bytes into its paths.
std::vector<std::string> SplitPathList(const std::string& bytes, bool nulSeparated);

// Reads the list at `path`; false with a one-line error when it cannot be read.
bool ReadPathList(const std::string& path, bool nulSeparated, std::vector<std::string>& paths, std::string& error);

#endif
