#include "platform/append_file.h"

#include <windows.h>

namespace {

std::string SystemReason(DWORD code) {
    char text[512];
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                   sizeof text, nullptr);
    std::string reason(text, n);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.'))
        reason.pop_back();
    return reason.empty() ? "error " + std::to_string(code) : reason;
}

// False only when the file's last byte is known to be something else than a
// line end.
bool EndsWithLineEnd(const std::string& path) {
    HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (reader == INVALID_HANDLE_VALUE) return true;
    char last = '\n';
    LARGE_INTEGER size{};
    if (GetFileSizeEx(reader, &size) && size.QuadPart > 0) {
        LARGE_INTEGER at{};
        at.QuadPart = size.QuadPart - 1;
        DWORD got = 0;
        if (!SetFilePointerEx(reader, at, nullptr, FILE_BEGIN) || !ReadFile(reader, &last, 1, &got, nullptr) ||
            got != 1)
            last = '\n';
    }
    CloseHandle(reader);
    return last == '\n';
}

}  // namespace

AppendFile::~AppendFile() {
    if (handle) CloseHandle(static_cast<HANDLE>(handle));
}

bool AppendFile::IsOpen() const { return handle != nullptr; }

bool AppendFile::Open(const std::string& path) {
    // FILE_APPEND_DATA alone: every write goes to the end, whoever else appends.
    HANDLE h = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = SystemReason(GetLastError());
        return false;
    }
    handle = h;
    return EndsWithLineEnd(path) || Append("\n");
}

bool AppendFile::Append(const std::string& line) {
    if (!handle) return false;
    DWORD written = 0;
    if (!WriteFile(static_cast<HANDLE>(handle), line.data(), static_cast<DWORD>(line.size()), &written, nullptr)) {
        error = SystemReason(GetLastError());
        return false;
    }
    if (written == line.size()) return true;
    error = "the line was cut short (no space left?)";
    return false;
}
