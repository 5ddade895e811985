#include "platform/append_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// False only when the file's last byte is known to be something else than a
// line end.
bool EndsWithLineEnd(const std::string& path) {
    const int reader = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (reader < 0) return true;
    struct stat info {};
    char last = '\n';
    if (fstat(reader, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
        pread(reader, &last, 1, info.st_size - 1) != 1)
        last = '\n';
    close(reader);
    return last == '\n';
}

}  // namespace

AppendFile::~AppendFile() {
    if (descriptor >= 0) close(descriptor);
}

bool AppendFile::IsOpen() const { return descriptor >= 0; }

bool AppendFile::Open(const std::string& path) {
    descriptor = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        error = std::strerror(errno);
        return false;
    }
    return EndsWithLineEnd(path) || Append("\n");
}

bool AppendFile::Append(const std::string& line) {
    if (descriptor < 0) return false;
    ssize_t written = 0;
    do {
        written = write(descriptor, line.data(), line.size());
    } while (written < 0 && errno == EINTR);
    if (written == static_cast<ssize_t>(line.size())) return true;
    error = written < 0 ? std::strerror(errno) : "the line was cut short (no space left?)";
    return false;
}
