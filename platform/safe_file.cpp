// The portable half of SafeFile: buffering, standard output, the temporaries
// in progress. The system's half opens, writes, syncs and renames.
#include "platform/safe_file.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "platform/safe_file_parts.h"

namespace {

constexpr size_t kBufferSize = 1 << 16;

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

}  // namespace

namespace {

// This machine's name, as it stands in temporary names: a writer on another
// machine sharing the folder has another.
const std::string& HostName() {
    static const std::string name = [] {
        std::string host = MachineName();
        if (host.empty()) host = "host";
        // '+' ends the name in a temporary's; no host name holds it or a separator.
        for (char& c : host)
            if (c == '+' || c == '/' || c == '\\' || c == ':') c = '_';
        return host;
    }();
    return name;
}

// ".NAME.HOST+" : the start of every temporary this host makes for NAME.
std::string TemporaryPrefix(const std::string& target) {
    return "." + target.substr(FolderOfPath(target).size()) + "." + HostName() + "+";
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

}  // namespace

// A name no other writer picks: host, process, time and a counter,
// ".NAME.HOST+PID.STAMP-COUNTER-ATTEMPT.tmp".
std::string TemporaryName(const std::string& target, unsigned attempt) {
    static std::atomic<unsigned> counter{0};
    unsigned long long stamp =
        static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    char suffix[96];
    std::snprintf(suffix, sizeof suffix, "%llu.%llx-%x-%x.tmp", CurrentProcessId(), stamp & 0xffffffffULL,
                  counter++, attempt);
    return FolderOfPath(target) + TemporaryPrefix(target) + suffix;
}

void RemoveStaleTemporaries(const std::string& target) {
    const std::string folder = FolderOfPath(target);
    const std::string prefix = TemporaryPrefix(target);
    std::vector<std::string> stale;
    for (const std::string& name : NamesStartingWith(folder, prefix)) {
        const unsigned long long pid = WriterOf(name.substr(prefix.size()));
        if (pid != 0 && pid != CurrentProcessId() && ProcessGone(pid)) stale.push_back(folder + name);
    }
    for (const std::string& path : stale) RemoveFileNow(path);
}

void TrackTemporary(const std::string& path) {
    Unfinished& unfinished = TheUnfinished();
    std::lock_guard<std::mutex> lock(unfinished.mutex);
    unfinished.paths.insert(path);
}

void UntrackTemporary(const std::string& path) {
    Unfinished& unfinished = TheUnfinished();
    std::lock_guard<std::mutex> lock(unfinished.mutex);
    unfinished.paths.erase(path);
}

void RemoveUnfinishedTemporaries() {
    Unfinished& unfinished = TheUnfinished();
    std::lock_guard<std::mutex> lock(unfinished.mutex);
    for (const std::string& path : unfinished.paths) RemoveFileNow(path);
    unfinished.paths.clear();
}

SafeFile::~SafeFile() { Abandon(); }

// The C library's errors (standard output) are errno values on every system.
void SafeFile::FailWithErrno(int code) {
    if (failed) return;
    failed = true;
    error = std::strerror(code);
}

void SafeFile::Abandon() {
    CloseHandle();
    if (!temporary.empty()) {
        RemoveFileNow(temporary);
        UntrackTemporary(temporary);
        temporary.clear();
    }
    stream = nullptr;
    open = false;
    buffer.clear();
}

bool SafeFile::Open(const std::string& path) {
    Abandon();
    failed = false;
    complete = false;
    kept.clear();
    error.clear();
    inPlace = false;
    target = path;
    if (path == "-") {
        stream = stdout;
        inPlace = true;
        open = true;
        return true;
    }
    open = OpenOnSystem(path);
    return open;
}

// Starts the write of a temporary file that stays tracked until committed.
void SafeFile::HoldTemporary(const std::string& name) {
    temporary = name;
    TrackTemporary(name);
}

bool SafeFile::Flush() {
    if (!Put(buffer.data(), buffer.size())) return false;
    buffer.clear();
    return true;
}

bool SafeFile::Put(const char* p, size_t size) {
    if (failed) return false;
    if (!stream) return PutOnSystem(p, size);
    errno = 0;
    if (size && std::fwrite(p, 1, size, stream) != size) {
        FailWithErrno(errno ? errno : EIO);
        return false;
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
    ok = CommitOnSystem(ok);
    if (ok) {
        UntrackTemporary(temporary);
        temporary.clear();
    } else if (complete && !temporary.empty()) {
        // All of it is on the disk; only the rename failed. The output is not
        // thrown away: the temporary file keeps it, and the error names it.
        UntrackTemporary(temporary);
        kept = temporary;
        error += "; the complete output is kept in " + kept;
        temporary.clear();
    }
    Abandon();
    return ok;
}

bool CheckWritable(const std::string& path, std::string& error) {
    if (path == "-") return true;
    // A FIFO is never opened here: a reader would take the close for the end.
    bool writable = false;
    if (IsFifo(path, writable, error)) return writable;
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
