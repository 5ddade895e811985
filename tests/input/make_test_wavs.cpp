// Writes the WAV files the end-to-end tests of harkwave read: conformance
// signals repackaged in every way the reader must accept (extensible format,
// RF64, chunks out of order, open or oversized data sizes, an odd tail, raw
// PCM), formats and damaged files it must reject, and a long file for the
// thread tests.
// Usage: make_test_wavs SIGNALS_DIR OUTPUT_DIR
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "input/byte_source.h"
#include "tests/input/wav_builder.h"
#include "input/wav_reader.h"

namespace {

bool Write(const std::string& path, const Bytes& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

struct Signal {
    WavFormat format;
    Bytes data;
};

bool ReadSignal(const std::string& path, Signal& signal) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    FileByteSource source(f);
    WavReader reader(source);
    bool ok = reader.ReadHeader() == WavStatus::kOk;
    if (ok) {
        signal.format = reader.Format();
        unsigned char buffer[65536];
        for (size_t n; (n = reader.ReadData(buffer, sizeof buffer)) > 0;) signal.data.insert(signal.data.end(), buffer, buffer + n);
    }
    std::fclose(f);
    return ok;
}

// Every way of packaging the same PCM that must analyse exactly like the original.
bool WriteVariants(const std::string& out, const std::string& name, const Signal& s) {
    const WavFormat& f = s.format;
    const std::string base = out + "/" + name;
    Bytes fmt = FormatBody(1, f.channels, f.sampleRate, 16);
    bool ok = Write(base + ".raw", s.data);
    ok = ok && Write(base + ".copy.wav", PlainWav(fmt, s.data));
    ok = ok && Write(base + ".extensible.wav", PlainWav(ExtensibleBody(f.channels, f.sampleRate, 16, 1), s.data));
    ok = ok && Write(base + ".open-size.wav", PlainWav(fmt, s.data, 0xFFFFFFFF));
    ok = ok && Write(base + ".zero-size.wav", PlainWav(fmt, s.data, 0));
    ok = ok && Write(base + ".oversized.wav", PlainWav(fmt, s.data, static_cast<int64_t>(s.data.size()) + 1000001));
    Bytes odd = s.data;
    odd.push_back(0x5A);  // not a whole input frame: a byte stream all the same
    ok = ok && Write(base + ".odd-tail.wav", PlainWav(fmt, odd));
    {
        // data first, then odd-sized unknown chunks with their pad bytes, then fmt.
        Bytes chunks;
        PutChunk(chunks, "JUNK", Bytes(7, 0x11));
        PutChunk(chunks, "data", odd);
        PutChunk(chunks, "LIST", Bytes(13, 0x22));
        PutChunk(chunks, "fmt ", fmt);
        PutChunk(chunks, "fact", Bytes(4, 0));
        ok = ok && Write(base + ".reordered.wav", Riff("RIFF", chunks));
    }
    {
        // fmt, then an odd unknown chunk, then data: readable from a pipe.
        Bytes chunks;
        PutChunk(chunks, "fmt ", fmt);
        PutChunk(chunks, "bext", Bytes(3, 0x33));
        PutChunk(chunks, "data", s.data);
        ok = ok && Write(base + ".unknown-chunk.wav", Riff("RIFF", chunks));
    }
    ok = ok && Write(base + ".rf64.wav", Rf64Wav(fmt, s.data, s.data.size()));
    return ok;
}

Bytes Silence(size_t bytes) { return Bytes(bytes, 0); }

bool WriteRejected(const std::string& out, const Signal& s) {
    const std::string dir = out + "/";
    Bytes valid = PlainWav(FormatBody(1, 2, 44100, 16), Silence(176400));
    bool ok = Write(dir + "pcm8.wav", PlainWav(FormatBody(1, 1, 44100, 8), Silence(44100)));
    ok = ok && Write(dir + "pcm24.wav", PlainWav(FormatBody(1, 2, 48000, 24), Silence(288000)));
    ok = ok && Write(dir + "float32.wav", PlainWav(FormatBody(3, 2, 44100, 32), Silence(352800)));
    ok = ok && Write(dir + "extensible-float.wav", PlainWav(ExtensibleBody(2, 48000, 32, 3), Silence(384000)));
    ok = ok && Write(dir + "rate-22050.wav", PlainWav(FormatBody(1, 1, 22050, 16), Silence(44100)));
    ok = ok && Write(dir + "channels-3.wav", PlainWav(FormatBody(1, 3, 48000, 16), Silence(288000)));
    const char text[] = "time,value\n0,199\n";
    ok = ok && Write(dir + "not-a-wav.wav", Bytes(text, text + sizeof text - 1));
    ok = ok && Write(dir + "empty.wav", Bytes());
    ok = ok && Write(dir + "truncated-header.wav", Bytes(valid.begin(), valid.begin() + 30));
    {
        Bytes chunks;
        PutChunk(chunks, "fmt ", FormatBody(1, 2, 44100, 16));
        PutChunk(chunks, "LIST", Bytes(9, 0x44));
        ok = ok && Write(dir + "no-data.wav", Riff("RIFF", chunks));
    }
    {
        Bytes chunks;
        PutChunk(chunks, "fmt ", Bytes(8, 0x01));
        PutChunk(chunks, "data", Silence(1000));
        ok = ok && Write(dir + "bad-format-chunk.wav", Riff("RIFF", chunks));
    }
    {
        Bytes chunks;
        PutChunk(chunks, "fmt ", FormatBody(1, 2, 44100, 16));
        PutChunk(chunks, "data", Silence(1000));
        ok = ok && Write(dir + "rf64-without-ds64.wav", Riff("RF64", chunks));
    }
    {
        Bytes chunks;
        PutChunk(chunks, "data", Silence(1000), 0xFFFFFFFF);
        PutChunk(chunks, "fmt ", FormatBody(1, 2, 44100, 16));
        ok = ok && Write(dir + "open-data-before-format.wav", Riff("RIFF", chunks));
    }
    // Accepted, but too short for a second: no results.
    ok = ok && Write(dir + "zero-data.wav", PlainWav(FormatBody(1, 2, 44100, 16), Bytes()));
    ok = ok && Write(dir + "half-second.wav", PlainWav(FormatBody(1, 2, 48000, 16), Bytes(s.data.begin(), s.data.begin() + 96000)));
    return ok;
}

// About 81.5 s of 44100 Hz stereo: the stereo signals again and again at
// changing gains, and half a second that completes no second.
bool WriteLong(const std::string& out, const Signal& tone, const Signal& music) {
    Bytes data;
    for (int round = 0; round < 9; ++round) {
        for (const Signal* s : {&tone, &music}) {
            int gain = 3 + (round * 5 + (s == &tone ? 0 : 2)) % 6;  // 3..8 eighths
            for (size_t i = 0; i + 1 < s->data.size(); i += 2) {
                int v = static_cast<int16_t>(s->data[i] | (s->data[i + 1] << 8));
                v = v * gain / 8;
                Put16(data, static_cast<uint16_t>(v));
            }
        }
    }
    data.insert(data.end(), music.data.begin(), music.data.begin() + 88200);
    return Write(out + "/long.wav", PlainWav(FormatBody(1, 2, 44100, 16), data));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_test_wavs SIGNALS_DIR OUTPUT_DIR\n");
        return 2;
    }
    const std::string in = argv[1];
    const std::string out = argv[2];
    Signal tone;
    Signal music;
    Signal mix;
    if (!ReadSignal(in + "/tone-44100-stereo.wav", tone) || !ReadSignal(in + "/music-44100-stereo.wav", music) ||
        !ReadSignal(in + "/mix-48000-mono.wav", mix)) {
        std::fprintf(stderr, "make_test_wavs: cannot read the signals in %s\n", in.c_str());
        return 1;
    }
    bool ok = WriteVariants(out, "tone-44100-stereo", tone) && WriteVariants(out, "mix-48000-mono", mix) &&
              WriteRejected(out, tone) && WriteLong(out, tone, music);
    if (!ok) {
        std::fprintf(stderr, "make_test_wavs: cannot write into %s\n", out.c_str());
        return 1;
    }
    return 0;
}
