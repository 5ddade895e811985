// Builds WAV files byte by byte for the tests: chunks with any size field,
// pad bytes, plain and extensible format chunks.
#ifndef HARKWAVE_TESTS_INPUT_WAV_BUILDER_H
#define HARKWAVE_TESTS_INPUT_WAV_BUILDER_H

#include <algorithm>
#include <cstdint>
#include <vector>

using Bytes = std::vector<unsigned char>;

inline void Put16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
inline void Put64(Bytes& b, uint64_t v) {
    Put32(b, static_cast<uint32_t>(v));
    Put32(b, static_cast<uint32_t>(v >> 32));
}
inline void PutId(Bytes& b, const char* id) { b.insert(b.end(), id, id + 4); }

// A chunk and its pad byte; sizeField, when not negative, is written instead
// of the body's size.
inline void PutChunk(Bytes& b, const char* id, const Bytes& body, int64_t sizeField = -1) {
    PutId(b, id);
    Put32(b, sizeField >= 0 ? static_cast<uint32_t>(sizeField) : static_cast<uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() % 2 != 0) b.push_back(0);
}

inline Bytes FormatBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    Bytes f;
    uint16_t align = static_cast<uint16_t>(channels * ((bits + 7) / 8));
    Put16(f, tag);
    Put16(f, channels);
    Put32(f, rate);
    Put32(f, rate * align);
    Put16(f, align);
    Put16(f, bits);
    return f;
}

// WAVE_FORMAT_EXTENSIBLE with the standard subformat GUID of subTag.
inline Bytes ExtensibleBody(uint16_t channels, uint32_t rate, uint16_t bits, uint16_t subTag) {
    Bytes f = FormatBody(0xFFFE, channels, rate, bits);
    Put16(f, 22);
    Put16(f, bits);
    Put32(f, channels == 1 ? 0x4 : 0x3);
    Put32(f, subTag);
    const unsigned char tail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    f.insert(f.end(), tail, tail + 12);
    return f;
}

inline Bytes Riff(const char* riffId, const Bytes& chunks) {
    Bytes b;
    PutId(b, riffId);
    Put32(b, static_cast<uint32_t>(chunks.size() + 4));
    PutId(b, "WAVE");
    b.insert(b.end(), chunks.begin(), chunks.end());
    return b;
}

inline Bytes PlainWav(const Bytes& fmt, const Bytes& data, int64_t dataSizeField = -1) {
    Bytes chunks;
    PutChunk(chunks, "fmt ", fmt);
    PutChunk(chunks, "data", data, dataSizeField);
    return Riff("RIFF", chunks);
}

// RF64: ds64 first with the real data size, the data chunk's size 0xFFFFFFFF.
inline Bytes Rf64Wav(const Bytes& fmt, const Bytes& data, uint64_t ds64DataSize) {
    Bytes chunks;
    Bytes ds64;
    Put64(ds64, data.size() + 100);
    Put64(ds64, ds64DataSize);
    Put64(ds64, 0);
    Put32(ds64, 0);
    PutChunk(chunks, "ds64", ds64);
    PutChunk(chunks, "fmt ", fmt);
    PutChunk(chunks, "data", data, 0xFFFFFFFF);
    Bytes file = Riff("RF64", chunks);
    file[4] = file[5] = file[6] = file[7] = 0xFF;
    return file;
}

// Big-endian numbers, as RIFX and AIFF write them.
inline void PutBe16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<unsigned char>(v >> 8));
    b.push_back(static_cast<unsigned char>(v));
}
inline void PutBe32(Bytes& b, uint32_t v) {
    PutBe16(b, v >> 16);
    PutBe16(b, v & 0xFFFF);
}

// A big-endian RIFX file of integer PCM: every header number big-endian,
// and `samples` (little-endian, as the engine takes them) swapped per sample.
inline Bytes RifxWav(uint16_t channels, uint32_t rate, uint16_t bits, const Bytes& samples) {
    const uint16_t width = static_cast<uint16_t>((bits + 7) / 8);
    Bytes data = samples;
    for (size_t i = 0; i + width <= data.size(); i += width) std::reverse(data.begin() + i, data.begin() + i + width);
    Bytes b;
    PutId(b, "RIFX");
    PutBe32(b, static_cast<uint32_t>(4 + 8 + 16 + 8 + data.size() + data.size() % 2));
    PutId(b, "WAVE");
    PutId(b, "fmt ");
    PutBe32(b, 16);
    PutBe16(b, 1);
    PutBe16(b, channels);
    PutBe32(b, rate);
    PutBe32(b, rate * channels * width);
    PutBe16(b, static_cast<uint16_t>(channels * width));
    PutBe16(b, bits);
    PutId(b, "data");
    PutBe32(b, static_cast<uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    if (data.size() % 2 != 0) b.push_back(0);
    return b;
}

#endif
