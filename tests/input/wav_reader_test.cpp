// The WAV reader on buffers built byte by byte: every accepted layout gives the
// format and exactly the data bytes; every damaged one a status, never a read
// past the buffer (the sanitizer build and the fuzzer watch that).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "input/byte_source.h"
#include "tests/input/wav_builder.h"
#include "input/wav_reader.h"

namespace {

// Each byte is 7 more than the one before, modulo 256: 3, 10, 17 and so on. As 7 is odd, the
// pattern repeats only after 256 bytes, so a lost, doubled or shifted byte shows up in a
// comparison.
Bytes Ramp(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(i * 7 + 3);
    return b;
}

// Reads the whole data in pieces of `piece` bytes.
Bytes ReadAll(WavReader& reader, size_t piece) {
    // Ends at the first call that returns 0, which means no data is left. The piece must be at
    // least 1 so that there is room for a byte, and only the n bytes a call reports are copied,
    // since a piece may come back shorter than asked.
    Bytes out;
    Bytes buffer(piece);
    for (size_t n; (n = reader.ReadData(buffer.data(), piece)) > 0;) out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    return out;
}

// 16-bit PCM in 2 channels, so a frame is 2 * 2 = 4 bytes. Later tests change copies of this body
// by offset; its fields are little-endian, with the channels at 2, the block alignment at 12 and
// the bits per sample at 14.
const Bytes kFmt = FormatBody(1, 2, 44100, 16);
const Bytes kData = Ramp(1001);  // odd: a pad byte follows, and it is no data

struct Accepted {
    const char* name;
    Bytes file;
    // The reader must return to data it has already passed, so the pipe run is left out.
    bool seekableOnly;
    // The declared data size is unusable: a header warning must be set, and the data may run on
    // past kData.
    bool warns;
};

std::vector<Accepted> AcceptedCases() {
    std::vector<Accepted> cases;
    cases.push_back({"plain", PlainWav(kFmt, kData), false, false});
    cases.push_back({"extensible", PlainWav(ExtensibleBody(2, 44100, 16, 1), kData), false, false});
    {
        Bytes chunks;
        // The lengths 5 and 3 are odd, so each chunk is followed by a pad byte that its size does
        // not count. A reader that skipped only the declared size would look for the next chunk
        // header one byte too early.
        PutChunk(chunks, "JUNK", Ramp(5));
        PutChunk(chunks, "fmt ", kFmt);
        PutChunk(chunks, "LIST", Ramp(3));
        PutChunk(chunks, "data", kData);
        PutChunk(chunks, "id3 ", Ramp(9));
        cases.push_back({"unknown odd chunks around", Riff("RIFF", chunks), false, false});
    }
    {
        Bytes chunks;
        // The reader has to pass over the data to find the format and then go back.
        // DamagedFilesGiveAStatus has the same order on a pipe, where it ends in kFormatAfterData.
        PutChunk(chunks, "data", kData);
        PutChunk(chunks, "LIST", Ramp(3));
        PutChunk(chunks, "fmt ", kFmt);
        cases.push_back({"data before fmt", Riff("RIFF", chunks), true, false});
    }
    {
        Bytes fmt = kFmt;  // an 18-byte format chunk with cbSize 0, and a second fmt ignored
        Put16(fmt, 0);
        Bytes chunks;
        PutChunk(chunks, "fmt ", fmt);
        // Differs from the first fmt chunk in channels, rate and bits, so if the last one won, the
        // checks for 2 channels and 44100 Hz would fail.
        PutChunk(chunks, "fmt ", FormatBody(1, 1, 8000, 8));
        PutChunk(chunks, "data", kData);
        cases.push_back({"long fmt, then another", Riff("RIFF", chunks), false, false});
    }
    cases.push_back({"rf64", Rf64Wav(kFmt, kData, kData.size()), false, false});
    // In plain RIFF there is no ds64 chunk to replace 0xFFFFFFFF, so the data is taken to run to
    // the end of the file.
    cases.push_back({"open size", PlainWav(kFmt, kData, 0xFFFFFFFF), false, true});
    // What a recorder that stopped before writing the sizes leaves.
    cases.push_back({"size 0 with data after", PlainWav(kFmt, kData, 0), false, true});
    cases.push_back({"rf64 size 0 with data after", Rf64Wav(kFmt, kData, 0), false, true});
    return cases;
}

TEST(WavReader, AcceptedLayoutsGiveFormatAndExactData) {
    for (const Accepted& c : AcceptedCases()) {
        for (bool seekable : {true, false}) {
            if (c.seekableOnly && !seekable) continue;
            // Pieces of 1 and 7 bytes end inside the 4-byte frames, and 4096 asks for more than
            // the 1001 bytes there are, so the reader itself has to stop at the end of the chunk.
            for (size_t piece : {size_t{1}, size_t{7}, size_t{4096}}) {
                SCOPED_TRACE(std::string(c.name) + (seekable ? " seekable" : " pipe") + " piece " + std::to_string(piece));
                // Declared before the source and the reader, so the bytes outlive both.
                Bytes file = c.file;
                MemoryByteSource source(file.data(), file.size(), seekable);
                WavReader reader(source);
                ASSERT_EQ(reader.ReadHeader(), WavStatus::kOk);
                EXPECT_EQ(reader.Format().encoding, kWaveFormatPcm);
                EXPECT_EQ(reader.Format().channels, 2);
                EXPECT_EQ(reader.Format().sampleRate, 44100u);
                EXPECT_EQ(reader.Format().bitsPerSample, 16);
                EXPECT_EQ(reader.Format().blockAlign, 4);
                Bytes data = ReadAll(reader, piece);
                if (c.warns) {
                    // Read to the end: the pad byte, and anything after, is data now.
                    EXPECT_FALSE(reader.HeaderWarning().empty());
                    // Checked before the cut, because resize would fill a short result up with
                    // zeros and hide how much is missing.
                    ASSERT_GE(data.size(), kData.size());
                    data.resize(kData.size());
                } else {
                    EXPECT_TRUE(reader.HeaderWarning().empty()) << reader.HeaderWarning();
                }
                EXPECT_EQ(data, kData);
                // Holds for the warned cases too: with an open or zero size there is no promised
                // length to fall short of.
                EXPECT_FALSE(reader.DataEndedEarly());
            }
        }
    }
}

TEST(WavReader, OversizedDataReadsToTheEndWithAWarning) {
    Bytes file = PlainWav(kFmt, kData, 5000000);
    MemoryByteSource source(file.data(), file.size());
    WavReader reader(source);
    ASSERT_EQ(reader.ReadHeader(), WavStatus::kOk);
    // The warning is set by ReadHeader, before any data is read, and quotes the size the header
    // declares.
    EXPECT_NE(reader.HeaderWarning().find("5000000"), std::string::npos);
    Bytes data = ReadAll(reader, 100);
    ASSERT_EQ(data.size(), kData.size() + 1);  // with the pad byte: the file's end
    EXPECT_TRUE(std::equal(kData.begin(), kData.end(), data.begin()));
}

// A size of 0 means an unfinished recording only when bytes follow it. Here the file ends with the
// data chunk's header, so the size is taken at its word, and a pipe has to reach the same answer
// as a seekable source.
TEST(WavReader, AnEmptyDataChunkAtTheEndIsEmptyWithoutAWarning) {
    for (bool seekable : {true, false}) {
        SCOPED_TRACE(seekable ? "seekable" : "pipe");
        Bytes file = PlainWav(kFmt, Bytes());
        MemoryByteSource source(file.data(), file.size(), seekable);
        WavReader reader(source);
        ASSERT_EQ(reader.ReadHeader(), WavStatus::kOk);
        EXPECT_TRUE(reader.HeaderWarning().empty()) << reader.HeaderWarning();
        EXPECT_EQ(ReadAll(reader, 16).size(), 0u);
        EXPECT_FALSE(reader.DataEndedEarly());
    }
}

TEST(WavReader, CutShortOnAPipeIsNoticed) {
    Bytes file = PlainWav(kFmt, kData);
    // The 1001 data bytes are followed by one pad byte, so cutting 201 removes the pad and 200
    // bytes of data; 801 remain.
    file.resize(file.size() - 201);
    MemoryByteSource source(file.data(), file.size(), false);
    WavReader reader(source);
    ASSERT_EQ(reader.ReadHeader(), WavStatus::kOk);
    // The length of a pipe is not known in advance, so the header raises no warning. The shortfall
    // shows only in DataEndedEarly, which has to be asked after the data has been read.
    EXPECT_TRUE(reader.HeaderWarning().empty());
    EXPECT_EQ(ReadAll(reader, 64).size(), kData.size() - 200);
    EXPECT_TRUE(reader.DataEndedEarly());
}

TEST(WavReader, Rf64DataSizeComesFromDs64) {
    // The data chunk's 0xFFFFFFFF is replaced by the ds64 size: 400 of 1001 bytes.
    Bytes file = Rf64Wav(kFmt, kData, 400);
    MemoryByteSource source(file.data(), file.size(), false);
    WavReader reader(source);
    ASSERT_EQ(reader.ReadHeader(), WavStatus::kOk);
    EXPECT_TRUE(reader.IsRf64());
    EXPECT_EQ(reader.DeclaredDataSize(), 400u);
    // A piece of 1000 is larger than the 400 bytes declared, so the reader has to limit the
    // request; the other 601 bytes in the file are not handed out.
    EXPECT_EQ(ReadAll(reader, 1000), Bytes(kData.begin(), kData.begin() + 400));
}

TEST(WavReader, ReportsOtherFormatsAsWritten) {
    // For the extensible bodies the expected encoding is the sub-format given as the last
    // argument, 1 for PCM and 3 for float, not the tag that marks the body as extensible.
    struct Case { Bytes fmt; uint16_t encoding; uint16_t bits; };
    const Case cases[] = {{FormatBody(3, 2, 48000, 32), kWaveFormatIeeeFloat, 32},
                          {ExtensibleBody(2, 96000, 24, 1), kWaveFormatPcm, 24},
                          {ExtensibleBody(1, 44100, 32, 3), kWaveFormatIeeeFloat, 32},
                          {FormatBody(1, 1, 44100, 8), kWaveFormatPcm, 8}};
    for (const Case& c : cases) {
        Bytes file = PlainWav(c.fmt, kData);
        MemoryByteSource source(file.data(), file.size());
        WavReader reader(source);
        ASSERT_EQ(reader.ReadHeader(), WavStatus::kOk);
        EXPECT_EQ(reader.Format().encoding, c.encoding);
        EXPECT_EQ(reader.Format().bitsPerSample, c.bits);
    }
    Bytes odd = ExtensibleBody(2, 44100, 16, 1);
    // The sub-format GUID starts at offset 24 and holds the encoding in its first two bytes. Those
    // still say 1 here, so only a comparison of the rest of the GUID can show that this is not
    // PCM.
    odd[28] = 0x01;  // not the standard GUID tail: an unknown encoding
    Bytes file = PlainWav(odd, kData);
    MemoryByteSource source(file.data(), file.size());
    WavReader reader(source);
    ASSERT_EQ(reader.ReadHeader(), WavStatus::kOk);
    // An unknown encoding is no header error: the status stays kOk, and the caller has to look for
    // 0.
    EXPECT_EQ(reader.Format().encoding, 0);
}

TEST(WavReader, DamagedFilesGiveAStatus) {
    // The cuts below follow this layout: RIFF header at 0, fmt header at 12, fmt body at 20, data
    // header at 36, data at 44. So 30 bytes leave 10 of the 16 format bytes, and 40 leave 4 of the
    // 8 bytes of the data chunk's header.
    const Bytes valid = PlainWav(kFmt, kData);
    struct Case { const char* name; Bytes file; bool seekable; WavStatus status; };
    std::vector<Case> cases;
    cases.push_back({"empty", Bytes(), true, WavStatus::kNotWav});
    // Exactly 12 bytes, the length of a RIFF header, so it is refused for its content and not for
    // being short.
    cases.push_back({"text", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}, true, WavStatus::kNotWav});
    // One byte short of the RIFF header, but it begins like one, so it counts as cut short and not
    // as some other kind of file.
    cases.push_back({"11 bytes", Bytes(valid.begin(), valid.begin() + 11), true, WavStatus::kTruncatedHeader});
    cases.push_back({"only the RIFF header", Bytes(valid.begin(), valid.begin() + 12), true, WavStatus::kTruncatedHeader});
    cases.push_back({"cut in the fmt chunk", Bytes(valid.begin(), valid.begin() + 30), true, WavStatus::kTruncatedHeader});
    cases.push_back({"cut in a chunk header", Bytes(valid.begin(), valid.begin() + 40), false, WavStatus::kTruncatedHeader});
    {
        Bytes b = valid;
        b[8] = 'A';
        cases.push_back({"not WAVE", b, true, WavStatus::kNotWav});
    }
    {
        Bytes chunks;
        // A format body needs 16 bytes; with 14 the bits per sample are missing.
        PutChunk(chunks, "fmt ", Bytes(14, 1));
        PutChunk(chunks, "data", kData);
        cases.push_back({"short fmt", Riff("RIFF", chunks), true, WavStatus::kBadFormatChunk});
    }
    {
        Bytes fmt = kFmt;
        fmt[2] = fmt[3] = 0;  // no channels
        cases.push_back({"zero channels", PlainWav(fmt, kData), true, WavStatus::kBadFormatChunk});
    }
    {
        Bytes ext = ExtensibleBody(2, 44100, 16, 1);
        // Ends just before the sub-format GUID, so the encoding is missing although the first 16
        // bytes are whole.
        ext.resize(24);
        cases.push_back({"short extensible", PlainWav(ext, kData), true, WavStatus::kBadFormatChunk});
    }
    {
        Bytes chunks;
        PutChunk(chunks, "fmt ", kFmt);
        PutChunk(chunks, "LIST", Ramp(4));
        cases.push_back({"no data", Riff("RIFF", chunks), true, WavStatus::kNoDataChunk});
    }
    {
        Bytes chunks;
        PutChunk(chunks, "fmt ", kFmt);
        // Declares 100000 bytes but holds 4, so skipping it leads past the end of the file. The
        // search for the data stops there with the same status on both kinds of source.
        PutChunk(chunks, "LIST", Ramp(4), 100000);
        cases.push_back({"chunk past the end", Riff("RIFF", chunks), true, WavStatus::kNoDataChunk});
        cases.push_back({"chunk past the end, pipe", Riff("RIFF", chunks), false, WavStatus::kNoDataChunk});
    }
    {
        Bytes chunks;
        PutChunk(chunks, "data", kData);
        PutChunk(chunks, "fmt ", kFmt);
        cases.push_back({"fmt after data on a pipe", Riff("RIFF", chunks), false, WavStatus::kFormatAfterData});
    }
    {
        Bytes chunks;
        PutChunk(chunks, "data", kData);
        PutChunk(chunks, "LIST", Ramp(3));
        cases.push_back({"data without fmt", Riff("RIFF", chunks), true, WavStatus::kNoFormatChunk});
    }
    {
        Bytes chunks;
        // An open size gives no place where the next chunk begins, so even a seekable source
        // cannot go on to the fmt chunk.
        PutChunk(chunks, "data", kData, 0xFFFFFFFF);
        PutChunk(chunks, "fmt ", kFmt);
        cases.push_back({"open data before fmt", Riff("RIFF", chunks), true, WavStatus::kOpenDataBeforeFormat});
    }
    {
        Bytes chunks;
        PutChunk(chunks, "fmt ", kFmt);
        PutChunk(chunks, "data", kData);
        cases.push_back({"rf64 without ds64", Riff("RF64", chunks), true, WavStatus::kBadDs64});
        Bytes shortDs64;
        // The fixed part of a ds64 body is 28 bytes, three 64-bit numbers and a 32-bit table
        // length; 20 bytes end inside the third number.
        PutChunk(shortDs64, "ds64", Ramp(20));
        cases.push_back({"rf64 with a short ds64", Riff("RF64", shortDs64), true, WavStatus::kBadDs64});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryByteSource source(c.file.data(), c.file.size(), c.seekable);
        WavReader reader(source);
        EXPECT_EQ(reader.ReadHeader(), c.status);
        EXPECT_FALSE(std::string(DescribeWavStatus(c.status)).empty());
    }
}

TEST(WavReader, ABigEndianRifxFileGivesItsSamplesSwapped) {
    // 1001 bytes: the byte of the last, cut-off sample is handed out as it is
    // stored, as the little-endian form hands out a partial sample, and the
    // count of bytes read is what was handed out.
    const Bytes file = RifxWav(2, 48000, 16, Ramp(1001));
    const Bytes& samples = kData;
    for (const bool seekable : {true, false}) {
        // Pieces of 1 and 3 bytes split the 2-byte samples between calls, so the swap must carry
        // over from one call to the next and not work on each buffer alone.
        for (const size_t piece : {size_t{1}, size_t{3}, size_t{4096}}) {
            SCOPED_TRACE(std::to_string(piece) + (seekable ? " bytes at a time, file" : " bytes at a time, pipe"));
            MemoryByteSource source(file.data(), file.size(), seekable);
            WavReader reader(source);
            ASSERT_EQ(reader.ReadHeader(), WavStatus::kOk);
            EXPECT_TRUE(reader.IsBigEndian());
            EXPECT_EQ(reader.Format().channels, 2);
            EXPECT_EQ(reader.Format().sampleRate, 48000u);
            EXPECT_EQ(reader.Format().blockAlign, 4);
            EXPECT_EQ(ReadAll(reader, piece), samples);
            EXPECT_EQ(reader.DataBytesRead(), samples.size());
            EXPECT_FALSE(reader.DataEndedEarly());
        }
    }
}

TEST(WavReader, PcmWhoseHeaderContradictsItselfIsRefused) {
    // The fields can be read one by one but disagree, which gives kInconsistentFormat and not
    // kBadFormatChunk. A PCM frame takes the channels times the bytes per sample: for 24 bits in 2
    // channels 2 * 3 = 6, against the 4 in the header.
    struct Case { const char* name; Bytes fmt; const char* problem; };
    std::vector<Case> cases;
    {
        Bytes fmt = kFmt;
        fmt[12] = 6;  // block alignment 6 for two 16-bit channels
        cases.push_back({"block alignment", fmt, "16-bit PCM, 2 channels takes 4 bytes per frame, but its header says 6"});
    }
    {
        Bytes fmt = kFmt;
        fmt[14] = 0;  // no bits per sample
        cases.push_back({"no bits", fmt, "a PCM format tag with 0 bits per sample"});
    }
    {
        Bytes fmt = kFmt;
        fmt[14] = 24;  // 24 bits in 2-byte samples
        cases.push_back({"bits wider than the frame", fmt, "24-bit PCM, 2 channels takes 6 bytes per frame, but its header says 4"});
    }
    {
        Bytes ext = ExtensibleBody(2, 44100, 16, 1);
        ext[18] = 20;  // 20 valid bits in a 16-bit container
        cases.push_back({"valid bits beyond the container", ext, "16-bit PCM, 2 channels with 20 valid bits per sample"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = PlainWav(c.fmt, kData);
        MemoryByteSource source(file.data(), file.size());
        WavReader reader(source);
        EXPECT_EQ(reader.ReadHeader(), WavStatus::kInconsistentFormat);
        EXPECT_EQ(reader.FormatProblem(), c.problem);
    }
    // Float has its own layouts, and 8-bit PCM one byte per sample: both stay readable.
    for (const Bytes& fmt : {FormatBody(3, 2, 48000, 32), FormatBody(1, 2, 8000, 8), FormatBody(1, 1, 44100, 12)}) {
        Bytes file = PlainWav(fmt, kData);
        MemoryByteSource source(file.data(), file.size());
        WavReader reader(source);
        EXPECT_EQ(reader.ReadHeader(), WavStatus::kOk);
    }
}

TEST(WavReader, HugeDs64SizesDoNotWrap) {
    // A ds64 data size near 2^64 before the fmt chunk: cannot be skipped, no wrap-around.
    Bytes chunks;
    Bytes ds64;
    Put64(ds64, 0);
    // The largest 64-bit value is also odd: adding a pad byte gives 0, and adding it to a position
    // p gives p - 1. Either sum would put the next chunk at a place inside the file.
    Put64(ds64, UINT64_MAX);
    Put64(ds64, 0);
    Put32(ds64, 0);
    PutChunk(chunks, "ds64", ds64);
    PutChunk(chunks, "data", kData, 0xFFFFFFFF);
    PutChunk(chunks, "fmt ", kFmt);
    Bytes file = Riff("RF64", chunks);
    MemoryByteSource source(file.data(), file.size());
    WavReader reader(source);
    // Not kOpenDataBeforeFormat: ds64 does supply a size, but one that leads past the end, so the
    // fmt chunk behind it is never reached.
    EXPECT_EQ(reader.ReadHeader(), WavStatus::kNoFormatChunk);

    // With the format first nothing has to be skipped, so the same size is handled like any
    // oversized one: a warning, then data to the end.
    Bytes after = Rf64Wav(kFmt, kData, UINT64_MAX);
    MemoryByteSource source2(after.data(), after.size());
    WavReader reader2(source2);
    ASSERT_EQ(reader2.ReadHeader(), WavStatus::kOk);
    EXPECT_FALSE(reader2.HeaderWarning().empty());
    Bytes data = ReadAll(reader2, 512);
    ASSERT_EQ(data.size(), kData.size() + 1);  // to the end of the file, pad byte included
    EXPECT_TRUE(std::equal(kData.begin(), kData.end(), data.begin()));
}

}  // namespace
