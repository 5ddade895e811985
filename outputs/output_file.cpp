/*
 * Puts a check for existing audio in front of the file writer, so a refused path is never opened
 * for writing. Saving a store first asks whether the format can hold it, then formats it and takes
 * the same guarded path.
 */
#include "outputs/output_file.h"

#include "outputs/output_guard.h"
#include "results/result_file_writer.h"

const char* const kRefusedAudioReason = "refusing to write over an existing audio file";

bool OutputFile::Open(const std::string& path) {
    // A refusal left from an earlier Open would otherwise hide the file's own reason in Error().
    error_.clear();
    if (path != "-" && IsExistingAudioFile(path)) {
        error_ = kRefusedAudioReason;
        return false;
    }
    return file_.Open(path);
}

bool CheckOutputFile(const std::string& path, std::string& error) {
    if (path != "-" && IsExistingAudioFile(path)) {
        error = kRefusedAudioReason;
        return false;
    }
    return CheckWritable(path, error);
}

bool WriteOutputFile(const std::string& path, const std::string& text, std::string& error) {
    OutputFile file;
    // Commit runs only after the whole text was accepted.
    const bool ok = file.Open(path) && file.Write(text) && file.Commit();
    if (!ok) error = file.Error();
    return ok;
}

ResultFileSave SaveResultFile(const std::string& path, const std::vector<Segment>& store, std::string& error) {
    if (!ResultFileCanHold(store)) return ResultFileSave::kNotStorable;
    return WriteOutputFile(path, FormatResultFile(store), error) ? ResultFileSave::kSaved : ResultFileSave::kNotWritten;
}
