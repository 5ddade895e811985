/*
 * Appends lines to a file shared between processes, through the Win32 API. Open keeps one handle
 * for the object's life; Append takes the lock, looks at the last byte and writes once, all within
 * the scope of its FileLock. Looking before locking would let another process append in between
 * and make the answer stale.
 */
#include "platform/append_file.h"

#include <windows.h>

namespace {

// The system's messages end in a full stop and a line break, trimmed here so the text can stand
// inside a longer message. Without a message n is 0 and the number is given instead, as in "error
// 5".
std::string SystemReason(DWORD code) {
    char text[512];
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                   sizeof text, nullptr);
    std::string reason(text, n);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.'))
        reason.pop_back();
    return reason.empty() ? "error " + std::to_string(code) : reason;
}

// Holds the file's lock: every writer of the log takes it for its line.
class FileLock {
public:
    explicit FileLock(HANDLE handle) : handle_(handle) {
        OVERLAPPED whole{};
        // The range starts at 0 and has the greatest length, so it covers the file however far it
        // grows. Unlocking must name the same range.
        locked_ = LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) != 0;
    }
    ~FileLock() {
        OVERLAPPED whole{};
        if (locked_) UnlockFileEx(handle_, 0, MAXDWORD, MAXDWORD, &whole);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    HANDLE handle_;
    bool locked_ = false;
};

// False only when the file's last byte is known to be something else than a
// line end.
bool EndsWithLineEnd(HANDLE handle) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle, &size) || size.QuadPart == 0) return true;
    // The read position travels in this structure, split into two 32-bit halves.
    OVERLAPPED at{};
    const ULONGLONG last = static_cast<ULONGLONG>(size.QuadPart - 1);
    at.Offset = static_cast<DWORD>(last);
    at.OffsetHigh = static_cast<DWORD>(last >> 32);
    char byte = '\n';
    DWORD got = 0;
    if (!ReadFile(handle, &byte, 1, &got, &at) || got != 1) return true;
    return byte == '\n';
}

}  // namespace

AppendFile::~AppendFile() {
    if (handle) CloseHandle(static_cast<HANDLE>(handle));
}

bool AppendFile::IsOpen() const { return handle != nullptr; }

bool AppendFile::Open(const std::string& path) {
    // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end,
    // whoever else appends; readable too, to see the last byte.
    HANDLE h = CreateFileA(path.c_str(), FILE_APPEND_DATA | FILE_READ_DATA | SYNCHRONIZE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    // The failure value is not null, so it must not reach `handle`, which IsOpen and the
    // destructor compare with null.
    if (h == INVALID_HANDLE_VALUE) {
        error = SystemReason(GetLastError());
        return false;
    }
    handle = h;
    return true;
}

bool AppendFile::Append(const std::string& line) {
    if (!handle) return false;
    const HANDLE h = static_cast<HANDLE>(handle);
    FileLock lock(h);
    const std::string text = EndsWithLineEnd(h) ? line : "\n" + line;
    DWORD written = 0;
    if (!WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) {
        error = SystemReason(GetLastError());
        return false;
    }
    if (written == text.size()) return true;
    error = "the line was cut short (no space left?)";
    return false;
}
