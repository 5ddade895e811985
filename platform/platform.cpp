/*
 * Wraps the system calls for terminals, CPU counts, program location and file access. The Windows
 * half and the POSIX half define the same functions, and the build takes one of them, so a changed
 * signature must be changed in both. Where a half has no implementation, its function does
 * nothing, returns false or gives an empty string, and callers have to cope with that.
 */
#include "platform/platform.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

#include <thread>
#include <vector>

#ifdef _WIN32

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

unsigned UsableCpuCount() {
    DWORD_PTR processMask = 0;
    DWORD_PTR systemMask = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask) && processMask != 0) {
        unsigned count = 0;
        // Each round clears the lowest set bit: 1011 becomes 1010, 1000, 0, which counts 3.
        for (; processMask != 0; processMask &= processMask - 1) ++count;
        return count;
    }
    unsigned hw = std::thread::hardware_concurrency();
    return hw == 0 ? 1 : hw;
}

std::string ExecutableDirectory() {
    std::vector<char> path(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return std::string();
        // A result that fills the buffer was cut short, so the buffer doubles from 260 until the
        // path fits, and the search ends after a try with 33280.
        if (n < path.size()) {
            std::string full(path.data(), n);
            std::string::size_type slash = full.find_last_of("\\/");
            return slash == std::string::npos ? std::string() : full.substr(0, slash);
        }
        if (path.size() > 32768) return std::string();
        path.resize(path.size() * 2);
    }
}

void SetBinaryMode(std::FILE* stream) { _setmode(_fileno(stream), _O_BINARY); }

void WidenPipeBuffer(std::FILE*) {}

// Always fails, with `got` set to 0 so that it is defined for the caller.
bool ReadFileAt(std::FILE*, uint64_t, void*, size_t, size_t& got) {
    got = 0;
    return false;
}

bool SeekFile(std::FILE* file, uint64_t offset) {
    // A larger offset would turn negative in the signed cast.
    if (offset > static_cast<uint64_t>(INT64_MAX)) return false;
    return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
}

bool FileSize(std::FILE* file, uint64_t* size) {
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    LARGE_INTEGER bytes;
    // Pipes and consoles have no size to report; `*size` is then left untouched.
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &bytes))
        return false;
    *size = static_cast<uint64_t>(bytes.QuadPart);
    return true;
}

#else

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

unsigned UsableCpuCount() {
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    // Counts the CPUs this process may run on, which can be fewer than the machine has. On failure
    // the general count below serves.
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
    // readlink adds no terminator, so the length has to come from n.
    ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0) return std::string();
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
    // Only ever widens. A refusal is ignored, since the pipe still works at its old size.
    if (fcntl(fd, F_GETPIPE_SZ) < kPipeBytes) (void)fcntl(fd, F_SETPIPE_SZ, kPipeBytes);
#else
    (void)stream;
#endif
}

// Reads without moving the stream's position, repeating after short reads. True with `got` below n
// means the file ended; on false, `got` still counts the bytes read before the error.
bool ReadFileAt(std::FILE* file, uint64_t offset, void* buffer, size_t n, size_t& got) {
    got = 0;
    const int fd = fileno(file);
    while (got < n) {
        if (offset + got > static_cast<uint64_t>(INT64_MAX)) return false;
        const ssize_t r = pread(fd, static_cast<char*>(buffer) + got, n - got, static_cast<off_t>(offset + got));
        // A signal interrupted the call before it read anything, so the same range is tried again.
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

bool FileSize(std::FILE* file, uint64_t* size) {
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    *size = static_cast<uint64_t>(info.st_size);
    return true;
}

#endif
