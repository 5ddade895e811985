// A file that lines are appended to, each in one write at the file's end
// under an exclusive lock of the file, so that several processes may append
// to one file without their lines mixing. Nothing is buffered: a line is
// with the operating system when Append returns. A line cut short (a writer
// killed while it wrote, a machine that crashed) is ended before the next
// line, so that only that line is lost.
#ifndef HARKWAVE_PLATFORM_APPEND_FILE_H
#define HARKWAVE_PLATFORM_APPEND_FILE_H

#include <string>

class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // Opens (or creates) the file for appending.
    bool Open(const std::string& path);
    // Appends `line` (which ends in a line end) in one write, after a line
    // end when the file's last byte is not one.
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
