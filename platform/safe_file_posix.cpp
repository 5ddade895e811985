// SafeFile's half on POSIX systems: a descriptor, fsync and rename.
#include "platform/safe_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/safe_file_parts.h"

std::string FolderOfPath(const std::string& path) {
    const std::string::size_type slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

unsigned long long CurrentProcessId() { return static_cast<unsigned long long>(getpid()); }

void RemoveFileNow(const std::string& path) { unlink(path.c_str()); }

std::string MachineName() {
    char text[256] = {};
    return gethostname(text, sizeof text - 1) == 0 ? std::string(text) : std::string();
}

bool ProcessGone(unsigned long long pid) { return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

bool IsFifo(const std::string& path, bool& writable, std::string& error) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISFIFO(info.st_mode)) return false;
    writable = access(path.c_str(), W_OK) == 0;
    if (!writable) error = std::strerror(errno);
    return true;
}

std::vector<std::string> NamesStartingWith(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> names;
    DIR* listing = opendir(folder.empty() ? "." : folder.c_str());
    if (!listing) return names;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
    }
    closedir(listing);
    return names;
}

namespace {

// The file a symbolic link names (the link stays; that file is replaced). A
// link to nothing is left alone, as cp does: its target would never be made.
bool FollowLink(const std::string& path, std::string& resolved, std::string& error) {
    resolved = path;
    struct stat link {};
    if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return true;
    char* real = realpath(path.c_str(), nullptr);
    if (!real) {
        error = errno == ENOENT ? "not writing through a dangling symbolic link" : std::strerror(errno);
        return false;
    }
    resolved = real;
    std::free(real);
    return true;
}

// The rename itself reaches the disk with the folder's entry.
void SyncFolderOf(const std::string& path) {
    const std::string folder = FolderOfPath(path);
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

}  // namespace

void SafeFile::Fail(int code) {
    if (failed) return;
    failed = true;
    error = std::strerror(code);
}

void SafeFile::CloseHandle() {
    if (descriptor >= 0) close(descriptor);
    descriptor = -1;
}

bool SafeFile::OpenOnSystem(const std::string& path) {
    std::string resolved;
    if (!FollowLink(path, resolved, error)) {
        failed = true;
        return false;
    }
    struct stat info {};
    const bool exists = stat(resolved.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) {
        Fail(EISDIR);
        return false;
    }
    if (exists && !S_ISREG(info.st_mode)) return OpenInPlace(resolved);
    if (exists && access(resolved.c_str(), W_OK) != 0 && errno == EACCES) {
        // A file its owner made read-only stays as it is, as an in-place write would.
        Fail(EACCES);
        return false;
    }
    target = resolved;
    RemoveStaleTemporaries(resolved);
    return CreateTemporary(resolved, exists ? &info : nullptr);
}

// A FIFO or a device takes the bytes where it is.
bool SafeFile::OpenInPlace(const std::string& path) {
    descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (descriptor < 0) {
        Fail(errno);
        return false;
    }
    inPlace = true;
    return true;
}

// The temporary beside `path`, with the mode (and, where allowed, the owner)
// of the file it replaces when there is one (`existing`).
bool SafeFile::CreateTemporary(const std::string& path, const void* existing) {
    const struct stat* info = static_cast<const struct stat*>(existing);
    const mode_t mode = info ? (info->st_mode & 07777) : 0666;
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        std::string name = TemporaryName(path, attempt);
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            descriptor = fd;
            HoldTemporary(name);
            if (info) {
                // The umask narrowed the new file's mode; the old file's owner and mode carry over.
                if (fchown(fd, info->st_uid, info->st_gid) != 0) {
                    // Only the owner or root may give a file away; the writer then owns it.
                }
                fchmod(fd, mode);
            }
            return true;
        }
        if (errno != EEXIST) {
            Fail(errno);
            return false;
        }
    }
    Fail(EEXIST);
    return false;
}

bool SafeFile::PutOnSystem(const char* p, size_t left) {
    while (left > 0) {
        ssize_t done = ::write(descriptor, p, left);
        if (done < 0) {
            if (errno == EINTR) continue;
            Fail(errno);
            return false;
        }
        p += done;
        left -= static_cast<size_t>(done);
    }
    return true;
}

bool SafeFile::CommitOnSystem(bool ok) {
    if (ok && !temporary.empty() && fsync(descriptor) != 0) {
        Fail(errno);
        ok = false;
    }
    if (descriptor >= 0 && close(descriptor) != 0 && ok) {
        Fail(errno);
        ok = false;
    }
    descriptor = -1;
    complete = ok;
    if (ok && !temporary.empty()) {
        if (rename(temporary.c_str(), target.c_str()) != 0) {
            Fail(errno);
            ok = false;
        } else {
            SyncFolderOf(target);
        }
    }
    return ok;
}
