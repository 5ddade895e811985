/*
 * Decides from a length whether a page may carry its audio, and encodes bytes as base64 text,
 * three at a time into four digits.
 */
#include "outputs/embedded_audio.h"

#include <cmath>
#include <cstdio>

std::string EmbeddingRefusal(double expectedSeconds) {
    // Written as a negation so that NaN also gives no refusal; exactly 1800 s is still allowed.
    if (!(expectedSeconds > kMaxEmbeddedAudioSeconds)) return std::string();
    // Rounded up, so 1800.2 s reads 0:30:01 and not as the limit itself.
    const long long whole = static_cast<long long>(std::ceil(expectedSeconds));
    char text[120];
    std::snprintf(text, sizeof text, "the recording is %lld:%02lld:%02lld long, and a page carries at most %d minutes",
                  whole / 3600, whole / 60 % 60, whole % 60, static_cast<int>(kMaxEmbeddedAudioSeconds / 60));
    return text;
}

std::string Base64(const std::string& bytes) {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
                           static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        for (int shift : {18, 12, 6, 0}) out += kDigits[v >> shift & 63];
    }
    // One or two bytes remain, padded to four characters: the single byte 0x41 gives "QQ==", and
    // two bytes give three digits and one '='.
    if (i < bytes.size()) {
        uint32_t v = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        out += kDigits[v >> 18 & 63];
        out += kDigits[v >> 12 & 63];
        out += i + 1 < bytes.size() ? kDigits[v >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}
