#include "platform/append_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Holds the file's lock: every writer of the log takes it for its line.
class FileLock {
public:
    explicit FileLock(int descriptor) : descriptor_(descriptor) {
        while (flock(descriptor_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FileLock() { flock(descriptor_, LOCK_UN); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int descriptor_;
};

// False only when the file's last byte is known to be something else than a
// line end.
bool EndsWithLineEnd(int descriptor) {
    struct stat info {};
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0) return true;
    char last = '\n';
    if (pread(descriptor, &last, 1, info.st_size - 1) != 1) return true;
    return last == '\n';
}

}  // namespace

AppendFile::~AppendFile() {
    if (descriptor >= 0) close(descriptor);
}

bool AppendFile::IsOpen() const { return descriptor >= 0; }

bool AppendFile::Open(const std::string& path) {
    // Readable too, to see the last byte.
    descriptor = open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (descriptor >= 0) return true;
    error = std::strerror(errno);
    return false;
}

bool AppendFile::Append(const std::string& line) {
    if (descriptor < 0) return false;
    FileLock lock(descriptor);
    const std::string text = EndsWithLineEnd(descriptor) ? line : "\n" + line;
    ssize_t written = 0;
    do {
        written = write(descriptor, text.data(), text.size());
    } while (written < 0 && errno == EINTR);
    if (written == static_cast<ssize_t>(text.size())) return true;
    error = written < 0 ? std::strerror(errno) : "the line was cut short (no space left?)";
    return false;
}
