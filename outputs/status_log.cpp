/*
 * Appends one JSON line per status record under a mutex and keeps the text of the first write
 * failure for later.
 */
#include "outputs/status_log.h"

bool StatusLog::Open(const std::string& logPath, std::string& reason) {
    std::lock_guard<std::mutex> lock(mutex);
    path = logPath;
    if (file.Open(logPath)) return true;
    reason = "cannot open the log " + logPath + ": " + file.Error();
    return false;
}

bool StatusLog::Write(const InputStatusRecord& record) {
    // Built before the lock is taken, so other threads wait only for the append.
    const std::string line = StatusRecordJson(record) + "\n";
    std::lock_guard<std::mutex> lock(mutex);
    if (file.Append(line)) return true;
    if (error.empty()) error = "cannot write to the log " + path + ": " + file.Error();
    return false;
}

std::string StatusLog::Error() const {
    std::lock_guard<std::mutex> lock(mutex);
    return error;
}
