// The one way every host writes an output file: the command line, the Python
// module, the C library and the GStreamer element. An existing file that
// holds audio is never replaced (a recording is not lost to a text file
// named after it by mistake); everything else is written safely, as
// platform/safe_file.h says: a previous file stays whole until the new one is
// complete. Errors are reasons, for "cannot write PATH: REASON".
#ifndef HARKWAVE_OUTPUTS_OUTPUT_FILE_H
#define HARKWAVE_OUTPUTS_OUTPUT_FILE_H

#include <cstddef>
#include <string>
#include <vector>

#include "harkwave/segment.h"
#include "platform/safe_file.h"

// The reason an output at `path` is refused before anything is written.
extern const char* const kRefusedAudioReason;  // "refusing to write over an existing audio file"

class OutputFile {
public:
    // Starts the write; false, with the reason, when `path` is an existing
    // audio file or cannot be written. Nothing at `path` changes before Commit.
    bool Open(const std::string& path);
    bool Write(const void* data, size_t size) { return file_.Write(data, size); }
    bool Write(const std::string& text) { return file_.Write(text); }
    bool Commit() { return file_.Commit(); }
    const std::string& Error() const { return error_.empty() ? file_.Error() : error_; }

private:
    SafeFile file_;
    std::string error_;
};

// Writes `text` to `path` as above. On failure, `error` holds the reason.
bool WriteOutputFile(const std::string& path, const std::string& text, std::string& error);

// Whether an output at `path` can be written, found out before anything is
// analysed for it (platform/safe_file.h's CheckWritable, and the audio guard).
bool CheckOutputFile(const std::string& path, std::string& error);

enum class ResultFileSave {
    kSaved,
    kNotStorable,  // the store holds what the format cannot; nothing written
    kNotWritten,   // refused or failed; `error` says why, a previous file stays
};

// The store as a result file at `path`.
ResultFileSave SaveResultFile(const std::string& path, const std::vector<Segment>& store, std::string& error);

#endif
