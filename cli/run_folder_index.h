// The folder's index of a run that writes pages into --output-dir: which
// runs write one, its name (a --shard task's own beside the others'), each
// input's entry as its turn comes, and the file written at the run's end.
#ifndef HARKWAVE_CLI_RUN_FOLDER_INDEX_H
#define HARKWAVE_CLI_RUN_FOLDER_INDEX_H

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/input_list.h"
#include "cli/shard.h"
#include "outputs/folder_index.h"
#include "outputs/input_result.h"
#include "outputs/input_status.h"

// Whether the run writes pages into --output-dir, and so their index.
bool WritesFolderIndex(const CommandLine& line);

// index.html; a shard's task writes its own, index.shard-K-of-N.html.
std::string FolderIndexName(const Shard& shard);
// OUT/ and the run's index name.
std::string FolderIndexPath(const CommandLine& line);
// The names of every part's index, for each to link the others.
IndexParts FolderIndexParts(const Shard& shard);

// The entry of one input, from its result and its status record (its word
// and reason, with its warnings), linking its page when it has one.
IndexEntry FolderIndexEntry(const CommandLine& line, const RunInput& run, const InputResult& result,
                            const InputStatusRecord& record);

// Writes the index of the entries, safely; false, said on standard error,
// when it cannot be written.
bool WriteFolderIndex(const CommandLine& line, const std::vector<IndexEntry>& entries, const std::string& version);

#endif
