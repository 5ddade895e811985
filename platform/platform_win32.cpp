// The operating-system seam on Windows.
#include "platform/platform.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <thread>
#include <vector>

// Answers the same questions through the Win32 API and the Microsoft C runtime. Paths go to the
// narrow "A" calls, so they are read in the system's code page, and one function turns such text
// into UTF-8 by way of UTF-16. File identity builds on the name folding here when no file can be
// opened. No state is kept between calls; failures return false, an empty string or the input
// itself.
bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

unsigned UsableCpuCount() {
    DWORD_PTR processMask = 0;
    DWORD_PTR systemMask = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask) && processMask != 0) {
        unsigned count = 0;
        // Each step clears the lowest set bit, so the loop runs once per allowed CPU: 1101 becomes
        // 1100, 1000, then 0, a count of 3.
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
        // A result equal to the buffer size means the path was cut off. The buffer then doubles
        // from 260 up to 33280, and the search gives up if even that is too small.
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

// Fails even for n = 0, which lets a caller probe for positioned reads without touching the file.
bool ReadFileAt(std::FILE*, uint64_t, void*, size_t, size_t& got) {
    got = 0;
    return false;
}

bool SeekFile(std::FILE* file, uint64_t offset) {
    if (offset > static_cast<uint64_t>(INT64_MAX)) return false;
    return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
}

bool FilePosition(std::FILE* file, uint64_t* position) {
    const __int64 at = _ftelli64(file);
    if (at < 0) return false;
    *position = static_cast<uint64_t>(at);
    return true;
}

bool FileSize(std::FILE* file, uint64_t* size) {
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    LARGE_INTEGER bytes;
    // Pipes and consoles have no size to report, so only disk files pass.
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &bytes))
        return false;
    *size = static_cast<uint64_t>(bytes.QuadPart);
    return true;
}

bool IsFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set; without the first test a missing path would count
    // as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsRegularFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Windows names compare without case, and either slash separates.
std::string ComparableName(const std::string& name) {
    std::string folded = name;
    // "Out\A.TXT" becomes "out/a.txt". Bytes outside A to Z, other than the backslash, stay as
    // they are.
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c == '\\') c = '/';
    }
    return folded;
}

std::string FileIdentity(const std::string& path) {
    // Access 0 asks for metadata only, and full sharing avoids conflicts with other openers.
    // FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder.
    HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION info;
        const bool known = GetFileInformationByHandle(h, &info) != 0;
        CloseHandle(h);
        if (known) {
            // The index comes in two 32-bit halves: high 1 and low 2 make 4294967298.
            const unsigned long long file =
                (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
            return "file " + std::to_string(info.dwVolumeSerialNumber) + ":" + std::to_string(file);
        }
    }
    char full[MAX_PATH * 4];
    const DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    // When the buffer is too small, n is the size needed rather than a length, so the path is then
    // folded as given.
    return "name " + ComparableName(n > 0 && n < sizeof full ? std::string(full, n) : path);
}

std::string SystemTextAsUtf8(const std::string& text) {
    bool ascii = true;
    for (unsigned char c : text) ascii = ascii && c < 0x80;
    // Empty text counts as ASCII and returns here, before the conversion calls, which reject a
    // length of 0.
    if (ascii || GetACP() == CP_UTF8) return text;
    // Each conversion runs twice, first to measure and then to fill. Lengths are passed
    // explicitly, so no terminator is counted or written.
    const int wide = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (wide <= 0) return text;
    std::wstring utf16(static_cast<size_t>(wide), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &utf16[0], wide);
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), wide, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return text;
    std::string utf8(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), wide, &utf8[0], bytes, nullptr, nullptr);
    return utf8;
}

bool NamesAreCodePageText() { return true; }

bool ShellIsCmd() { return true; }
