/*
 * Judges from the file system alone whether an input's outputs can be kept, and writes and removes
 * the mark of a partial analysis. A file system error while judging counts as not done, so the
 * input is analysed again.
 */
#include "cli/finished_outputs.h"

#include <filesystem>
#include <system_error>

#include "cli/output_naming.h"
#include "platform/safe_file.h"

namespace fs = std::filesystem;

std::string InterruptedMarkPath(const std::string& outputDir, const std::string& stem) {
    return OutputFolderPath(outputDir, stem) + ".interrupted";
}

bool OutputsFinished(const std::string& inputPath, const std::vector<std::string>& outputs,
                     const std::string& markPath) {
    // Standard input has no file time to compare, and an empty list would pass the loop below
    // unchecked.
    if (inputPath == "-" || outputs.empty()) return false;
    std::error_code error;
    if (fs::exists(fs::path(markPath), error) || error) return false;
    const fs::file_time_type inputTime = fs::last_write_time(fs::path(inputPath), error);
    if (error) return false;
    for (const std::string& output : outputs) {
        const fs::path path(output);
        if (!fs::is_regular_file(path, error) || error) return false;
        const fs::file_time_type outputTime = fs::last_write_time(path, error);
        // Equal times count as done; only an output strictly older than the input fails.
        if (error || outputTime < inputTime) return false;
    }
    return true;
}

bool MarkInterrupted(const std::string& markPath, const std::string& inputName, std::string& error) {
    return WriteFileSafely(markPath,
                           "The analysis of " + inputName +
                               " was interrupted: the outputs beside this file hold only part of it.\n",
                           error);
}

bool ClearInterruptedMark(const std::string& markPath, std::string& error) {
    std::error_code code;
    // A missing file is no error to fs::remove, so having no mark to clear is a success.
    fs::remove(fs::path(markPath), code);
    if (!code) return true;
    error = "cannot remove " + markPath + ": " + code.message();
    return false;
}
