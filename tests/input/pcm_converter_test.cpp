// Samples in memory come out of PcmConverter exactly as a WAV file of the
// same samples comes out of the decoder, however the samples are cut.
#include "input/pcm_converter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "input/pcm_input.h"
#include "tests/input/wav_builder.h"

namespace {

// One input shape to test; name also becomes the WAV file's name and the label on failures, so it
// must be unique and fit for a path.
struct Case {
    const char* name;
    int rate;
    int channels;
    SampleLayout layout;
};

// Bytes per sample of one channel. Any layout other than kInt16 and kFloat64 counts as 4 bytes, so
// a new layout of another width needs its own branch here.
size_t Width(SampleLayout layout) {
    return layout == SampleLayout::kInt16 ? 2 : layout == SampleLayout::kFloat64 ? 8 : 4;
}

// Tones and a little noise, each channel its own, full scale beyond 1 now and then.
Bytes Samples(const Case& c, size_t frames) {
    Bytes out;
    // The fixed seed makes each call with the same arguments return the same bytes.
    uint32_t noise = 26;
    for (size_t i = 0; i < frames; ++i)
        for (int ch = 0; ch < c.channels; ++ch) {
            // Unsigned arithmetic wraps modulo 2^32, which the generator relies on.
            noise = noise * 1664525u + 1013904223u;
            const double t = static_cast<double>(i) / c.rate;
            // Channel 0 gets 220 Hz, channel 1 330 Hz, so swapped channels would show. The gain
            // flips every quarter second: peaks reach 0.7 * 1.6 = 1.12, then 0.28. The noise adds
            // at most 0.025 either way.
            const double x = 0.7 * std::sin(2 * M_PI * (220 + 110 * ch) * t) * (std::sin(2 * M_PI * 2 * t) > 0 ? 1.6 : 0.4) +
                             0.05 * (static_cast<double>(noise >> 8) / (1 << 24) - 0.5);
            unsigned char bytes[8];
            if (c.layout == SampleLayout::kInt16) {
                // Clipped before scaling, because 1.12 * 32768 does not fit an int16_t: it becomes
                // 32767, and -1.12 becomes -32768. The float layouts keep their values beyond 1.
                const auto s = static_cast<int16_t>(std::lround(std::fmax(-1.0, std::fmin(x, 32767.0 / 32768)) * 32768));
                std::memcpy(bytes, &s, 2);
            } else if (c.layout == SampleLayout::kFloat64) {
                std::memcpy(bytes, &x, 8);
            } else {
                const auto f = static_cast<float>(x);
                std::memcpy(bytes, &f, 4);
            }
            out.insert(out.end(), bytes, bytes + Width(c.layout));
        }
    return out;
}

// Feeds the samples in pieces of at most `piece` frames and gathers everything in one vector, so
// the result matches only if Convert and Flush append to it.
std::vector<int16_t> Converted(const Case& c, const Bytes& samples, size_t piece) {
    PcmConverter converter;
    std::string error;
    EXPECT_TRUE(converter.Open(c.rate, c.channels, c.layout, error)) << error;
    std::vector<int16_t> out;
    const size_t frameBytes = Width(c.layout) * static_cast<size_t>(c.channels);
    for (size_t at = 0; at < samples.size(); at += piece * frameBytes) {
        // The last piece is whatever remains: 44223 frames in pieces of 999 make 44 full calls and
        // one of 267.
        const size_t frames = std::min(piece, (samples.size() - at) / frameBytes);
        // The samples are interleaved, so a single pointer serves all channels.
        const void* planes[] = {samples.data() + at};
        EXPECT_TRUE(converter.Convert(planes, frames, out));
    }
    EXPECT_TRUE(converter.Flush(out));
    return out;
}

std::vector<int16_t> Decoded(const Case& c, const Bytes& samples, const std::string& path) {
    // WAV format tags: 1 is integer PCM, 3 is IEEE float.
    const uint16_t tag = c.layout == SampleLayout::kInt16 ? 1 : 3;
    const Bytes wav = PlainWav(FormatBody(tag, static_cast<uint16_t>(c.channels), static_cast<uint32_t>(c.rate),
                                          static_cast<uint16_t>(8 * Width(c.layout))),
                               samples);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    std::fwrite(wav.data(), 1, wav.size(), f);
    // Closing writes out the buffered bytes, so it must come before Open reads the same path.
    std::fclose(f);
    PcmInput input;
    std::string error;
    EXPECT_TRUE(input.Open(path, PcmInputOptions(), error)) << error;
    std::vector<int16_t> out(1 << 16);
    std::vector<int16_t> all;
    // Read counts in bytes, the vectors in samples, hence the doubling and halving.
    for (size_t n; (n = input.Read(out.data(), out.size() * 2)) > 0;) all.insert(all.end(), out.begin(), out.begin() + n / 2);
    return all;
}

TEST(PcmConverter, GivesTheDecodersSamplesForTheSameSamples) {
    const Case cases[] = {
        {"16000-mono-int16", 16000, 1, SampleLayout::kInt16},   {"22050-stereo-int16", 22050, 2, SampleLayout::kInt16},
        {"44100-stereo-float", 44100, 2, SampleLayout::kFloat32}, {"32000-mono-double", 32000, 1, SampleLayout::kFloat64},
        {"8000-3ch-float", 8000, 3, SampleLayout::kFloat32},    {"96000-stereo-int16", 96000, 2, SampleLayout::kInt16},
    };
    const std::string dir = std::string(HARKWAVE_TEST_OUTPUT_DIR) + "/converter";
    std::filesystem::create_directories(dir);
    for (const Case& c : cases) {
        // The extra 123 frames keep the length off a whole second, and in these cases off a
        // multiple of 999.
        const Bytes samples = Samples(c, static_cast<size_t>(c.rate) * 2 + 123);
        const std::vector<int16_t> decoded = Decoded(c, samples, dir + "/" + c.name + ".wav");
        // Without this, two empty results would compare as equal.
        ASSERT_FALSE(decoded.empty()) << c.name;
        // The piece is longer than any case, so all samples go in with one call.
        EXPECT_EQ(Converted(c, samples, 1u << 30), decoded) << c.name;
        EXPECT_EQ(Converted(c, samples, 999), decoded) << c.name << " in pieces";
    }
}

TEST(PcmConverter, AfterFlushOrResetTheNextStreamStartsAfresh) {
    const Case c{"16000-mono-int16", 16000, 1, SampleLayout::kInt16};
    const Bytes samples = Samples(c, 20000);
    const std::vector<int16_t> once = Converted(c, samples, 4096);
    PcmConverter converter;
    std::string error;
    ASSERT_TRUE(converter.Open(c.rate, c.channels, c.layout, error));
    EXPECT_EQ(converter.Target().sampleRate, 48000);
    // The second round runs without another Open, so Flush itself must leave the converter ready
    // for a new stream.
    for (int round = 0; round < 2; ++round) {
        std::vector<int16_t> out;
        const void* planes[] = {samples.data()};
        ASSERT_TRUE(converter.Convert(planes, 20000, out));
        ASSERT_TRUE(converter.Flush(out));
        EXPECT_EQ(out, once) << round;
    }
    std::vector<int16_t> partial;
    const void* planes[] = {samples.data()};
    // These 5000 frames are never flushed; anything of them surviving Reset would shift or alter
    // the output compared below.
    ASSERT_TRUE(converter.Convert(planes, 5000, partial));
    ASSERT_TRUE(converter.Reset());
    std::vector<int16_t> out;
    ASSERT_TRUE(converter.Convert(planes, 20000, out));
    ASSERT_TRUE(converter.Flush(out));
    EXPECT_EQ(out, once);
}

TEST(PcmConverter, RefusesWhatCannotBeConverted) {
    PcmConverter converter;
    std::string error;
    EXPECT_FALSE(converter.Open(0, 1, SampleLayout::kInt16, error));
    EXPECT_FALSE(converter.Open(16000, 0, SampleLayout::kInt16, error));
    EXPECT_FALSE(converter.Open(16000, 65, SampleLayout::kFloat32, error));
    EXPECT_FALSE(error.empty());
    std::vector<int16_t> out;
    const void* planes[] = {nullptr};
    // After the refused Opens, even a call with zero frames must fail rather than pass as nothing
    // to do.
    EXPECT_FALSE(converter.Convert(planes, 0, out));  // not open
}

}  // namespace
