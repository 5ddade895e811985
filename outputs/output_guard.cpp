/*
 * Decides whether an output may be written where it is planned. Existing files are judged by their
 * first bytes, not by their extension. The check over a whole run collects the identities of the
 * inputs, then takes the outputs in order and stops at the first conflict, so the error names one
 * output only.
 */
#include "outputs/output_guard.h"

#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "platform/platform.h"

namespace {

bool Begins(const unsigned char* bytes, size_t size, const char* magic, size_t at = 0) {
    const size_t n = std::strlen(magic);
    // The size is tested first, so memcmp never reads past the bytes that were given.
    return size >= at + n && std::memcmp(bytes + at, magic, n) == 0;
}

// An MPEG audio frame header (MP1/2/3) or an ADTS header (AAC); the
// reserved field values rule out text such as UTF-16 with its byte-order mark.
bool StartsLikeMpegFrame(const unsigned char* b, size_t size) {
    // Eleven set bits open a frame: all of the first byte and the top three of the second.
    if (size < 3 || b[0] != 0xFF || (b[1] & 0xE0) != 0xE0) return false;
    const int version = (b[1] >> 3) & 3;
    const int layer = (b[1] >> 1) & 3;
    if (layer == 0) return (b[1] & 0xF0) == 0xF0 && ((b[2] >> 2) & 0x0F) < 13;  // ADTS: a sampling index in use
    // Version 1, bitrate index 15 and sampling index 3 are not valid in a header. The bytes FF FB
    // 90 give version 3, layer 1, bitrate index 9 and sampling index 0, so they pass.
    return version != 1 && (b[2] >> 4) != 15 && ((b[2] >> 2) & 3) != 3;
}

}  // namespace

bool StartsLikeAudio(const unsigned char* b, size_t size) {
    static const char* const kMagics[] = {"RIFF", "RIFX", "RF64", "BW64", "riff", "FORM", "fLaC", "OggS", "ID3",
                                          "caff", ".snd", "wvpk", "MAC ", "#!AMR", "DSD ", "FRM8", "TTA1", "MPCK",
                                          "\x1a\x45\xdf\xa3", "\x30\x26\xb2\x75\x8e\x66\xcf\x11"};
    for (const char* magic : kMagics)
        if (Begins(b, size, magic)) return true;
    // The box type follows a four-byte box size, so it is looked for at offset 4.
    if (Begins(b, size, "ftyp", 4)) return true;                  // MP4, M4A, MOV, 3GP
    return StartsLikeMpegFrame(b, size);
}

bool IsExistingAudioFile(const std::string& path) {
    // Tested before fopen, as opening a named pipe for reading can block until a writer appears.
    if (!IsRegularFile(path)) return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    unsigned char head[16];
    const size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    // A short file passes only the bytes it has; an empty one matches nothing and is not audio.
    return StartsLikeAudio(head, got);
}

bool CheckPlannedOutputs(const std::vector<std::string>& inputs, const std::vector<PlannedOutput>& outputs,
                         std::string& error) {
    // Keyed lookups: a run over a large folder plans thousands of outputs.
    std::unordered_set<std::string> inputKeys;
    for (const std::string& input : inputs)
        if (input != "-") inputKeys.insert(FileIdentity(input));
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
        // Compared by identity, so two spellings of one path still collide. The input test comes
        // before the audio test, so an output that lands on an input gets the more exact message.
        const std::string key = FileIdentity(output.path);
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
        // The reference points into the vector's contiguous storage, so the address difference is
        // the output's index. A later output with the same key uses it to name this one.
        outputKeys.emplace(key, static_cast<size_t>(&output - outputs.data()));
    }
    return true;
}
