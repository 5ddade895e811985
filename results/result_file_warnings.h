// The words for what a result file's reading met (result_file_reader.h), the
// same for every host that reads one: `harkwave report`, the Python module's
// warnings and the C library's load notes. A read error and binary content
// are the host's to call errors; they are not among these.
#ifndef HARKWAVE_RESULTS_RESULT_FILE_WARNINGS_H
#define HARKWAVE_RESULTS_RESULT_FILE_WARNINGS_H

#include <string>
#include <vector>

#include "results/result_file_reader.h"

// One line per warning, e.g. "line 7: field 4 (class) reads 5; a class is 1,
// 2 or 3"; none for a file that reads as it is written.
std::vector<std::string> ResultFileWarnings(const ResultFileNotes& notes);

#endif
