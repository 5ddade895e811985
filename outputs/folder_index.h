// The index page of a folder's run (--outputs html with --output-dir): one
// row per input, with its name linking to its page, its status in the words
// of the run's other records (ok, failed, not-audio, interrupted), the
// reason of a failure, its duration, a strip of its classes and the seconds
// per class; sortable by every column. It is written at the top of the
// output folder as index.html (each --shard task: index-K-of-N.html).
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

std::string FormatFolderIndex(const std::vector<IndexEntry>& entries, const ClassNames& names,
                              const std::string& version);

#endif
