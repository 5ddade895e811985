// A file that lines are appended to, each in one write at the file's end, so
// that several processes may append to one file and a process killed at any
// moment leaves only whole lines behind it. Nothing is buffered: a line is
// with the operating system when Append returns.
#ifndef HARKWAVE_PLATFORM_APPEND_FILE_H
#define HARKWAVE_PLATFORM_APPEND_FILE_H

#include <string>

class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // Opens (or creates) the file for appending. A file whose last byte is
    // not a line end (cut by a crash elsewhere) gets one first, so the next
    // line starts on a line of its own.
    bool Open(const std::string& path);
    // Appends `line` (which ends in a line end) in one write.
    bool Append(const std::string& line);
    bool IsOpen() const;

    // The system's reason for the last failure.
    const std::string& Error() const { return error; }

private:
    std::string error;
#ifdef _WIN32
    void* handle = nullptr;
#else
    int descriptor = -1;
#endif
};

#endif
