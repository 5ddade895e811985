#include "outputs/output_guard.h"

#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>

#include <cstdlib>
#endif

namespace {

// What a path names: a file's identity when it exists, else its resolved spelling.
struct FileKey {
    bool exists = false;
    unsigned long long device = 0;
    unsigned long long file = 0;
    std::string spelling;

    // Equal for two paths to one file.
    std::string Text() const {
        return exists ? "file " + std::to_string(device) + ":" + std::to_string(file) : "name " + spelling;
    }
};

#ifndef _WIN32
std::string FolderPart(const std::string& path) {
    const std::string::size_type slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
#endif

FileKey KeyOf(const std::string& path) {
    FileKey key;
#ifdef _WIN32
    HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION info;
        if (GetFileInformationByHandle(h, &info)) {
            key.exists = true;
            key.device = info.dwVolumeSerialNumber;
            key.file = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
        }
        CloseHandle(h);
        if (key.exists) return key;
    }
    char full[MAX_PATH * 4];
    DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    key.spelling = n > 0 && n < sizeof full ? std::string(full, n) : path;
    // Windows names compare without case.
    for (char& c : key.spelling) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c == '/') c = '\\';
    }
#else
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
        key.exists = true;
        key.device = static_cast<unsigned long long>(info.st_dev);
        key.file = static_cast<unsigned long long>(info.st_ino);
        return key;
    }
    const std::string folder = FolderPart(path);
    const std::string name = path.substr(folder.size());
    char* real = realpath(folder.empty() ? "." : folder.c_str(), nullptr);
    key.spelling = (real ? std::string(real) : folder) + "/" + name;
    std::free(real);
#endif
    return key;
}

bool IsRegularFile(const std::string& path) {
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
#else
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
#endif
}

bool Begins(const unsigned char* bytes, size_t size, const char* magic, size_t at = 0) {
    const size_t n = std::strlen(magic);
    return size >= at + n && std::memcmp(bytes + at, magic, n) == 0;
}

// An MPEG audio frame header (MP1/2/3) or an ADTS header (AAC); the
// reserved field values rule out text such as UTF-16 with its byte-order mark.
bool StartsLikeMpegFrame(const unsigned char* b, size_t size) {
    if (size < 3 || b[0] != 0xFF || (b[1] & 0xE0) != 0xE0) return false;
    const int version = (b[1] >> 3) & 3;
    const int layer = (b[1] >> 1) & 3;
    if (layer == 0) return (b[1] & 0xF0) == 0xF0 && ((b[2] >> 2) & 0x0F) < 13;  // ADTS: a sampling index in use
    return version != 1 && (b[2] >> 4) != 15 && ((b[2] >> 2) & 3) != 3;
}

}  // namespace

bool StartsLikeAudio(const unsigned char* b, size_t size) {
    static const char* const kMagics[] = {"RIFF", "RIFX", "RF64", "BW64", "riff", "FORM", "fLaC", "OggS", "ID3",
                                          "caff", ".snd", "wvpk", "MAC ", "#!AMR", "DSD ", "FRM8", "TTA1", "MPCK",
                                          "\x1a\x45\xdf\xa3", "\x30\x26\xb2\x75\x8e\x66\xcf\x11"};
    for (const char* magic : kMagics)
        if (Begins(b, size, magic)) return true;
    if (Begins(b, size, "ftyp", 4)) return true;                  // MP4, M4A, MOV, 3GP
    return StartsLikeMpegFrame(b, size);
}

bool IsExistingAudioFile(const std::string& path) {
    if (!IsRegularFile(path)) return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    unsigned char head[16];
    const size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    return StartsLikeAudio(head, got);
}

bool CheckPlannedOutputs(const std::vector<std::string>& inputs, const std::vector<PlannedOutput>& outputs,
                         std::string& error) {
    // Keyed lookups: a run over a large folder plans thousands of outputs.
    std::unordered_set<std::string> inputKeys;
    for (const std::string& input : inputs)
        if (input != "-") inputKeys.insert(KeyOf(input).Text());
    std::unordered_map<std::string, size_t> outputKeys;
    const PlannedOutput* onStandardOutput = nullptr;
    for (const PlannedOutput& output : outputs) {
        const std::string subject = output.what + " " + (output.path == "-" ? "(standard output)" : output.path);
        if (output.path == "-") {
            if (onStandardOutput) {
                error = subject + ": " + onStandardOutput->what + " goes to standard output too; give one of them a file";
                return false;
            }
            onStandardOutput = &output;
            continue;
        }
        const std::string key = KeyOf(output.path).Text();
        if (inputKeys.count(key)) {
            error = subject + ": refusing to write over an input of this run";
            return false;
        }
        if (IsExistingAudioFile(output.path)) {
            error = subject + ": refusing to write over an existing audio file";
            return false;
        }
        const auto earlier = outputKeys.find(key);
        if (earlier != outputKeys.end()) {
            error = subject + ": " + outputs[earlier->second].what + " is written to the same file; give each its own";
            return false;
        }
        outputKeys.emplace(key, static_cast<size_t>(&output - outputs.data()));
    }
    return true;
}
