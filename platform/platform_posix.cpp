// The operating-system seam on POSIX systems.
#include "platform/platform.h"

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>
#include <vector>

// Answers questions about streams, files, paths and the processor through POSIX calls, with
// Linux-only branches chosen at compile time. Stream functions take the descriptor behind the
// FILE, or use the C library's own positioning. The functions share no state and need no order of
// calls between them. Failure comes back as false, an empty string or a fallback value, and output
// parameters for sizes and positions are written only on success.
bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

unsigned UsableCpuCount() {
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    // Pid 0 means the calling thread. The call fails when the kernel's mask is larger than
    // cpu_set_t, and the hardware count below then answers.
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<unsigned>(count);
    }
#endif
    unsigned hw = std::thread::hardware_concurrency();
    return hw == 0 ? 1 : hw;
}

std::string ExecutableDirectory() {
#ifdef __linux__
    std::vector<char> path(4096);
    ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0) return std::string();
    // readlink writes no terminator, so the length must come from n. "/opt/x/bin/tool" then yields
    // "/opt/x/bin".
    std::string full(path.data(), static_cast<size_t>(n));
    std::string::size_type slash = full.find_last_of('/');
    return slash == std::string::npos ? std::string() : full.substr(0, slash);
#else
    return std::string();
#endif
}

void SetBinaryMode(std::FILE*) {}

void WidenPipeBuffer(std::FILE* stream) {
#ifdef F_SETPIPE_SZ
    // 1 MiB: what an unprivileged process may ask for by default.
    constexpr int kPipeBytes = 1 << 20;
    struct stat info;
    const int fd = fileno(stream);
    if (fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode)) return;
    // Only ever grows the pipe: one already at 1 MiB or more is left alone.
    if (fcntl(fd, F_GETPIPE_SZ) < kPipeBytes) (void)fcntl(fd, F_SETPIPE_SZ, kPipeBytes);
#else
    (void)stream;
#endif
}

// pread takes its own offset, so threads sharing the descriptor do not disturb each other. It may
// return less than asked, hence the loop; after an error, got still counts the bytes that arrived
// before it.
bool ReadFileAt(std::FILE* file, uint64_t offset, void* buffer, size_t n, size_t& got) {
    got = 0;
    const int fd = fileno(file);
    while (got < n) {
        // off_t is signed; a larger offset would turn negative in the cast.
        if (offset + got > static_cast<uint64_t>(INT64_MAX)) return false;
        const ssize_t r = pread(fd, static_cast<char*>(buffer) + got, n - got, static_cast<off_t>(offset + got));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        if (r == 0) break;
        got += static_cast<size_t>(r);
    }
    return true;
}

bool SeekFile(std::FILE* file, uint64_t offset) {
    if (offset > static_cast<uint64_t>(INT64_MAX)) return false;
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

bool FilePosition(std::FILE* file, uint64_t* position) {
    const off_t at = ftello(file);
    if (at < 0) return false;
    *position = static_cast<uint64_t>(at);
    return true;
}

bool FileSize(std::FILE* file, uint64_t* size) {
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    *size = static_cast<uint64_t>(info.st_size);
    return true;
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string ComparableName(const std::string& name) { return name; }

// The prefixes "file " and "name " keep the two forms from ever comparing equal. Device and inode
// match across hard links and symbolic links alike.
std::string FileIdentity(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
        return "file " + std::to_string(static_cast<unsigned long long>(info.st_dev)) + ":" +
               std::to_string(static_cast<unsigned long long>(info.st_ino));
    }
    // Not there (yet): the resolved folder and the name in it.
    const std::string::size_type slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = path.substr(folder.size());
    // A bare name has an empty folder, so "." is resolved instead. With /work as current folder,
    // "out/a.txt" gives "name /work/out/a.txt". realpath allocates the result, which is freed
    // below.
    char* real = realpath(folder.empty() ? "." : folder.c_str(), nullptr);
    const std::string spelling = (real ? std::string(real) : folder) + "/" + name;
    std::free(real);
    return "name " + spelling;
}

std::string SystemTextAsUtf8(const std::string& text) { return text; }

bool NamesAreCodePageText() { return false; }

bool ShellIsCmd() { return false; }
