#include "outputs/level_envelope.h"

#include <cstdint>
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::vector<unsigned char> Bytes(const std::vector<int16_t>& samples) {
    std::vector<unsigned char> bytes(samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        const uint16_t v = static_cast<uint16_t>(samples[i]);
        bytes[2 * i] = static_cast<unsigned char>(v & 0xFF);
        bytes[2 * i + 1] = static_cast<unsigned char>(v >> 8);
    }
    return bytes;
}

}  // namespace

TEST(LevelEnvelope, ScaleRunsFromDigitalSilenceToFullScale) {
    EXPECT_EQ(LevelOfPeak(0), 0);
    EXPECT_EQ(LevelOfPeak(1), 1);      // -90 dB: below the floor, but not silence
    EXPECT_EQ(LevelOfPeak(33), 1);     // -60 dB
    EXPECT_EQ(LevelOfPeak(32768), 255);
    EXPECT_NEAR(LevelOfPeak(1036), 128, 1);  // -30 dB, half way
}

// 50 ms steps at 48000 Hz stereo are 4800 samples; the peak of either
// channel counts, a negative one too, and a step split over calls anywhere
// (even inside a sample) gives the same levels.
TEST(LevelEnvelope, StepsOfFiftyMillisecondsHoweverTheBytesCome) {
    std::vector<int16_t> samples(4800 * 3 + 10, 0);
    samples[4801] = -32768;  // step 1, second channel
    samples[9600 + 7] = 1036;
    samples[14400 + 9] = 33;  // the partial last step
    const std::vector<unsigned char> bytes = Bytes(samples);
    for (size_t piece : {bytes.size(), size_t{1}, size_t{3}, size_t{4801}}) {
        LevelEnvelope envelope(48000, 2);
        for (size_t at = 0; at < bytes.size(); at += piece)
            envelope.Add(bytes.data() + at, std::min(piece, bytes.size() - at));
        const std::vector<uint8_t> levels = envelope.Levels();
        ASSERT_EQ(levels.size(), 4u) << piece;
        EXPECT_EQ(levels[0], 0) << piece;
        EXPECT_EQ(levels[1], 255) << piece;
        EXPECT_EQ(levels[2], LevelOfPeak(1036)) << piece;
        EXPECT_EQ(levels[3], 1) << piece;
    }
    // 44100 Hz mono: 2205 samples a step.
    LevelEnvelope mono(44100, 1);
    const std::vector<unsigned char> second = Bytes(std::vector<int16_t>(44100, 100));
    mono.Add(second.data(), second.size());
    EXPECT_EQ(mono.Levels().size(), 20u);
}
