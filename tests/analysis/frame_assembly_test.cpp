// Frame assembly: analysis frames are defined on the byte stream, not on its blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "analysis/audio_analyzer.h"
#include "analysis/second_pool.h"
#include "tests/analysis/reference_frames.h"
#include "tests/analysis/test_signal.h"

namespace {

// One PCM format under test. The parameter list at the end of the suite crosses two rates with one
// and two channels, so each TEST_P runs in four formats.
struct Format {
    int32_t sampleRate;
    int32_t channels;
};

// Derives the sizes every test needs from the format, so that no test repeats the arithmetic.
// Lengths come in two units: input frames (one sample per channel) and bytes.
class FrameAssembly : public ::testing::TestWithParam<Format> {
protected:
    // Input frames in one analysis frame, a fiftieth of a second: 44100 / 50 = 882 and 48000 / 50
    // = 960.
    int32_t InputFramesPerFrame() const { return GetParam().sampleRate / 50; }
    int32_t Channels() const { return GetParam().channels; }
    // Samples are 16 bits wide, so an input frame takes 2 bytes in mono and 4 in stereo.
    int64_t InputFrameBytes() const { return 2 * Channels(); }
    // The same seed gives the tests the same signal; a second stream that must differ needs
    // another seed.
    std::vector<unsigned char> Stream(double seconds, uint32_t seed = 1) const {
        return SyntheticPcm(GetParam().sampleRate, Channels(), seconds, seed);
    }
};

// Feeds one stream in six different cuts and requires equal results from each, so neither a split
// sample, a split input frame nor a split analysis frame may leave a trace.
TEST_P(FrameAssembly, AnyCutGivesTheFramesOfTheWholeStream) {
    // 3.3 seconds: three completed seconds and a partial one that stays pooled.
    const auto pcm = Stream(3.3);
    const StreamResults reference = ReferenceResults(pcm, InputFramesPerFrame(), Channels());
    // Without completed seconds the comparisons below could pass on empty results.
    ASSERT_EQ(reference.seconds.size(), 3u);

    // A fixed seed makes a failing cut repeatable.
    std::mt19937 random(7);
    std::vector<int64_t> singleBytes(pcm.size(), 1);
    std::vector<int64_t> singleInputFrames(pcm.size() / static_cast<size_t>(InputFrameBytes()), InputFrameBytes());
    std::vector<int64_t> randomBytes, randomInputFrames;
    // Both lists grow together. The total advances by the smaller draw plus one, so the loop ends
    // even when a draw is 0, and blocks of zero bytes stay in the lists as a case of their own.
    for (size_t total = 0; total < pcm.size();) {
        randomBytes.push_back(std::uniform_int_distribution<int64_t>(0, 9000)(random));
        randomInputFrames.push_back(InputFrameBytes() * std::uniform_int_distribution<int64_t>(0, 3000)(random));
        total += static_cast<size_t>(std::min(randomBytes.back(), randomInputFrames.back()) + 1);
    }
    // The sizes need not cover the stream: the first list is empty and the last ends after 14116
    // bytes, yet the whole stream's results are expected. At 44100 in stereo an analysis frame is
    // 882 * 4 = 3528 bytes, so the last list's running totals are 1, 3528, 7056, 7059 and 14116: a
    // frame completed from an odd start, a whole frame, then an odd cut again.
    const struct {
        const char* name;
        std::vector<int64_t> sizes;
    } cuts[] = {{"one block", {}},
                {"single bytes", singleBytes},
                {"single input frames", singleInputFrames},
                {"random whole input frames", randomInputFrames},
                {"random byte counts", randomBytes},
                {"odd first byte, then whole frames", {1, 3527, 3528, 3, 7057}}};
    for (const auto& cut : cuts) {
        EXPECT_TRUE(AnalyzeInBlocks(pcm, InputFramesPerFrame(), Channels(), cut.sizes) == reference)
            << cut.name;
    }
}

// Frames wait for a full batch across calls, but never past the call whose
// block completes their second: after every block, exactly the seconds its
// bytes complete are there, and they are the reference's, also when one block
// completes two seconds.
TEST_P(FrameAssembly, EverySecondIsReadyWhenItsBlockReturns) {
    const auto pcm = Stream(5.3, 5);
    const StreamResults reference = ReferenceResults(pcm, InputFramesPerFrame(), Channels());
    const size_t frameBytes = static_cast<size_t>(InputFrameBytes() * InputFramesPerFrame());
    // At 44100 in stereo this is 3528 * 50 = 176400 bytes.
    const size_t secondBytes = frameBytes * kFramesPerSecond;
    std::mt19937 random(11);
    // The running totals of this cut are 80, 128 and 250 frames, so 1, 2 and 5 seconds must be
    // there after the three calls.
    std::vector<std::vector<size_t>> cuts = {
        // 80, 48 and 122 frames: the third call's queue, after a full batch of
        // 64, holds the end of one second and all of the next.
        {80 * frameBytes, 48 * frameBytes, 122 * frameBytes}};
    for (int plan = 0; plan < 3; ++plan) {
        // Mostly small blocks, now and then one that ends several seconds.
        std::vector<size_t> sizes;
        // Sizes start at 1, so the total always grows, and the list reaches the stream's end; the
        // last size is clipped when it is fed.
        for (size_t total = 0; total < pcm.size(); total += sizes.back()) {
            // One draw in three allows up to two and a half seconds in a block. The others stay at
            // or below 6000 bytes, which is less than two analysis frames at 44100 in stereo.
            const size_t most = random() % 3 == 0 ? 5 * secondBytes / 2 : 6000;
            sizes.push_back(std::uniform_int_distribution<size_t>(1, most)(random));
        }
        cuts.push_back(sizes);
    }
    for (size_t c = 0; c < cuts.size(); ++c) {
        CAudioAnalyzer analyzer;
        analyzer.Configure(InputFramesPerFrame(), Channels());
        for (size_t pos = 0, b = 0; pos < pcm.size(); ++b) {
            // Once the list is used up, the rest of the stream goes in as one block, as happens
            // with the 0.3 seconds after the fixed cut.
            const size_t size = b < cuts[c].size() ? std::min(cuts[c][b], pcm.size() - pos) : pcm.size() - pos;
            // Each block is a separate copy that dies with the iteration, so input carried to the
            // next call has to be held by the analyzer itself and not through this pointer.
            const std::vector<unsigned char> block(pcm.begin() + static_cast<std::ptrdiff_t>(pos),
                                                   pcm.begin() + static_cast<std::ptrdiff_t>(pos + size));
            // The length is in bytes, although the pointer is to 16-bit samples.
            analyzer.ProcessSamples(reinterpret_cast<const int16_t*>(block.data()), static_cast<int64_t>(size));
            pos += size;
            const size_t seconds = pos / secondBytes;
            // This must stop the test on a mismatch, because the loop below indexes that many
            // results.
            ASSERT_EQ(analyzer.SecondResults().size(), seconds) << "cut " << c << " after " << pos << " bytes";
            for (size_t i = 0; i < seconds; ++i) EXPECT_EQ(analyzer.SecondResults()[i], reference.seconds[i]);
        }
    }
}

// A frame pooled directly comes after the frames that ProcessSamples has
// assembled and not analysed yet, and so does a format change.
TEST_P(FrameAssembly, WaitingFramesArePooledBeforeDirectPoolingAndReconfiguration) {
    const auto pcm = Stream(0.2, 8);  // ten analysis frames: fewer than a batch
    const std::vector<FrameFeatures> frames = ReferenceFrames(pcm, InputFramesPerFrame(), Channels());
    ASSERT_EQ(frames.size(), 10u);
    // The expected side is never configured: it gets the ten reference frames and the forty fixed
    // ones through PoolFrame alone, in the order the other analyzers must arrive at.
    CAudioAnalyzer expected;
    expected.KeepSecondFeatures(true);
    for (const FrameFeatures& f : frames) {
        expected.PoolFrame(f.periodicity, f.zeroCrossings, f.weightedMagnitude, f.peakAgreement, f.thresholdCrossings);
    }
    // Ten frames and these forty make exactly the fifty of one second. If the ten were still
    // waiting, the analyzers below would have pooled only forty and completed nothing.
    for (int i = 0; i < 40; ++i) expected.PoolFrame(0.5f, 20, 300.0, 2.0, 4);
    ASSERT_EQ(expected.SecondResults().size(), 1u);

    for (bool reconfigure : {false, true}) {
        CAudioAnalyzer analyzer;
        analyzer.KeepSecondFeatures(true);
        analyzer.Configure(InputFramesPerFrame(), Channels());
        analyzer.ProcessSamples(reinterpret_cast<const int16_t*>(pcm.data()), static_cast<int64_t>(pcm.size()));
        // Picks whichever frame length the format does not use, so this is a real change of format
        // and not a repeated Configure.
        if (reconfigure) analyzer.Configure(InputFramesPerFrame() == 882 ? 960 : 882, Channels());
        for (int i = 0; i < 40; ++i) analyzer.PoolFrame(0.5f, 20, 300.0, 2.0, 4);
        EXPECT_TRUE(ResultsOf(analyzer) == ResultsOf(expected)) << (reconfigure ? "reconfigured" : "pooled");
    }
}

// The return value counts whole input frames waiting for the rest of their analysis frame, which
// this test recomputes from the bytes fed so far.
TEST_P(FrameAssembly, ReturnsTheCarriedInputFrames) {
    const auto pcm = Stream(0.5);
    CAudioAnalyzer analyzer;
    analyzer.Configure(InputFramesPerFrame(), Channels());
    std::mt19937 random(3);
    int64_t fed = 0;
    for (size_t pos = 0; pos < pcm.size();) {
        // A draw of 0 is allowed: an empty block must report the same carry again.
        const size_t size = std::min<size_t>(pcm.size() - pos, std::uniform_int_distribution<size_t>(0, 5000)(random));
        const int32_t carried = analyzer.ProcessSamples(reinterpret_cast<const int16_t*>(pcm.data() + pos),
                                                        static_cast<int64_t>(size));
        pos += size;
        fed += static_cast<int64_t>(size);
        // Bytes of an unfinished input frame are not counted. After 3531 bytes at 44100 in stereo,
        // 3531 / 4 = 882 and 882 % 882 = 0, although three bytes are still held.
        EXPECT_EQ(carried, (fed / InputFrameBytes()) % InputFramesPerFrame());
        EXPECT_LT(carried, InputFramesPerFrame());
    }
}

TEST_P(FrameAssembly, SecondsCompleteEveryFiftyFrames) {
    const auto pcm = Stream(2.2);
    const size_t frameBytes = static_cast<size_t>(InputFrameBytes() * InputFramesPerFrame());
    CAudioAnalyzer analyzer;
    analyzer.Configure(InputFramesPerFrame(), Channels());
    // Takes a count and a start in analysis frames, so the calls below read as positions in the
    // stream.
    const auto feed = [&](size_t frames, size_t from) {
        analyzer.ProcessSamples(reinterpret_cast<const int16_t*>(pcm.data() + from * frameBytes),
                                static_cast<int64_t>(frames * frameBytes));
    };
    // Stops one frame short of each second and then adds the single frame that completes it:
    // nothing at 49, one second at 50, still one at 99, two at 100.
    feed(49, 0);
    EXPECT_EQ(analyzer.SecondResults().size(), 0u);
    feed(1, 49);
    EXPECT_EQ(analyzer.SecondResults().size(), 1u);
    feed(49, 50);
    EXPECT_EQ(analyzer.SecondResults().size(), 1u);
    feed(1, 99);
    EXPECT_EQ(analyzer.SecondResults().size(), 2u);
}

TEST_P(FrameAssembly, SameFormatAgainKeepsTheCarriedInput) {
    const auto pcm = Stream(1.1);
    const StreamResults whole = AnalyzeInBlocks(pcm, InputFramesPerFrame(), Channels(), {});
    CAudioAnalyzer analyzer;
    analyzer.KeepSecondFeatures(true);
    analyzer.Configure(InputFramesPerFrame(), Channels());
    // At 44100 in stereo this is 3086 input frames and one byte, or three analysis frames, 440
    // input frames and a byte. Being odd, it splits a sample in every format.
    const size_t cut = 12345;  // inside an input frame and an analysis frame
    analyzer.ProcessSamples(reinterpret_cast<const int16_t*>(pcm.data()), static_cast<int64_t>(cut));
    // If this call dropped the carry, the rest of the stream would be read from an odd byte on and
    // every later sample would be wrong. The returned 0 does not tell a usable format from an
    // unusable one, which also gives 0.
    EXPECT_EQ(analyzer.Configure(InputFramesPerFrame(), Channels()), 0);
    analyzer.ProcessSamples(reinterpret_cast<const int16_t*>(pcm.data() + cut),
                            static_cast<int64_t>(pcm.size() - cut));
    EXPECT_TRUE(ResultsOf(analyzer) == whole);
}

TEST_P(FrameAssembly, OtherFormatDropsTheCarriedInput) {
    const auto pcm = Stream(1.1);
    const int32_t otherFrames = InputFramesPerFrame() == 882 ? 960 : 882;
    // The expected result reads the same bytes with the other frame length from the start, as if
    // the old format had never been set.
    const StreamResults fresh = AnalyzeInBlocks(pcm, otherFrames, Channels(), {});
    ASSERT_EQ(fresh.seconds.size(), 1u);
    CAudioAnalyzer analyzer;
    analyzer.KeepSecondFeatures(true);
    analyzer.Configure(InputFramesPerFrame(), Channels());
    // 1001 bytes are less than one analysis frame in every format, so there is only carried input
    // and no pooled frame that would rightly survive the change.
    EXPECT_GT(analyzer.ProcessSamples(reinterpret_cast<const int16_t*>(pcm.data()), 1001), 0);
    analyzer.Configure(otherFrames, Channels());
    // An empty call feeds nothing and so serves to read the carry.
    EXPECT_EQ(analyzer.ProcessSamples(nullptr, 0), 0);
    analyzer.ProcessSamples(reinterpret_cast<const int16_t*>(pcm.data()), static_cast<int64_t>(pcm.size()));
    EXPECT_TRUE(ResultsOf(analyzer) == fresh);
}

TEST_P(FrameAssembly, ResetDropsCarriedInputAndPooledFrames) {
    const auto pcm = Stream(1.1);
    const auto other = Stream(0.7, 99);
    const StreamResults fresh = AnalyzeInBlocks(pcm, InputFramesPerFrame(), Channels(), {});
    CAudioAnalyzer analyzer;
    analyzer.KeepSecondFeatures(true);
    analyzer.Configure(InputFramesPerFrame(), Channels());
    // 30 frames and a bit: a completed second, pooled frames, carried frames, a partial frame.
    analyzer.ProcessSamples(reinterpret_cast<const int16_t*>(other.data()), static_cast<int64_t>(other.size() - 1));
    // The bytes fed are 34 whole frames and most of another, short of the fifty of a second. Were
    // they to survive the reset, the first second would complete after only 16 frames of the new
    // stream.
    ASSERT_EQ(analyzer.SecondResults().size(), 0u);
    // Segments and the time range are set before the reset to show that it clears the analysis
    // state only; both are read back at the end.
    std::vector<Segment> store;
    store.emplace_back(3, 4);
    analyzer.ReplaceSegments(std::move(store));
    analyzer.SetTimeRange(3 * 10000000LL, 9 * 10000000LL);
    analyzer.ResetAnalysis();
    EXPECT_EQ(analyzer.ProcessSamples(nullptr, 0), 0);
    analyzer.ProcessSamples(reinterpret_cast<const int16_t*>(pcm.data()), static_cast<int64_t>(pcm.size()));
    EXPECT_TRUE(ResultsOf(analyzer) == fresh);
    EXPECT_EQ(analyzer.Segments().size(), 1u);
    int64_t start = 0, stop = 0;
    analyzer.GetTimeRange(&start, &stop);
    // The range is set in steps of 10000000 and read back divided by it, so 3 and 9 return.
    EXPECT_EQ(start, 3);
    EXPECT_EQ(stop, 9);
}

INSTANTIATE_TEST_SUITE_P(Formats, FrameAssembly,
                         ::testing::Values(Format{44100, 2}, Format{48000, 1}, Format{44100, 1},
                                           Format{48000, 2}),
                         [](const ::testing::TestParamInfo<Format>& format) {
                             // Test names may hold only letters, digits and underscores; this
                             // gives names such as 44100_2ch.
                             return std::to_string(format.param.sampleRate) + "_" +
                                    std::to_string(format.param.channels) + "ch";
                         });

TEST(FrameAssemblyStereo, SecondChannelChangesNothing) {
    for (int32_t rate : {44100, 48000}) {
        auto pcm = SyntheticPcm(rate, 2, 2.2, 11);
        const StreamResults before = AnalyzeInBlocks(pcm, rate / 50, 2, {});
        EXPECT_EQ(before.seconds.size(), 2u);
        std::mt19937 random(5);
        // A stereo input frame is four bytes, the first channel in bytes 0 and 1 and the second in
        // 2 and 3. Starting at 2 and stepping by 4 overwrites the second channel alone.
        for (size_t i = 2; i + 1 < pcm.size(); i += 4) {
            pcm[i] = static_cast<unsigned char>(random());
            pcm[i + 1] = static_cast<unsigned char>(random());
        }
        EXPECT_TRUE(AnalyzeInBlocks(pcm, rate / 50, 2, {}) == before) << rate;
    }
}

// The carry cases with exact counts, at 44100 samples/s with two channels.
TEST(FrameAssemblyCarry, BlockOneInputFrameShortOfAFrame) {
    const auto pcm = SyntheticPcm(44100, 2, 0.1, 4);
    CAudioAnalyzer analyzer;
    analyzer.Configure(882, 2);
    // Only the byte counts matter here, so most calls feed the start of the signal again. 882
    // input frames are 3528 bytes and leave nothing over.
    EXPECT_EQ(analyzer.ProcessSamples(reinterpret_cast<const int16_t*>(pcm.data()), 3528), 0);
    // 3524 / 4 = 881 input frames wait, and the next four bytes complete the frame and bring the
    // carry back to 0.
    EXPECT_EQ(analyzer.ProcessSamples(reinterpret_cast<const int16_t*>(pcm.data()), 3524), 881);
    EXPECT_EQ(analyzer.ProcessSamples(reinterpret_cast<const int16_t*>(pcm.data() + 3524), 4), 0);
    EXPECT_EQ(analyzer.ProcessSamples(reinterpret_cast<const int16_t*>(pcm.data()), 12), 3);
    EXPECT_EQ(analyzer.ProcessSamples(reinterpret_cast<const int16_t*>(pcm.data()), 0), 3);
    // Three bytes are no whole input frame, so the count stays at 3; the single byte after them
    // completes the fourth.
    EXPECT_EQ(analyzer.ProcessSamples(reinterpret_cast<const int16_t*>(pcm.data()), 3), 3);
    EXPECT_EQ(analyzer.ProcessSamples(reinterpret_cast<const int16_t*>(pcm.data()), 1), 4);
}

TEST(FrameAssemblyCarry, NothingHappensWithoutAUsableConfiguration) {
    // 1.2 seconds would complete a second if they were analysed, so empty results mean that the
    // input was ignored.
    const auto pcm = SyntheticPcm(44100, 2, 1.2, 4);
    CAudioAnalyzer unconfigured;
    EXPECT_EQ(unconfigured.ProcessSamples(reinterpret_cast<const int16_t*>(pcm.data()),
                                          static_cast<int64_t>(pcm.size())), 0);
    EXPECT_TRUE(unconfigured.SecondResults().empty());
    // Zero, negative and too small sizes, and one too large: 2^30 input frames of two 16-bit
    // channels are 2^32 bytes, more than 32 bits can count.
    const struct {
        int32_t n, ch;
    } unusable[] = {{0, 2}, {1, 2}, {882, 0}, {-882, 2}, {882, -1}, {1 << 30, 2}};
    for (const auto& format : unusable) {
        CAudioAnalyzer analyzer;
        EXPECT_EQ(analyzer.Configure(format.n, format.ch), 0);
        EXPECT_EQ(analyzer.ProcessSamples(reinterpret_cast<const int16_t*>(pcm.data()),
                                          static_cast<int64_t>(pcm.size())), 0)
            << format.n << " " << format.ch;
        EXPECT_TRUE(analyzer.SecondResults().empty());
        // A later usable Configure makes it work.
        analyzer.Configure(882, 2);
        analyzer.ProcessSamples(reinterpret_cast<const int16_t*>(pcm.data()), static_cast<int64_t>(pcm.size()));
        // Exactly one second: had the 60 frames' worth of bytes offered before been kept, there
        // would be 120 frames and two seconds.
        EXPECT_EQ(analyzer.SecondResults().size(), 1u);
    }
    CAudioAnalyzer analyzer;
    analyzer.Configure(882, 2);
    EXPECT_EQ(analyzer.ProcessSamples(reinterpret_cast<const int16_t*>(pcm.data()), -5), 0);
    // A null block with a length carries nothing, where 100 real bytes would leave 25 input
    // frames.
    EXPECT_EQ(analyzer.ProcessSamples(nullptr, 100), 0);
}

}  // namespace
