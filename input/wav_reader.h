// Streaming reader of RIFF/WAVE, RF64 and big-endian RIFX files: parses the
// header up to the data, then hands out the data chunk in pieces of any size,
// holding no more than a few bytes of its own however long the file is.
// RIFX's 16-bit samples are handed out swapped, little-endian like the rest.
// Integer PCM whose header contradicts itself (a frame size that is not its
// channels' samples in whole bytes) is refused rather than read as noise.
//
// Chunks may stand in any order; unknown chunks and the pad bytes of odd-sized
// chunks are skipped. A format chunk after the data needs a seekable source.
// A data size of 0xFFFFFFFF, or one beyond the end of the file, or 0 with
// bytes after the data header (a recorder that stopped before it wrote the
// size), reads to the end of the input and sets a warning.
#ifndef HARKWAVE_INPUT_WAV_READER_H
#define HARKWAVE_INPUT_WAV_READER_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "input/byte_source.h"

constexpr uint16_t kWaveFormatPcm = 0x0001;
constexpr uint16_t kWaveFormatIeeeFloat = 0x0003;
constexpr uint16_t kWaveFormatExtensible = 0xFFFE;

struct WavFormat {
    uint16_t formatTag = 0;      // as written: PCM, float, extensible, ...
    uint16_t encoding = 0;       // the tag, or for extensible the subformat's tag (0 if not a standard one)
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t blockAlign = 0;     // bytes per input frame
    uint16_t bitsPerSample = 0;  // container bits per sample
    uint16_t validBits = 0;      // extensible only; otherwise bitsPerSample
};

enum class WavStatus {
    kOk,
    kNotWav,              // no RIFF/RF64 ... WAVE signature
    kTruncatedHeader,     // the input ends inside the header or a chunk before the data
    kBadFormatChunk,      // format chunk too short or inconsistent
    kBadDs64,             // RF64 without a usable ds64 chunk
    kNoFormatChunk,       // data found, but no format chunk anywhere
    kNoDataChunk,         // the chunks end without a data chunk
    kFormatAfterData,     // format chunk after the data on a source that cannot seek back
    kOpenDataBeforeFormat,  // a data chunk of unset size (0xFFFFFFFF) before any format chunk
    kInconsistentFormat,  // integer PCM whose bits and block alignment disagree; see FormatProblem()
    kReadError,           // the source failed
};

// One line of text for a status, e.g. "no data chunk".
const char* DescribeWavStatus(WavStatus status);

class WavReader {
public:
    explicit WavReader(ByteSource& source) : source_(source) {}

    // Reads chunks until the start of the data. Call once, before ReadData.
    WavStatus ReadHeader();

    const WavFormat& Format() const { return format_; }
    bool IsRf64() const { return rf64_; }
    // RIFX: the header's numbers and the samples are big-endian.
    bool IsBigEndian() const { return bigEndian_; }
    // After kInconsistentFormat: what disagrees, e.g. "16-bit PCM, 2 channels
    // takes 4 bytes per frame, but its header says 6".
    const std::string& FormatProblem() const { return problem_; }
    // Data bytes the header announces; unknown when the data reads to the end.
    bool DataSizeKnown() const { return !openEnded_; }
    uint64_t DeclaredDataSize() const { return dataSize_; }

    // Copies up to n of the next data bytes; returns 0 at the end of the data.
    size_t ReadData(void* buffer, size_t n);
    // Data bytes handed out so far.
    uint64_t DataBytesRead() const { return dataRead_ - (haveCarry_ ? 1 : 0); }
    // Offset in the source of the next data byte ReadData gives.
    uint64_t DataPosition() const { return havePeeked_ ? position_ - 1 : position_; }

    // Not empty when the header announces no usable data size (0xFFFFFFFF, or
    // more than the file holds): the data then reads to the end of the input.
    const std::string& HeaderWarning() const { return warning_; }
    // True when the input ended before the data size the header announced.
    bool DataEndedEarly() const { return dataEndedEarly_; }
    // True when reading stopped on an error of the source, not at the end.
    bool ReadFailed() const { return source_.Failed(); }

private:
    bool ReadExact(void* buffer, size_t n);
    bool Skip(uint64_t n);
    WavStatus ReadFormatChunk(uint64_t size);
    bool CheckPcmLayout(const WavFormat& format);
    size_t ReadStoredData(void* buffer, size_t n);
    size_t ReadSwapped(unsigned char* out, size_t n);
    WavStatus ReadDs64Chunk(uint64_t size);
    void SetDataRange(uint64_t declaredSize);

    ByteSource& source_;
    uint64_t position_ = 0;  // offset of the next byte the source gives
    WavFormat format_;
    bool haveFormat_ = false;
    bool rf64_ = false;
    bool bigEndian_ = false;
    bool haveCarry_ = false;  // RIFX: the second byte of a swapped sample, not yet handed out
    unsigned char carry_ = 0;
    std::string problem_;
    uint64_t ds64DataSize_ = 0;
    bool openEnded_ = false;
    uint64_t dataSize_ = 0;
    uint64_t dataRead_ = 0;
    bool dataEndedEarly_ = false;
    bool havePeeked_ = false;  // one data byte read ahead from a source that cannot seek
    unsigned char peeked_ = 0;
    std::string warning_;
};

#endif
