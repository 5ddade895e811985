/*
 * Names, fills and writes the HTML index of a run's pages. FolderIndexName is the one source of
 * the file name: the path, the links between parts and the final write all go through it.
 * FolderIndexEntry turns an input's result into an entry, and WriteFolderIndex formats the
 * collected entries together with the part links.
 */
#include "cli/run_folder_index.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "cli/output_naming.h"
#include "outputs/html_report.h"
#include "outputs/terminal_text.h"
#include "platform/safe_file.h"

bool WritesFolderIndex(const CommandLine& line) {
    return !line.outputDir.empty() && line.command != Command::kFeatures &&
           std::find(line.outputKinds.begin(), line.outputKinds.end(), OutputKind::kHtml) != line.outputKinds.end();
}

// A shard's index lies beside the others' (whose names the run's output
// check keeps apart from pages).
std::string FolderIndexName(const Shard& shard) {
    if (shard.count == 1) return kFolderIndexName;
    // Shard 0 of 4 gives index.shard-0-of-4.html; the number counts from zero, as in
    // FolderIndexParts.
    return "index.shard-" + std::to_string(shard.index) + "-of-" + std::to_string(shard.count) + ".html";
}

std::string FolderIndexPath(const CommandLine& line) { return line.outputDir + "/" + FolderIndexName(line.shard); }

// Up to a thousand parts; past that a page of links would outweigh the index.
IndexParts FolderIndexParts(const Shard& shard) {
    IndexParts parts;
    if (shard.count == 1 || shard.count > 1000) return parts;
    for (uint64_t k = 0; k < shard.count; ++k) parts.names.push_back(FolderIndexName(Shard{k, shard.count}));
    // Names were pushed in shard order, so the shard's number is also its own position in the
    // list.
    parts.self = static_cast<size_t>(shard.index);
    return parts;
}

IndexEntry FolderIndexEntry(const CommandLine& line, const RunInput& run, const InputResult& result,
                            const InputStatusRecord& record) {
    std::string reason = record.reason;
    // A reason "x" with warnings "a" and "b" becomes "x; warning: a; warning: b"; without a reason
    // it starts at "warning: a".
    for (const std::string& warning : result.warnings) reason += (reason.empty() ? "" : "; ") + ("warning: " + warning);
    // Its page is there when it was written now or before.
    const bool hasPage = record.status == InputStatus::kOk || record.status == InputStatus::kInterrupted ||
                         record.status == InputStatus::kDoneBefore;
    // The link is relative to the index file, and stays empty for every other status.
    IndexEntry entry = IndexEntryOf(result, StatusWord(record.status), reason,
                                    hasPage ? RelativeFileUrl(FolderIndexPath(line),
                                                              OutputPath(line.outputDir, run.outputStem, OutputKind::kHtml))
                                            : std::string());
    // The run's name replaces whatever IndexEntryOf put there.
    entry.name = run.name;
    return entry;
}

bool WriteFolderIndex(const CommandLine& line, const std::vector<IndexEntry>& entries, const std::string& version) {
    std::string error;
    if (WriteFileSafely(FolderIndexPath(line),
                        FormatFolderIndex(entries, line.classNames, version, FolderIndexParts(line.shard)), error))
        return true;
    std::fprintf(stderr, "harkwave: cannot write %s: %s\n", TerminalSafe(FolderIndexPath(line)).c_str(),
                 TerminalSafe(error).c_str());
    return false;
}
