// The index page of a folder's run (--outputs html with --output-dir): one
// row per input, with its name linking to its page, its status in the words
// of the run's other records (ok, failed, not-audio, interrupted), the
// reason of a failure, its duration, a strip of its classes and the seconds
// per class; sortable by every column. It is written at the top of the
// output folder as index.html. Each task of a --shard K/N run writes the
// index of its own part, index.shard-K-of-N.html, which links the indexes
// of all N parts: any one of them leads to every input.
#ifndef HARKWAVE_OUTPUTS_FOLDER_INDEX_H
#define HARKWAVE_OUTPUTS_FOLDER_INDEX_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "outputs/class_names.h"
#include "outputs/input_result.h"

struct IndexEntry {
    std::string name;
    std::string status;   // the status record's word (input_status.h)
    std::string reason;   // why it failed, or its warnings
    std::string pageUrl;  // relative to the index; empty when the input has no page
    double duration = 0.0;
    std::string strip;                 // the class of each stretch: '1' to '3', 'x' another, '-' none reported
    std::array<int64_t, 4> totals{};  // seconds reported per class (0: another)
};

constexpr size_t kIndexStripCells = 120;
// Its name in the output folder. Pages of inputs add ".html" to the input's
// whole name (talk.wav.html), so only an input named "index" at the top of
// the folder would clash: such a run is refused before anything is read.
constexpr const char* kFolderIndexName = "index.html";

// The entry of an input whose results are in `input`.
IndexEntry IndexEntryOf(const InputResult& input, const std::string& status, const std::string& reason,
                        const std::string& pageUrl);

// `parts`: the file names of the indexes of a sharded run's parts, in
// order, and which of them this index is; empty for a run not sharded.
struct IndexParts {
    std::vector<std::string> names;
    size_t self = 0;
};

std::string FormatFolderIndex(const std::vector<IndexEntry>& entries, const ClassNames& names,
                              const std::string& version, const IndexParts& parts = IndexParts());

#endif
