// --log FILE: one status record (input_status.h) per line, appended as each
// input is done. Every line goes to the file in one write at its end, so
// several tasks may share a file or keep one each (cat joins them), and a
// job killed at any point leaves only whole lines. Safe from any thread.
#ifndef HARKWAVE_OUTPUTS_STATUS_LOG_H
#define HARKWAVE_OUTPUTS_STATUS_LOG_H

#include <mutex>
#include <string>

#include "outputs/input_status.h"
#include "platform/append_file.h"

class StatusLog {
public:
    // False with the system's reason when the file cannot be opened for appending.
    bool Open(const std::string& path, std::string& error);
    bool IsOpen() const { return file.IsOpen(); }
    // Appends the record's line. False (with the reason, once) when it could not be written.
    bool Write(const InputStatusRecord& record);
    // The first failure to write, for one message at the end of the run.
    std::string Error() const;

private:
    mutable std::mutex mutex;
    AppendFile file;
    std::string path;
    std::string error;
};

#endif
