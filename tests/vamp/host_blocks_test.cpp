// What the plugin hands the engine of a host's float blocks.
#include "vamp/host_blocks.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Hands `samples` (mono) over in blocks of `block`, the last padded with
// zeros as hosts pad it, and returns the engine's PCM.
std::vector<int16_t> Through(float rate, const std::vector<float>& samples, size_t block) {
    HostBlocks blocks;
    std::string error;
    EXPECT_TRUE(blocks.Setup(rate, 1, block, error)) << error;
    std::vector<int16_t> pcm;
    std::vector<float> buffer(block);
    for (size_t start = 0; start < samples.size(); start += block) {
        for (size_t i = 0; i < block; ++i) buffer[i] = start + i < samples.size() ? samples[start + i] : 0.0f;
        const float* planes[] = {buffer.data()};
        EXPECT_TRUE(blocks.Take(planes, pcm));
    }
    EXPECT_TRUE(blocks.End(pcm));
    return pcm;
}

TEST(HostBlocks, SixteenBitSamplesComeBackAsTheyWere) {
    std::vector<float> floats;
    std::vector<int16_t> sixteen;
    for (int i = 0; i < 20000; ++i) {
        const auto s = static_cast<int16_t>((i * 7919) % 65536 - 32768);
        sixteen.push_back(s);
        floats.push_back(s / 32768.0f);
    }
    sixteen.back() = 1;  // the last sample is not zero: nothing is taken for padding
    floats.back() = 1 / 32768.0f;
    for (float rate : {44100.0f, 48000.0f}) EXPECT_EQ(Through(rate, floats, 4410), sixteen);
}

TEST(HostBlocks, PaddingNeverCompletesASecond) {
    // 1.5 s of a tone: the padded last block would reach 2 s.
    for (float rate : {44100.0f, 16000.0f}) {
        std::vector<float> tone(static_cast<size_t>(rate * 1.5f), 0.25f);
        const std::vector<int16_t> pcm = Through(rate, tone, static_cast<size_t>(rate));
        const size_t engineRate = rate == 16000.0f ? 48000 : 44100;
        EXPECT_LT(pcm.size(), 2 * engineRate) << rate;
        EXPECT_GE(pcm.size(), engineRate) << rate;
    }
}

TEST(HostBlocks, TheLastRealSampleStaysWhereItIs) {
    std::vector<float> samples(10000, 0.0f);
    samples[9000] = 0.5f;
    const std::vector<int16_t> pcm = Through(44100, samples, 4096);
    ASSERT_EQ(pcm.size(), 9001u);  // the zeros after it are the host's padding
    EXPECT_EQ(pcm[9000], 16384);
}

TEST(HostBlocks, PreferredBlocksDivideTheRate) {
    for (float rate : {44100.0f, 48000.0f, 16000.0f, 22050.0f, 11025.0f, 8000.0f, 96000.0f, 7.0f}) {
        const size_t block = HostBlocks::PreferredBlockSize(rate);
        EXPECT_LE(block, 8192u);
        EXPECT_EQ(static_cast<size_t>(rate) % block, 0u) << rate;
    }
    EXPECT_EQ(HostBlocks::PreferredBlockSize(22050.5f), 4096u);
}

TEST(HostBlocks, RefusesWhatItCannotTake) {
    HostBlocks blocks;
    std::string error;
    EXPECT_FALSE(blocks.Setup(44100, 3, 1024, error));
    EXPECT_FALSE(blocks.Setup(44100, 1, 0, error));
    EXPECT_FALSE(blocks.Setup(0, 1, 1024, error));
    EXPECT_FALSE(blocks.Setup(22050.5f, 1, 1024, error));
}

}  // namespace
