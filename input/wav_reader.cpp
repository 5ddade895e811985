/*
 * Walks the chunks of a RIFF-family header and then serves the bytes of the data chunk. ReadHeader
 * passes ds64 and fmt chunks to their own parsers and finishes in SetDataRange, which settles
 * whether reading stops at a declared size or at the end of the input. ReadData then draws on
 * ReadStoredData, by way of ReadSwapped for big-endian 16-bit samples. Skips and seeks are
 * absolute offsets worked out from position_, so header reads must keep it in step with the
 * source. ReadHeader has to run first, since it sets the byte order, format and size that ReadData
 * relies on.
 */
#include "input/wav_reader.h"

#include <cstring>
#include <utility>

namespace {

uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const unsigned char* p) {
    // Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more shifted by
    // 24 would run into the sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t Le64(const unsigned char* p) {
    return static_cast<uint64_t>(Le32(p)) | (static_cast<uint64_t>(Le32(p + 4)) << 32);
}
uint16_t Be16(const unsigned char* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t Be32(const unsigned char* p) { return (static_cast<uint32_t>(Be16(p)) << 16) | Be16(p + 2); }

// A RIFX file writes every number of its header big-endian.
uint16_t Get16(const unsigned char* p, bool bigEndian) { return bigEndian ? Be16(p) : Le16(p); }
uint32_t Get32(const unsigned char* p, bool bigEndian) { return bigEndian ? Be32(p) : Le32(p); }

// Bytes of one input frame of integer PCM, from its container width.
uint32_t PcmFrameBytes(const WavFormat& f) { return static_cast<uint32_t>(f.channels) * ((f.bitsPerSample + 7u) / 8u); }
bool IsId(const unsigned char* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

// Bytes 4..15 of every standard subformat GUID: {XXXXXXXX-0000-0010-8000-00AA00389B71}.
const unsigned char kSubformatTail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                          0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

constexpr uint32_t kOpenSize = 0xFFFFFFFFu;
constexpr size_t kExtensibleFormatBytes = 40;

}  // namespace

const char* DescribeWavStatus(WavStatus status) {
    switch (status) {
        case WavStatus::kOk: return "a WAV file";
        case WavStatus::kNotWav: return "not a WAV file (no RIFF/WAVE header)";
        case WavStatus::kTruncatedHeader: return "a WAV file whose header is truncated";
        case WavStatus::kBadFormatChunk: return "a WAV file with a damaged format chunk";
        case WavStatus::kBadDs64: return "an RF64 file without a valid ds64 chunk";
        case WavStatus::kNoFormatChunk: return "a WAV file without a format chunk";
        case WavStatus::kNoDataChunk: return "a WAV file without a data chunk";
        case WavStatus::kFormatAfterData:
            return "a WAV file whose format chunk follows the data, which cannot be read from a pipe";
        case WavStatus::kOpenDataBeforeFormat:
            return "a WAV file whose data chunk, of unset size (0xFFFFFFFF), comes before the format chunk, "
                   "so the format cannot be found";
        case WavStatus::kInconsistentFormat: return "a WAV file whose format chunk contradicts itself";
        case WavStatus::kReadError: return "a file that could not be read";
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new status lacks its text.
    return "an unreadable file";
}

bool WavReader::ReadExact(void* buffer, size_t n) {
    size_t got = source_.Read(buffer, n);
    // Counted even when the read falls short, because those bytes have left the source.
    position_ += got;
    return got == n;
}

bool WavReader::Skip(uint64_t n) {
    if (n == 0) return true;
    if (source_.CanSeek()) {
        uint64_t size = 0;
        // n is compared with the bytes left, not added to position_ first, because a huge chunk
        // size could wrap the sum. The check comes before the seek, so a chunk that runs past the
        // end fails here.
        if (!source_.Size(&size) || n > size - position_ || !source_.Seek(position_ + n)) return false;
        position_ += n;
        return true;
    }
    // Without seeking, the bytes are read and dropped: skipping 10000 takes reads of 4096, 4096
    // and 1808. ReadExact moves position_ along.
    unsigned char scratch[4096];
    while (n > 0) {
        size_t want = n < sizeof scratch ? static_cast<size_t>(n) : sizeof scratch;
        if (!ReadExact(scratch, want)) return false;
        n -= want;
    }
    return true;
}

WavStatus WavReader::ReadFormatChunk(uint64_t size) {
    if (size < 16) return WavStatus::kBadFormatChunk;
    unsigned char fmt[kExtensibleFormatBytes] = {};
    // Reads what the chunk has, up to the 40 bytes of the extensible form. A plain 16-byte chunk
    // leaves the rest of fmt zero.
    size_t take = size < kExtensibleFormatBytes ? static_cast<size_t>(size) : kExtensibleFormatBytes;
    if (!ReadExact(fmt, take)) return WavStatus::kTruncatedHeader;
    WavFormat f;
    f.formatTag = Get16(fmt, bigEndian_);
    f.encoding = f.formatTag;
    f.channels = Get16(fmt + 2, bigEndian_);
    f.sampleRate = Get32(fmt + 4, bigEndian_);
    f.blockAlign = Get16(fmt + 12, bigEndian_);
    f.bitsPerSample = Get16(fmt + 14, bigEndian_);
    f.validBits = f.bitsPerSample;
    if (f.formatTag == kWaveFormatExtensible) {
        // cbSize (at 16) must cover validBits, channelMask and the subformat GUID.
        if (take < kExtensibleFormatBytes || Get16(fmt + 16, bigEndian_) < 22) return WavStatus::kBadFormatChunk;
        f.validBits = Get16(fmt + 18, bigEndian_);
        uint32_t subTag = Get32(fmt + 24, bigEndian_);
        // The subformat counts as standard only if its first four bytes fit a 16-bit tag and the
        // other twelve match the common tail. Otherwise encoding becomes 0, which also keeps it
        // out of the PCM check below.
        bool standard = subTag <= 0xFFFF && std::memcmp(fmt + 28, kSubformatTail, sizeof kSubformatTail) == 0;
        f.encoding = standard ? static_cast<uint16_t>(subTag) : 0;
    }
    if (f.channels == 0 || f.sampleRate == 0 || f.blockAlign == 0) return WavStatus::kBadFormatChunk;
    // Only integer PCM has its layout checked; other encodings pass once channels, rate and block
    // alignment are not zero.
    if (f.encoding == kWaveFormatPcm && !CheckPcmLayout(f)) return WavStatus::kInconsistentFormat;
    // Steps over what was not read plus the pad byte of an odd size, so the next read starts on a
    // chunk header. A size of 41 leaves 1 byte and 1 pad byte, so 2 are skipped.
    if (!Skip(size - take + (size & 1))) return WavStatus::kTruncatedHeader;
    // Stored only after the whole chunk has been passed, so a refused chunk leaves format_ and
    // haveFormat_ untouched.
    format_ = f;
    haveFormat_ = true;
    return WavStatus::kOk;
}

// Integer PCM has one layout per width: a frame of every channel's sample in
// whole bytes. A header that says otherwise cannot be read as it says.
bool WavReader::CheckPcmLayout(const WavFormat& f) {
    const std::string stated = std::to_string(f.bitsPerSample) + "-bit PCM, " + std::to_string(f.channels) +
                               (f.channels == 1 ? " channel" : " channels");
    if (f.bitsPerSample == 0 || f.bitsPerSample > 64) {
        problem_ = "a PCM format tag with " + std::to_string(f.bitsPerSample) + " bits per sample";
        return false;
    }
    // Valid bits can differ from the container only in the extensible form; 20 valid bits in 24
    // pass, 24 in 20 do not.
    if (f.validBits == 0 || f.validBits > f.bitsPerSample) {
        problem_ = stated + " with " + std::to_string(f.validBits) + " valid bits per sample";
        return false;
    }
    // Widths round up to whole bytes: 12-bit stereo needs 2 * 2 = 4 bytes per frame, so a block
    // alignment of 3 is refused.
    if (f.blockAlign != PcmFrameBytes(f)) {
        problem_ = stated + " takes " + std::to_string(PcmFrameBytes(f)) + " bytes per frame, but its header says " +
                   std::to_string(f.blockAlign);
        return false;
    }
    return true;
}

WavStatus WavReader::ReadDs64Chunk(uint64_t size) {
    // riffSize (8), dataSize (8), sampleCount (8), table length (4), table.
    if (size < 28) return WavStatus::kBadDs64;
    unsigned char ds64[28];
    if (!ReadExact(ds64, sizeof ds64)) return WavStatus::kTruncatedHeader;
    // Kept for the data chunk, which uses it when its own 32-bit size is 0xFFFFFFFF.
    ds64DataSize_ = Le64(ds64 + 8);
    if (!Skip(size - sizeof ds64 + (size & 1))) return WavStatus::kTruncatedHeader;
    return WavStatus::kOk;
}

// Called with the source at the first data byte. The tests run in order: an unset size, a zero
// size with bytes behind it, a size beyond the file, and last a size taken as declared.
void WavReader::SetDataRange(uint64_t declaredSize) {
    uint64_t fileSize = 0;
    // In RF64 the size may have come from ds64, where 0xFFFFFFFF is an ordinary length of one byte
    // under 4 GiB.
    if (declaredSize == kOpenSize && !rf64_) {
        openEnded_ = true;
        warning_ = "the data size is not set (0xFFFFFFFF); reading to the end of the input";
    } else if (declaredSize == 0 && source_.Size(&fileSize) && fileSize > position_) {
        openEnded_ = true;
        warning_ = "the data size is 0 but " + std::to_string(fileSize - position_) +
                   " bytes follow the data header; reading to the end of the file";
    } else if (declaredSize == 0 && !source_.CanSeek() && source_.Read(&peeked_, 1) == 1) {
        havePeeked_ = true;
        openEnded_ = true;
        warning_ = "the data size is 0 but data follows the data header; reading to the end of the input";
    } else if (source_.Size(&fileSize) && declaredSize > fileSize - position_) {
        openEnded_ = true;
        warning_ = "the data chunk announces " + std::to_string(declaredSize) + " bytes but the file holds " +
                   std::to_string(fileSize - position_) + "; reading to the end of the file";
    } else {
        // Also the case when the source cannot tell its size; a shortfall then shows up in
        // ReadStoredData as dataEndedEarly_.
        dataSize_ = declaredSize;
    }
}

WavStatus WavReader::ReadHeader() {
    unsigned char riff[12];
    size_t got = source_.Read(riff, sizeof riff);
    position_ += got;
    if (source_.Failed()) return WavStatus::kReadError;
    // The length is tested before each comparison, since bytes that were not read are
    // uninitialised. An input of 3 bytes is therefore not a WAV file, while one that stops after
    // "RIFF" has a truncated header.
    bigEndian_ = got >= 4 && IsId(riff, "RIFX");
    bool riffId = got >= 4 && (IsId(riff, "RIFF") || bigEndian_);
    rf64_ = got >= 4 && (IsId(riff, "RF64") || IsId(riff, "BW64"));
    if (!riffId && !rf64_) return WavStatus::kNotWav;
    if (got < sizeof riff) return WavStatus::kTruncatedHeader;
    if (!IsId(riff + 8, "WAVE")) return WavStatus::kNotWav;

    bool firstChunk = true;
    bool dataPending = false;  // a data chunk was passed before the format chunk
    uint64_t pendingOffset = 0;
    uint64_t pendingSize = 0;
    for (;;) {
        unsigned char header[8];
        got = source_.Read(header, sizeof header);
        position_ += got;
        if (source_.Failed()) return WavStatus::kReadError;
        // The input ended exactly between two chunks, so the status depends on what has been seen
        // so far.
        if (got == 0) {
            if (dataPending) return WavStatus::kNoFormatChunk;
            return firstChunk ? WavStatus::kTruncatedHeader : WavStatus::kNoDataChunk;
        }
        if (got < sizeof header) return WavStatus::kTruncatedHeader;
        uint32_t size32 = Get32(header + 4, bigEndian_);
        uint64_t size = size32;
        // ds64 must be the first chunk, so that the 64-bit size is known before any data chunk
        // needs it.
        if (rf64_ && firstChunk && !IsId(header, "ds64")) return WavStatus::kBadDs64;
        firstChunk = false;

        if (rf64_ && IsId(header, "ds64")) {
            WavStatus s = ReadDs64Chunk(size);
            if (s != WavStatus::kOk) return s;
        } else if (IsId(header, "fmt ") && !haveFormat_) {
            WavStatus s = ReadFormatChunk(size);
            if (s != WavStatus::kOk) return s;
            if (dataPending) {
                // The data came earlier: go back to its first byte and set position_ to match
                // before SetDataRange measures what is left.
                if (!source_.Seek(pendingOffset)) return WavStatus::kReadError;
                position_ = pendingOffset;
                SetDataRange(pendingSize);
                return WavStatus::kOk;
            }
        } else if (IsId(header, "data") && !dataPending) {
            uint64_t declared = (rf64_ && size32 == kOpenSize) ? ds64DataSize_ : size;
            if (haveFormat_) {
                SetDataRange(declared);
                return WavStatus::kOk;
            }
            if (!source_.CanSeek()) return WavStatus::kFormatAfterData;
            // Passed over now, read once the format is known.
            dataPending = true;
            pendingOffset = position_;
            pendingSize = declared;
            if (declared == kOpenSize && !rf64_) return WavStatus::kOpenDataBeforeFormat;
            // The largest 64-bit value is odd, so adding its pad byte would wrap to 0 and skip
            // nothing. A skip that fails means no format chunk can follow.
            if (declared == UINT64_MAX || !Skip(declared + (declared & 1))) return WavStatus::kNoFormatChunk;
        } else {
            if (!Skip(size + (size & 1))) {
                return source_.Failed() ? WavStatus::kReadError
                                        : (haveFormat_ ? WavStatus::kNoDataChunk : WavStatus::kTruncatedHeader);
            }
        }
    }
}

size_t WavReader::ReadData(void* buffer, size_t n) {
    if (!bigEndian_ || format_.bitsPerSample != 16) return ReadStoredData(buffer, n);
    return ReadSwapped(static_cast<unsigned char*>(buffer), n);
}

// Big-endian 16-bit samples, swapped whole; the second byte of a sample split
// between two calls waits for the next. A byte cut off at the end of the data
// is handed out as it is, as the stored form hands out any partial sample, so
// that both forms give the same number of bytes.
size_t WavReader::ReadSwapped(unsigned char* out, size_t n) {
    size_t done = 0;
    // The byte left from the last call goes first. With n of 0 it stays put, as out has no room
    // for it.
    if (haveCarry_ && n > 0) {
        out[done++] = carry_;
        haveCarry_ = false;
    }
    while (done < n) {
        // Rounded down to whole samples. It is 0 only when a single byte of room is left, and then
        // a full sample is read aside and split. For bytes 12 34 56 78 and n of 3, the caller gets
        // 34 12 78 and carry_ keeps 56.
        const size_t want = (n - done) & ~static_cast<size_t>(1);
        if (want == 0) {
            unsigned char sample[2];
            const size_t got = ReadStoredData(sample, 2);
            if (got == 2) {
                out[done++] = sample[1];
                carry_ = sample[0];
                haveCarry_ = true;
            } else if (got == 1) {
                out[done++] = sample[0];
            }
            break;
        }
        const size_t got = ReadStoredData(out + done, want);
        const size_t whole = got & ~static_cast<size_t>(1);
        for (size_t i = 0; i < whole; i += 2) std::swap(out[done + i], out[done + i + 1]);
        done += got;
        // A short read is taken as the end of the data.
        if (got < want) break;
    }
    return done;
}

size_t WavReader::ReadStoredData(void* buffer, size_t n) {
    if (!openEnded_) {
        uint64_t left = dataSize_ - dataRead_;
        // Keeps the read from running into chunks after the data. The narrowing cast is exact
        // because left is smaller than n here.
        if (n > left) n = static_cast<size_t>(left);
    }
    // Must come before the peeked byte is stored, since a request for 0 bytes offers no room for
    // it.
    if (n == 0) return 0;
    size_t got = 0;
    if (havePeeked_) {
        *static_cast<unsigned char*>(buffer) = peeked_;
        havePeeked_ = false;
        got = 1 + source_.Read(static_cast<unsigned char*>(buffer) + 1, n - 1);
        position_ += got;
        dataRead_ += got;
        return got;
    }
    got = source_.Read(buffer, n);
    position_ += got;
    dataRead_ += got;
    // Short of a declared size means the input was cut off; with an open end it is the normal
    // finish.
    if (got < n && !openEnded_) dataEndedEarly_ = true;
    return got;
}
