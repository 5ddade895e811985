// `harkwave report`'s reading of one result file: what cannot be a result
// file (a folder, an unreadable file, a read error, binary content such as
// audio or NUL bytes) is an error; a text file is read as the format defines,
// with a warning for each thing that was odd in it. "-" is standard input.
#ifndef HARKWAVE_OUTPUTS_RESULT_FILE_INPUT_H
#define HARKWAVE_OUTPUTS_RESULT_FILE_INPUT_H

#include <string>
#include <vector>

#include "harkwave/segment.h"

// False with the reason in `error` when `path` cannot be a result file; else
// the store it describes and the warnings (possibly none). `openErrno`, when
// given, receives the system's error (errno) when the file could not be
// opened at all, else 0.
bool ReadResultInput(const std::string& path, std::vector<Segment>& store, std::vector<std::string>& warnings,
                     std::string& error, int* openErrno = nullptr);

#endif
