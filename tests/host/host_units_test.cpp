// The shared units against the engine they describe: a second's bytes complete
// exactly one second, and frames convert to 100 ns units exactly.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "analysis/audio_analyzer.h"
#include "host/analysed_format.h"
#include "host/host_units.h"

namespace {

// frames x 10^7 / rate by long division in 32-bit digits: the product needs up
// to 88 bits. Sets *fits to whether the quotient fits a signed 64-bit value.
uint64_t ScaledByLongDivision(uint64_t frames, uint32_t rate, bool* fits) {
    uint64_t digits[3];  // the product, most significant first
    const uint64_t low = (frames & 0xFFFFFFFFu) * 10000000u;
    const uint64_t high = (frames >> 32) * 10000000u + (low >> 32);
    digits[0] = high >> 32;
    digits[1] = high & 0xFFFFFFFFu;
    digits[2] = low & 0xFFFFFFFFu;
    uint64_t quotient[3];
    uint64_t remainder = 0;
    for (int i = 0; i < 3; ++i) {
        const uint64_t part = remainder << 32 | digits[i];
        quotient[i] = part / rate;
        remainder = part % rate;
    }
    *fits = quotient[0] == 0 && quotient[1] < 0x80000000u;
    return quotient[1] << 32 | quotient[2];
}

struct Format {
    int32_t rate;
    int32_t channels;
};

class SecondBytesOfFormat : public ::testing::TestWithParam<Format> {};

TEST_P(SecondBytesOfFormat, CompleteExactlyOneSecondOfTheEngine) {
    const Format f = GetParam();
    CAudioAnalyzer analyzer;
    analyzer.Configure(InputFramesPerAnalysisFrame(f.rate), f.channels);
    const uint64_t bytes = SecondBytes(f.rate, f.channels);
    // At the rates the engine takes, an analysed second is a second of input.
    EXPECT_EQ(bytes, static_cast<uint64_t>(f.rate) * 2u * static_cast<uint64_t>(f.channels));
    std::vector<int16_t> pcm(static_cast<size_t>(bytes / 2), 1000);
    analyzer.ProcessSamples(pcm.data(), static_cast<int64_t>(bytes - 2));
    EXPECT_EQ(analyzer.SecondResults().size(), 0u);
    analyzer.ProcessSamples(pcm.data(), 2);
    EXPECT_EQ(analyzer.SecondResults().size(), 1u);
    analyzer.ProcessSamples(pcm.data(), static_cast<int64_t>(bytes));
    EXPECT_EQ(analyzer.SecondResults().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Accepted, SecondBytesOfFormat,
                         ::testing::Values(Format{44100, 1}, Format{44100, 2}, Format{48000, 1},
                                           Format{48000, 2}));

TEST(HostUnits, InputFramesPerAnalysisFrameIsTheRateTimesTwoHundredthsTruncated) {
    EXPECT_EQ(InputFramesPerAnalysisFrame(44100), 882);
    EXPECT_EQ(InputFramesPerAnalysisFrame(48000), 960);
    // rate x 0.02 in double: 0.02 lies just above 1/50, so multiples of 50 stay whole.
    for (int32_t rate = 1; rate <= 200000; ++rate) {
        const double exact = static_cast<double>(rate) * 0.02;
        ASSERT_EQ(InputFramesPerAnalysisFrame(rate), static_cast<int32_t>(exact)) << rate;
        if (rate % 50 == 0) {
            ASSERT_EQ(InputFramesPerAnalysisFrame(rate), rate / 50) << rate;
        }
    }
    EXPECT_EQ(SecondBytes(0, 2), 0u);
    EXPECT_EQ(SecondBytes(44100, 0), 0u);
}

TEST(HostUnits, FramesToUnitsIsExactAndDoesNotOverflow) {
    struct Case {
        uint64_t frames;
        int32_t rate;
    };
    const Case cases[] = {{0, 44100},          {1, 44100},          {44099, 44100},
                          {44100, 44100},      {97020, 44100},      {48000 * 3600ull, 48000},
                          {1ull << 40, 44100}, {1ull << 50, 48000}, {(1ull << 53) + 7, 44100},
                          {~0ull / 2, 48000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        bool fits = false;
        const uint64_t exact = ScaledByLongDivision(c.frames, static_cast<uint32_t>(c.rate), &fits);
        if (!fits) continue;
        EXPECT_EQ(FramesToUnits(c.frames, c.rate), static_cast<int64_t>(exact));
    }
    EXPECT_EQ(FramesToUnits(66150, 44100), 15000000);  // 1.5 s
    EXPECT_EQ(kUnitsPerSecond, 10000000);
}

TEST(AnalysedFormat, RatesOfThe11025FamilyGoTo44100AllOthersTo48000) {
    const struct {
        int64_t rate;
        int32_t analysed;
    } rates[] = {{8000, 48000},  {11025, 44100}, {16000, 48000}, {22050, 44100},  {24000, 48000},
                 {32000, 48000}, {44100, 44100}, {48000, 48000}, {88200, 44100},  {96000, 48000},
                 {176400, 44100}, {192000, 48000}, {44101, 48000}, {0, 48000}, {-11025, 48000}};
    for (const auto& r : rates) EXPECT_EQ(AnalysedRate(r.rate), r.analysed) << r.rate;
    EXPECT_EQ(AnalysedChannels(1), 1);
    EXPECT_EQ(AnalysedChannels(2), 2);
    EXPECT_EQ(AnalysedChannels(3), 1);
    EXPECT_EQ(AnalysedChannels(6), 1);
    EXPECT_TRUE(AnalysedAsItComes(44100, 2));
    EXPECT_TRUE(AnalysedAsItComes(48000, 1));
    EXPECT_FALSE(AnalysedAsItComes(22050, 1));
    EXPECT_FALSE(AnalysedAsItComes(44100, 3));
    // What the engine gets is always something it takes as it comes.
    for (const auto& r : rates)
        for (int64_t ch = 1; ch <= 8; ++ch) EXPECT_TRUE(AnalysedAsItComes(AnalysedRate(r.rate), AnalysedChannels(ch)));
}

}  // namespace
