// SafeFile's half on Windows: a handle, FlushFileBuffers and MoveFileEx.
#include "platform/safe_file.h"

#include <windows.h>

#include <string>
#include <vector>

#include "platform/safe_file_parts.h"

// Puts a file in place in two stages: bytes go through a handle into a newly created temporary,
// and a commit flushes that file, closes it and moves it over the target. OpenOnSystem chooses the
// route: a device is opened in place, a directory is refused, and another path gets a temporary
// after stale ones are cleared. PutOnSystem writes to whichever handle was opened, and
// CommitOnSystem comes last because it closes that handle. An empty temporary name marks the
// in-place route, where flush and move are skipped.
std::string FolderOfPath(const std::string& path) {
    const std::string::size_type slash = path.find_last_of("/\\:");
    // The separator stays on the folder, so a name can be appended directly: "out/a.csv" gives
    // "out/", "C:a.csv" gives "C:", and a bare "a.csv" gives an empty string.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

unsigned long long CurrentProcessId() { return GetCurrentProcessId(); }

void RemoveFileNow(const std::string& path) { DeleteFileA(path.c_str()); }

std::string MachineName() {
    char text[256] = {};
    DWORD size = sizeof text;
    return GetComputerNameA(text, &size) ? std::string(text) : std::string();
}

// Windows names no FIFO in the file system: its pipes are devices, opened in place.
bool IsFifo(const std::string&, bool&, std::string&) { return false; }

bool ProcessGone(unsigned long long pid) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    // An invalid parameter means that no process has this id. Other errors, such as denied access,
    // leave the process possibly alive, so the answer is false.
    if (!process) return GetLastError() == ERROR_INVALID_PARAMETER;
    // An ended process can still be opened while someone holds a handle to it, so opening it
    // proves nothing. The zero timeout reads its state without waiting.
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    ::CloseHandle(process);
    return ended;
}

// Returns bare names without the folder, and an empty list when nothing matches or the search
// cannot start.
std::vector<std::string> NamesStartingWith(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + prefix + "*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = found.cFileName;  // a short name may match the pattern too
        if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

namespace {

// The system allocates the text, which is why it is released with LocalFree. Inserts are ignored
// because no arguments are passed for them.
std::string SystemReason(DWORD code) {
    char* text = nullptr;
    DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string reason = n > 0 && text ? std::string(text, n) : "system error " + std::to_string(code);
    if (text) LocalFree(text);
    // System messages end in a full stop and a line break; cutting them lets the text stand inside
    // a longer message.
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.' ||
                               reason.back() == ' '))
        reason.pop_back();
    return reason;
}

}  // namespace

void SafeFile::Fail(int code) {
    // The first failure wins, so an error that follows from it cannot replace the cause.
    if (failed) return;
    failed = true;
    error = SystemReason(static_cast<DWORD>(code));
}

void SafeFile::CloseHandle() {
    // The leading :: reaches the Windows function, since the plain name would find this member.
    // Clearing the handle afterwards makes a second call do nothing.
    if (handle) ::CloseHandle(static_cast<HANDLE>(handle));
    handle = nullptr;
}

bool SafeFile::OpenOnSystem(const std::string& path) {
    if (OpenInPlace(path)) return true;
    DWORD attributes = GetFileAttributesA(path.c_str());
    // The invalid value has all its bits set, so without the first test a path that does not exist
    // yet would pass for a directory.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        failed = true;
        error = "Is a directory";
        return false;
    }
    RemoveStaleTemporaries(path);
    return CreateTemporary(path, nullptr);
}

// A device (NUL, CON, a pipe) takes the bytes in place; false for anything else.
bool SafeFile::OpenInPlace(const std::string& path) {
    HANDLE existing = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing == INVALID_HANDLE_VALUE) return false;
    // Opening with OPEN_EXISTING neither creates nor truncates, so an ordinary file is closed here
    // with its contents as they were.
    if (GetFileType(existing) == FILE_TYPE_DISK) {
        ::CloseHandle(existing);
        return false;
    }
    handle = existing;
    inPlace = true;
    return true;
}

bool SafeFile::CreateTemporary(const std::string& path, const void*) {
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        std::string name = TemporaryName(path, attempt);
        // Shared for deletion only, so that RemoveUnfinishedTemporaries can remove it while open.
        HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            handle = h;
            HoldTemporary(name);
            return true;
        }
        DWORD code = GetLastError();
        // A taken name leads to the next attempt; another error would not be cured by a new name
        // and ends the loop at once.
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
            Fail(static_cast<int>(code));
            return false;
        }
    }
    Fail(ERROR_FILE_EXISTS);
    return false;
}

bool SafeFile::PutOnSystem(const char* p, size_t left) {
    while (left > 0) {
        // WriteFile takes a 32-bit length, so a larger block goes in pieces of at most 1 GiB: 2.5
        // GiB becomes 1, 1 and 0.5.
        DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
        DWORD done = 0;
        if (!WriteFile(static_cast<HANDLE>(handle), p, chunk, &done, nullptr)) {
            Fail(static_cast<int>(GetLastError()));
            return false;
        }
        p += done;
        left -= static_cast<size_t>(done);
    }
    return true;
}

bool SafeFile::CommitOnSystem(bool ok) {
    // The data is flushed before the move, so that the target's name is not given to contents
    // still waiting in the cache.
    if (ok && !temporary.empty() && !FlushFileBuffers(static_cast<HANDLE>(handle))) {
        Fail(static_cast<int>(GetLastError()));
        ok = false;
    }
    CloseHandle();
    complete = ok;
    if (ok && !temporary.empty() &&
        !MoveFileExA(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        Fail(static_cast<int>(GetLastError()));
        ok = false;
    }
    return ok;
}
