#include "platform/safe_file.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#endif

namespace {

constexpr size_t kBufferSize = 1 << 16;

std::string FolderOf(const std::string& path) {
    std::string::size_type slash = path.find_last_of(
#ifdef _WIN32
        "/\\:"
#else
        "/"
#endif
    );
    if (slash == std::string::npos) return std::string();
    return path.substr(0, slash + 1);
}

std::string BaseOf(const std::string& path) { return path.substr(FolderOf(path).size()); }

unsigned long long ProcessId() {
#ifdef _WIN32
    return GetCurrentProcessId();
#else
    return static_cast<unsigned long long>(getpid());
#endif
}

// This machine's name, as it stands in temporary names: a writer on another
// machine sharing the folder has another.
const std::string& HostName() {
    static const std::string name = [] {
        char text[256] = {};
#ifdef _WIN32
        DWORD size = sizeof text;
        if (!GetComputerNameA(text, &size)) text[0] = '\0';
#else
        if (gethostname(text, sizeof text - 1) != 0) text[0] = '\0';
#endif
        std::string host = text[0] ? text : "host";
        // '+' ends the name in a temporary's; no host name holds it or a separator.
        for (char& c : host)
            if (c == '+' || c == '/' || c == '\\' || c == ':') c = '_';
        return host;
    }();
    return name;
}

// ".NAME.HOST+" : the start of every temporary this host makes for NAME.
std::string TemporaryPrefix(const std::string& target) { return "." + BaseOf(target) + "." + HostName() + "+"; }

// A name no other writer picks: host, process, time and a counter,
// ".NAME.HOST+PID.STAMP-COUNTER-ATTEMPT.tmp".
std::string TemporaryName(const std::string& target, unsigned attempt) {
    static std::atomic<unsigned> counter{0};
    unsigned long long stamp =
        static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    char suffix[96];
    std::snprintf(suffix, sizeof suffix, "%llu.%llx-%x-%x.tmp", ProcessId(), stamp & 0xffffffffULL, counter++,
                  attempt);
    return FolderOf(target) + TemporaryPrefix(target) + suffix;
}

// True when no process of this machine has the id (it ended, killed or not).
bool ProcessGone(unsigned long long pid) {
#ifdef _WIN32
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (!process) return GetLastError() == ERROR_INVALID_PARAMETER;
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    ::CloseHandle(process);
    return ended;
#else
    return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
#endif
}

// The process id in a temporary's name after its prefix, or 0 when the rest
// is not that of a temporary ("PID." then ".tmp" at the end).
unsigned long long WriterOf(const std::string& rest) {
    static const std::string kEnd = ".tmp";
    if (rest.size() <= kEnd.size() || rest.compare(rest.size() - kEnd.size(), kEnd.size(), kEnd) != 0) return 0;
    unsigned long long pid = 0;
    size_t i = 0;
    for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9' && i < 19; ++i) pid = pid * 10 + (rest[i] - '0');
    return i > 0 && i < rest.size() && rest[i] == '.' ? pid : 0;
}

// Removes what writes of `target` by processes of this host that are gone
// (a kill -9, a power cut) left beside it; never another host's, a running
// writer's, or any other file.
void RemoveStaleTemporaries(const std::string& target) {
    const std::string folder = FolderOf(target);
    const std::string prefix = TemporaryPrefix(target);
    std::vector<std::string> stale;
    const auto consider = [&](const std::string& name) {
        if (name.compare(0, prefix.size(), prefix) != 0) return;
        const unsigned long long pid = WriterOf(name.substr(prefix.size()));
        if (pid != 0 && pid != ProcessId() && ProcessGone(pid)) stale.push_back(folder + name);
    };
#ifdef _WIN32
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + prefix + "*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        consider(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
#else
    DIR* listing = opendir(folder.empty() ? "." : folder.c_str());
    if (!listing) return;
    while (const dirent* entry = readdir(listing)) consider(entry->d_name);
    closedir(listing);
#endif
    for (const std::string& path : stale) {
#ifdef _WIN32
        DeleteFileA(path.c_str());
#else
        unlink(path.c_str());
#endif
    }
}

#ifdef _WIN32
std::string SystemReason(DWORD code) {
    char* text = nullptr;
    DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string reason = n > 0 && text ? std::string(text, n) : "system error " + std::to_string(code);
    if (text) LocalFree(text);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.' ||
                               reason.back() == ' '))
        reason.pop_back();
    return reason;
}
#endif

// The temporary files of the writes in progress.
struct Unfinished {
    std::mutex mutex;
    std::set<std::string> paths;
};
// Never destroyed: a thread may remove them while the program ends.
Unfinished& TheUnfinished() {
    static Unfinished* unfinished = new Unfinished;
    return *unfinished;
}

void RemoveFile(const std::string& path) {
#ifdef _WIN32
    DeleteFileA(path.c_str());
#else
    unlink(path.c_str());
#endif
}

void Track(const std::string& path) {
    Unfinished& unfinished = TheUnfinished();
    std::lock_guard<std::mutex> lock(unfinished.mutex);
    unfinished.paths.insert(path);
}

void Untrack(const std::string& path) {
    Unfinished& unfinished = TheUnfinished();
    std::lock_guard<std::mutex> lock(unfinished.mutex);
    unfinished.paths.erase(path);
}

}  // namespace

void RemoveUnfinishedTemporaries() {
    Unfinished& unfinished = TheUnfinished();
    std::lock_guard<std::mutex> lock(unfinished.mutex);
    for (const std::string& path : unfinished.paths) RemoveFile(path);
    unfinished.paths.clear();
}

SafeFile::~SafeFile() { Abandon(); }

void SafeFile::Fail(int code) {
    if (failed) return;
    failed = true;
#ifdef _WIN32
    error = SystemReason(static_cast<DWORD>(code));
#else
    error = std::strerror(code);
#endif
}

// The C library's errors (standard output) are errno values on every system.
void SafeFile::FailWithErrno(int code) {
    if (failed) return;
    failed = true;
    error = std::strerror(code);
}

void SafeFile::CloseHandle() {
#ifdef _WIN32
    if (handle) ::CloseHandle(static_cast<HANDLE>(handle));
    handle = nullptr;
#else
    if (descriptor >= 0) close(descriptor);
    descriptor = -1;
#endif
}

void SafeFile::Abandon() {
    CloseHandle();
    if (!temporary.empty()) {
        RemoveFile(temporary);
        Untrack(temporary);
        temporary.clear();
    }
    stream = nullptr;
    open = false;
    buffer.clear();
}

bool SafeFile::Open(const std::string& path) {
    Abandon();
    failed = false;
    error.clear();
    inPlace = false;
    target = path;
    if (path == "-") {
        stream = stdout;
        inPlace = true;
        open = true;
        return true;
    }
#ifdef _WIN32
    // A device (NUL, CON, a pipe) takes the bytes in place.
    HANDLE existing = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing != INVALID_HANDLE_VALUE) {
        if (GetFileType(existing) != FILE_TYPE_DISK) {
            handle = existing;
            inPlace = true;
            open = true;
            return true;
        }
        ::CloseHandle(existing);
    }
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        failed = true;
        error = "Is a directory";
        return false;
    }
    RemoveStaleTemporaries(path);
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        std::string name = TemporaryName(path, attempt);
        // Shared for deletion only, so that RemoveUnfinishedTemporaries can remove it while open.
        HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            handle = h;
            temporary = name;
            Track(name);
            open = true;
            return true;
        }
        DWORD code = GetLastError();
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
            Fail(static_cast<int>(code));
            return false;
        }
    }
    Fail(ERROR_FILE_EXISTS);
    return false;
#else
    struct stat link {};
    std::string resolved = path;
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        // The link stays; the file it names is replaced. A link to nothing
        // is left alone, as cp does: its target would never be made.
        char* real = realpath(path.c_str(), nullptr);
        if (!real) {
            failed = true;
            error = errno == ENOENT ? "not writing through a dangling symbolic link" : std::strerror(errno);
            return false;
        }
        resolved = real;
        std::free(real);
    }
    struct stat info {};
    const bool exists = stat(resolved.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) {
        Fail(EISDIR);
        return false;
    }
    if (exists && !S_ISREG(info.st_mode)) {
        descriptor = ::open(resolved.c_str(), O_WRONLY | O_CLOEXEC);
        if (descriptor < 0) {
            Fail(errno);
            return false;
        }
        inPlace = true;
        open = true;
        return true;
    }
    if (exists && access(resolved.c_str(), W_OK) != 0 && errno == EACCES) {
        // A file its owner made read-only stays as it is, as an in-place write would.
        Fail(EACCES);
        return false;
    }
    target = resolved;
    RemoveStaleTemporaries(resolved);
    const mode_t mode = exists ? (info.st_mode & 07777) : 0666;
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        std::string name = TemporaryName(resolved, attempt);
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            descriptor = fd;
            temporary = name;
            Track(name);
            if (exists) {
                // The umask narrowed the new file's mode; the old file's owner and mode carry over.
                if (fchown(fd, info.st_uid, info.st_gid) != 0) {
                    // Only the owner or root may give a file away; the writer then owns it.
                }
                fchmod(fd, mode);
            }
            open = true;
            return true;
        }
        if (errno != EEXIST) {
            Fail(errno);
            return false;
        }
    }
    Fail(EEXIST);
    return false;
#endif
}

bool SafeFile::Flush() {
    if (!Put(buffer.data(), buffer.size())) return false;
    buffer.clear();
    return true;
}

bool SafeFile::Put(const char* p, size_t left) {
    if (failed) return false;
    if (stream) {
        errno = 0;
        if (left && std::fwrite(p, 1, left, stream) != left) {
            FailWithErrno(errno ? errno : EIO);
            return false;
        }
        return true;
    }
    while (left > 0) {
#ifdef _WIN32
        DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
        DWORD done = 0;
        if (!WriteFile(static_cast<HANDLE>(handle), p, chunk, &done, nullptr)) {
            Fail(static_cast<int>(GetLastError()));
            return false;
        }
#else
        ssize_t done = ::write(descriptor, p, left);
        if (done < 0) {
            if (errno == EINTR) continue;
            Fail(errno);
            return false;
        }
#endif
        p += done;
        left -= static_cast<size_t>(done);
    }
    return true;
}

bool SafeFile::Write(const void* data, size_t size) {
    if (!open || failed) return false;
    const char* bytes = static_cast<const char*>(data);
    if (buffer.size() + size > kBufferSize) {
        if (!Flush()) return false;
        if (size >= kBufferSize) return Put(bytes, size);
    }
    buffer.append(bytes, size);
    return true;
}

bool SafeFile::Commit() {
    if (!open) return false;
    bool ok = Flush();
    if (stream) {
        errno = 0;
        if (ok && std::fflush(stream) != 0) {
            FailWithErrno(errno ? errno : EIO);
            ok = false;
        }
        stream = nullptr;
        open = false;
        return ok;
    }
#ifdef _WIN32
    if (ok && !temporary.empty() && !FlushFileBuffers(static_cast<HANDLE>(handle))) {
        Fail(static_cast<int>(GetLastError()));
        ok = false;
    }
    CloseHandle();
    if (ok && !temporary.empty() &&
        !MoveFileExA(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        Fail(static_cast<int>(GetLastError()));
        ok = false;
    }
#else
    if (ok && !temporary.empty() && fsync(descriptor) != 0) {
        Fail(errno);
        ok = false;
    }
    if (descriptor >= 0 && close(descriptor) != 0 && ok) {
        Fail(errno);
        ok = false;
    }
    descriptor = -1;
    if (ok && !temporary.empty()) {
        if (rename(temporary.c_str(), target.c_str()) != 0) {
            Fail(errno);
            ok = false;
        } else {
            // The rename itself reaches the disk with the folder's entry.
            std::string folder = FolderOf(target);
            int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                fsync(fd);
                close(fd);
            }
        }
    }
#endif
    if (ok) {
        Untrack(temporary);
        temporary.clear();
    }
    Abandon();
    return ok;
}

bool CheckWritable(const std::string& path, std::string& error) {
    if (path == "-") return true;
#ifndef _WIN32
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) {
        // Never opened here: a reader would take the close for the end.
        if (access(path.c_str(), W_OK) == 0) return true;
        error = std::strerror(errno);
        return false;
    }
#endif
    // Everything else: as the write opens it, then dropped.
    SafeFile probe;
    const bool ok = probe.Open(path);
    if (!ok) error = probe.Error();
    probe.Abandon();
    return ok;
}

bool WriteFileSafely(const std::string& path, const std::string& text, std::string& error) {
    SafeFile file;
    bool ok = file.Open(path) && file.Write(text) && file.Commit();
    if (!ok) error = file.Error();
    return ok;
}
