// Every kernel gives the plain form's bits: per frame on hard frames, and on
// whole random streams cut into random blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "analysis/first_channel_gather.h"
#include "analysis/frame_batch.h"
#include "analysis/hamming_window.h"
#include "tests/analysis/kernel_printing.h"
#include "analysis/kernel_check.h"
#include "tests/analysis/reference_frames.h"
#include "tests/analysis/test_signal.h"

namespace {

// Floating-point members are compared by their bytes, so 0.0 and -0.0 count as different and a NaN
// matches only a NaN with the same bits; == would get both cases the other way round. Comparing
// member by member keeps any padding out of the result.
bool SameFeatures(const FrameFeatures& a, const FrameFeatures& b) {
    return std::memcmp(&a.periodicity, &b.periodicity, sizeof a.periodicity) == 0 &&
           a.zeroCrossings == b.zeroCrossings &&
           std::memcmp(&a.weightedMagnitude, &b.weightedMagnitude, sizeof(double)) == 0 &&
           std::memcmp(&a.peakAgreement, &b.peakAgreement, sizeof(double)) == 0 &&
           a.thresholdCrossings == b.thresholdCrossings;
}

class KernelEquivalence : public ::testing::TestWithParam<AnalysisKernel> {
protected:
    void SetUp() override {
        if (!KernelRuns(GetParam())) GTEST_SKIP() << KernelName(GetParam()) << " is not in this build or does not run on this CPU";
    }
};

// Frames that reach the corners: silence, full scale with -32768, one-LSB
// dither, single clicks, tones, constant -32768, noise of every loudness.
std::vector<int16_t> HardFrames(int32_t n, int32_t count, uint32_t seed) {
    // The generator starts afresh from the seed on each call, so a failing frame can be made again
    // from the same n, count and seed.
    std::mt19937 random(seed);
    std::vector<int16_t> frames(static_cast<size_t>(n) * static_cast<size_t>(count));
    for (int32_t f = 0; f < count; ++f) {
        int16_t* x = frames.data() + static_cast<size_t>(f) * static_cast<size_t>(n);
        // Kinds 6 and 7 both reach the default case, noise. A small batch holds only the first
        // kinds: three frames are silence, a square wave and dither.
        const int kind = f % 8;
        // The exponent is uniform, not the loudness, so quiet frames come up as often as loud
        // ones: from 2^0 = 1 up to nearly 2^15 = 32768. It is drawn for each frame, even for kinds
        // that do not use it.
        const double loudness = std::pow(2.0, std::uniform_real_distribution<double>(0.0, 15.0)(random));
        std::normal_distribution<double> noise(0.0, loudness);
        for (int32_t i = 0; i < n; ++i) {
            double v = 0.0;
            switch (kind) {
                case 0: v = 0.0; break;
                // Seven samples at the top, then seven at the bottom: a square wave with a period
                // of 14 samples.
                case 1: v = (i / 7) % 2 == 0 ? 32767.0 : -32768.0; break;
                // The remainder is 0, 1 or 2 and becomes -1, 0 or 1. The cast to int comes before
                // the subtraction, since 0 - 1 in an unsigned type would wrap to a huge value.
                case 2: v = static_cast<double>(static_cast<int>(random() % 3) - 1); break;
                case 3: v = i == n / 3 ? -32768.0 : 0.0; break;
                // The frame number sets the pitch: f = 4 steps 0.25 radians per sample, a period
                // of about 25 samples, and f = 12 steps 0.65, a period of about 10.
                case 4: v = loudness * std::sin(0.05 * (1 + f) * i); break;
                // Every prediction product 2^30: the largest single-precision sums.
                case 5: v = -32768.0; break;
                default: v = noise(random); break;
            }
            // Loud noise goes beyond 16 bits, and converting an out-of-range double to int16_t is
            // undefined, so the value is clamped before the cast.
            x[i] = static_cast<int16_t>(std::max(-32768.0, std::min(32767.0, std::round(v))));
        }
    }
    return frames;
}

// Every step's output, frame by frame, in batches of every fill: the frames
// left over when frames go four (step 5) or eight (steps 6 and 7) to a
// vector, and a second's 50 frames, the batch of whole-second blocks.
TEST_P(KernelEquivalence, FramesMatchThePlainFormStepByStep) {
    for (int32_t n : {441, 480, 160, 1000, 2048, 13}) {
        const int32_t p = n / 20;
        std::vector<double> window(static_cast<size_t>(n));
        BuildHammingWindow(window.data(), n);
        for (int32_t count : {kBatchFrames, 1, 2, 3, 5, 50, kBatchFrames - 1}) {
            const auto frames = HardFrames(n, count, static_cast<uint32_t>(n * 100 + count));
            BatchWorkspace plainWorkspace, fastWorkspace;
            ASSERT_TRUE(plainWorkspace.Allocate(n, p));
            ASSERT_TRUE(fastWorkspace.Allocate(n, p));
            const FrameBatch batch{frames.data(), count, window.data()};
            AnalyzeFrames(AnalysisKernel::kPlain, batch, plainWorkspace);
            AnalyzeFrames(GetParam(), batch, fastWorkspace);
            const StepDifference difference = FirstDifference(plainWorkspace, fastWorkspace, count);
            EXPECT_EQ(difference.frame, -1) << "n " << n << " batch of " << count << ": frame " << difference.frame
                                            << " step " << difference.step << " " << difference.stepName
                                            << " element " << difference.index;
            for (int32_t f = 0; f < count; ++f) {
                EXPECT_TRUE(SameFeatures(plainWorkspace.Features(f), fastWorkspace.Features(f))) << f;
            }
        }
    }
}

// Each step reads only what the steps before it left in the workspace: any
// mix of kernels, step by step, gives the plain form's bits.
TEST_P(KernelEquivalence, StepsOfDifferentKernelsMeetInTheWorkspace) {
    using Step = void (*)(AnalysisKernel, const FrameBatch&, BatchWorkspace&);
    // The order is that of the data: each step needs the output of earlier ones, so the entries
    // cannot be sorted freely. The declared pointer type also selects the overload where a name
    // has several, as with SolveLevinsonDurbin and CountThresholdCrossings.
    const Step steps[] = {ApplyWindow,        ComputePeriodicity,        CountZeroCrossings,
                          ComputeWeightedMagnitude, ComputeLpcAutocorrelation, SolveLevinsonDurbin,
                          ExtendAutocorrelation,    FindFirstPeaks,            CountThresholdCrossings};
    constexpr int32_t kSteps = static_cast<int32_t>(sizeof steps / sizeof steps[0]);
    const int32_t n = 441, p = 22, count = 7;
    std::vector<double> window(static_cast<size_t>(n));
    BuildHammingWindow(window.data(), n);
    const auto frames = HardFrames(n, count, 5);
    const FrameBatch batch{frames.data(), count, window.data()};
    BatchWorkspace plain;
    ASSERT_TRUE(plain.Allocate(n, p));
    AnalyzeFrames(AnalysisKernel::kPlain, batch, plain);
    // Every step alone in the kernel, and the kernel alternating with the plain form.
    for (uint32_t pattern = 0; pattern < kSteps + 2; ++pattern) {
        // A new workspace for each pattern keeps results of the previous pattern from standing in
        // for a step that wrote nothing.
        BatchWorkspace mixed;
        ASSERT_TRUE(mixed.Allocate(n, p));
        for (int32_t s = 0; s < kSteps; ++s) {
            // With nine steps, patterns 0 to 8 run only the step of that number in the kernel.
            // Pattern 9 equals kSteps, so the even steps are fast; for pattern 10 the right side
            // is false, so the odd steps are.
            const bool fast = pattern < kSteps ? s == static_cast<int32_t>(pattern)
                                               : (s % 2 == 0) == (pattern == kSteps);
            steps[s](fast ? GetParam() : AnalysisKernel::kPlain, batch, mixed);
            // Step 7 is FindFirstPeaks, whose two peaks the agreement compares.
            // ComputePeakAgreement takes no kernel and so does not fit the table; if an entry is
            // added or moved before FindFirstPeaks, this number must move with it.
            if (s == 7) ComputePeakAgreement(batch, mixed);
        }
        const StepDifference difference = FirstDifference(plain, mixed, count);
        EXPECT_EQ(difference.frame, -1) << "pattern " << pattern << ": step " << difference.step << " "
                                        << difference.stepName;
    }
}

// Frame lengths and orders beyond what the vector forms hold are computed in
// the plain form, whatever kernel is asked for.
TEST_P(KernelEquivalence, FramesBeyondTheVectorBoundsFallBackToThePlainForm) {
    // The shapes pass the length limit by one and the order limit by one, and end with the
    // smallest frame, a single sample with order 0.
    const struct {
        int32_t n, p;
    } shapes[] = {{kMaxVectorFrameLength + 1, 20}, {5000, 30}, {1300, kMaxVectorOrder + 1}, {1, 0}};
    for (const auto& shape : shapes) {
        std::vector<double> window(static_cast<size_t>(shape.n));
        BuildHammingWindow(window.data(), shape.n);
        const auto frames = HardFrames(shape.n, 3, 11);
        const FrameBatch batch{frames.data(), 3, window.data()};
        BatchWorkspace plain, fast;
        ASSERT_TRUE(plain.Allocate(shape.n, shape.p));
        ASSERT_TRUE(fast.Allocate(shape.n, shape.p));
        AnalyzeFrames(AnalysisKernel::kPlain, batch, plain);
        AnalyzeFrames(GetParam(), batch, fast);
        EXPECT_EQ(FirstDifference(plain, fast, 3).frame, -1) << shape.n << " " << shape.p;
        std::vector<int64_t> plainLags(static_cast<size_t>(shape.n)), fastLags(plainLags.size());
        // Both calls read the plain workspace's windowed samples, so a difference here can only
        // come from the lag computation and not from the windowing.
        ComputeExactLags(AnalysisKernel::kPlain, plain.Windowed(0), plain, plainLags.data());
        ComputeExactLags(GetParam(), plain.Windowed(0), fast, fastLags.data());
        EXPECT_EQ(plainLags, fastLags) << shape.n;
    }
}

TEST_P(KernelEquivalence, ExactLagsMatchTheNestedLoopOnAnyInput) {
    // Not only windowed frames: -32768 side by side, where one 32-bit pair
    // sum would overflow, and full-scale noise.
    std::mt19937 random(99);
    for (int32_t n : {441, 480, 37, 1200, kMaxVectorFrameLength}) {
        BatchWorkspace workspace;
        ASSERT_TRUE(workspace.Allocate(n, n / 20));
        for (int kind = 0; kind < 4; ++kind) {
            std::vector<int16_t> x(static_cast<size_t>(n));
            for (size_t i = 0; i < x.size(); ++i) {
                switch (kind) {
                    // One product is 2^30, and two added together are 2^31, one more than the
                    // largest signed 32-bit value.
                    case 0: x[i] = -32768; break;
                    case 1: x[i] = static_cast<int16_t>(random()); break;
                    // The pattern 32767, -32768, -32768 repeats every three samples, so the
                    // extreme neighbours move through the positions of a vector whose width is a
                    // power of two.
                    case 2: x[i] = i % 3 == 0 ? 32767 : -32768; break;
                    default: x[i] = static_cast<int16_t>(static_cast<int>(random() % 2001) - 1000); break;
                }
            }
            std::vector<int64_t> plain(x.size()), fast(x.size());
            ComputeExactLags(AnalysisKernel::kPlain, x.data(), workspace, plain.data());
            ComputeExactLags(GetParam(), x.data(), workspace, fast.data());
            EXPECT_EQ(plain, fast) << "n " << n << " kind " << kind;
            if (kind == 0) {
                // At lag 0 each of the n products is 2^30, so n = 441 gives 473520144384. This
                // ties the plain form to a known value, which comparing the two kernels cannot do.
                // The cast makes the multiplication 64-bit.
                EXPECT_EQ(plain[0], static_cast<int64_t>(n) * 32768 * 32768);
            }
        }
    }
}

// Frames at the edges of the loud paths. Runs of c samples of +-32639 (high
// byte 127, low byte 127) make the high bytes' error 512 sqrt(H L) + L tight
// at lag 0: c = 259 stays just below 2^31, 260 just above it, where the
// split takes over. Alternating signs put the error's negative edge at lag 1.
// Steady levels around each safe chunk length (8 and 16 pairs and their
// neighbours) cross the point where flushing gives way to the two passes.
TEST_P(KernelEquivalence, ExactLagsHoldAtTheEdgesOfTheLoudPaths) {
    std::vector<std::vector<int16_t>> frames;
    for (int32_t run : {258, 259, 260, 261}) {
        for (bool alternate : {false, true}) {
            for (int32_t start : {0, 17, 480 - run}) {
                std::vector<int16_t> x(480, 0);
                for (int32_t i = 0; i < run; ++i) x[static_cast<size_t>(start + i)] = alternate && i % 2 ? -32639 : 32639;
                frames.push_back(x);
            }
        }
    }
    for (int32_t pairs : {7, 8, 9, 15, 16, 17}) {
        // 2 pairs x^2 just below and just above 2^31.
        const double level = std::sqrt(2147483647.0 / (2.0 * pairs));
        for (double scale : {0.999, 1.001}) {
            std::vector<int16_t> x(480);
            for (size_t i = 0; i < x.size(); ++i) {
                x[i] = static_cast<int16_t>((i % 5 < 2 ? -1 : 1) * std::min(32767.0, std::floor(level * scale)));
            }
            frames.push_back(x);
        }
    }
    BatchWorkspace workspace;
    ASSERT_TRUE(workspace.Allocate(480, 24));
    for (size_t f = 0; f < frames.size(); ++f) {
        std::vector<int64_t> plain(480), fast(480);
        ComputeExactLags(AnalysisKernel::kPlain, frames[f].data(), workspace, plain.data());
        ComputeExactLags(GetParam(), frames[f].data(), workspace, fast.data());
        EXPECT_EQ(plain, fast) << "frame " << f;
    }
}

// A NaN leaves the state as it was: runs of NaN of every length, starting
// anywhere in a vector of four, between values on either side of 0.1.
TEST_P(KernelEquivalence, ThresholdCrossingsCarryTheStateAcrossNaN) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // NaN must stay at index 0: the draw below picks from index 1 on, so that density alone
    // decides how many NaN there are.
    const float values[] = {nan, 0.1f, std::nextafter(0.1f, 0.0f), 0.0f, -0.0f, 0.5f, -1.0f, infinity, -infinity};
    std::mt19937 random(7);
    for (int32_t n : {1, 2, 4, 5, 9, 37, 441, 480}) {
        // Density is the number of quarters that are NaN on average: 0 gives none, 1 about a
        // quarter, and 4 a model of nothing but NaN.
        for (int density = 0; density <= 4; ++density) {
            for (int trial = 0; trial < 20; ++trial) {
                std::vector<float> model(static_cast<size_t>(n));
                for (float& v : model) {
                    v = static_cast<int>(random() % 4) < density ? nan : values[1 + random() % 8];
                }
                EXPECT_EQ(CountThresholdCrossings(GetParam(), model.data(), n),
                          CountThresholdCrossings(AnalysisKernel::kPlain, model.data(), n))
                    << "n " << n << " density " << density << " trial " << trial;
            }
        }
    }
    // NaN is neither side: high, NaN, high is no change; a NaN first counts as high.
    const std::vector<float> same = {0.5f, 0.5f, nan, nan, nan, nan, nan, 0.5f, 0.5f};
    // The state starts high, the first 0.0f takes it low, and the NaN after it leave it low, so
    // the last 0.0f changes nothing: one crossing.
    const std::vector<float> once = {nan, nan, nan, nan, nan, nan, 0.0f, nan, nan, 0.0f};
    EXPECT_EQ(CountThresholdCrossings(GetParam(), same.data(), static_cast<int32_t>(same.size())), 0);
    EXPECT_EQ(CountThresholdCrossings(GetParam(), once.data(), static_cast<int32_t>(once.size())), 1);
}

TEST_P(KernelEquivalence, RandomStreamsInRandomBlocksMatchThePlainForm) {
    std::mt19937 random(2024);
    const struct {
        int32_t rate, channels;
    } formats[] = {{44100, 2}, {48000, 2}, {44100, 1}, {48000, 1}};
    for (const auto& format : formats) {
        // Of the 4.3 seconds only the four full ones give a result; the remaining 0.3 must not add
        // a fifth.
        const auto pcm = SyntheticPcm(format.rate, format.channels, 4.3, static_cast<uint32_t>(random()));
        std::vector<int64_t> blocks;
        // Sizes are in bytes and are drawn until they cover the stream, so the last block may
        // reach past its end. One draw in five gives 0 to 9 bytes, which allows empty blocks and
        // cuts in the middle of a sample.
        for (size_t total = 0; total < pcm.size();) {
            // From single bytes to many frames at once.
            const int64_t size = std::uniform_int_distribution<int64_t>(0, 4)(random) == 0
                                     ? std::uniform_int_distribution<int64_t>(0, 9)(random)
                                     : std::uniform_int_distribution<int64_t>(10, 400000)(random);
            blocks.push_back(size);
            total += static_cast<size_t>(size);
        }
        // A fiftieth of a second: 882 samples per channel at 44100 Hz and 960 at 48000 Hz.
        const int32_t n = format.rate / 50;
        const StreamResults plain = AnalyzeInBlocks(pcm, n, format.channels, {}, AnalysisKernel::kPlain);
        EXPECT_EQ(plain.seconds.size(), 4u);
        EXPECT_TRUE(AnalyzeInBlocks(pcm, n, format.channels, blocks, GetParam()) == plain)
            << format.rate << " Hz, " << format.channels << " channels";
    }
}

TEST_P(KernelEquivalence, GatherReadsTheSameSamplesFromAnyAddressAndNothingBeyond) {
    std::mt19937 random(7);
    // The stride is the distance in bytes from one gathered sample to the next; each sample takes
    // the first two bytes of its stride.
    for (int64_t stride : {4, 8, 6, 12}) {
        for (int32_t length : {480, 441, 8, 7, 1}) {
            for (int32_t offset : {0, 1, 3}) {
                // The frame's bytes end exactly at the end of the allocation, so
                // that the sanitizer sees any read past them.
                const size_t size = static_cast<size_t>(length * stride);
                std::vector<unsigned char> bytes(size + static_cast<size_t>(offset));
                for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
                std::vector<int16_t> plain(static_cast<size_t>(length)), fast(plain.size());
                // Offsets 1 and 3 put the 16-bit samples off their natural alignment relative to
                // the start of the buffer.
                const unsigned char* start = bytes.data() + offset;
                GatherFirstChannel(AnalysisKernel::kPlain, start, stride, length, plain.data());
                GatherFirstChannel(GetParam(), start, stride, length, fast.data());
                EXPECT_EQ(plain, fast) << "stride " << stride << " length " << length << " offset " << offset;
                // The expected value is built from bytes, low byte first, whatever the order of
                // the host: 0x34, 0x12 gives 0x1234. It checks the plain form on its own, not just
                // against the kernel.
                const int16_t first = static_cast<int16_t>(start[0] | (start[1] << 8));
                EXPECT_EQ(plain[0], first);
            }
        }
    }
}

TEST(KernelSelection, EveryAnalyzerStartsWithTheFastestAndRefusesWhatCannotRun) {
    CAudioAnalyzer analyzer;
    EXPECT_EQ(analyzer.SelectedKernel(), FastestKernel());
    EXPECT_TRUE(KernelRuns(AnalysisKernel::kPlain));
    for (AnalysisKernel kernel : kEveryKernel) {
        EXPECT_EQ(analyzer.SelectKernel(kernel), KernelRuns(kernel));
        if (KernelRuns(kernel)) {
            EXPECT_EQ(analyzer.SelectedKernel(), kernel);
        }
    }
#if defined(__i386__) || defined(__x86_64__)
    // SSE2 is the floor of every x86 build of this engine.
    EXPECT_TRUE(KernelRuns(AnalysisKernel::kSse2));
#endif
}

INSTANTIATE_TEST_SUITE_P(Kernels, KernelEquivalence,
                         ::testing::Values(AnalysisKernel::kSse2, AnalysisKernel::kAvx2, AnalysisKernel::kAvxVnni,
                                           AnalysisKernel::kAvx512),
                         [](const ::testing::TestParamInfo<AnalysisKernel>& kernel) {
                             return std::string(KernelName(kernel.param));
                         });

}  // namespace

namespace {

// Second-aligned chunks of one stream, analysed by analyzers on their own
// threads, give the whole stream's seconds when put back in order.
TEST(ParallelAnalyzers, SecondAlignedChunksGiveTheWholeStream) {
    const auto pcm = SyntheticPcm(44100, 2, 8.0, 77);
    const StreamResults whole = AnalyzeInBlocks(pcm, 882, 2, {});
    ASSERT_EQ(whole.seconds.size(), 8u);
    // Two channels of two bytes make 4 bytes per sample time, so a second is 176400 bytes.
    const size_t secondBytes = 44100 * 4;
    constexpr int kThreads = 4;
    // The vector has its full size before any thread starts and is not resized while they run.
    // Each thread writes only its own element, so no lock is needed.
    std::vector<StreamResults> parts(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The loop changes t while the threads run, so each thread takes a copy; the other
        // captured objects outlive the threads, which are joined below.
        threads.emplace_back([&, t] {
            // Each thread takes two seconds: thread 3 starts at byte 1058400 and ends at 1411200,
            // the end of the eighth second. A second holds exactly 50 frames of 882 samples, so no
            // frame is split between chunks.
            const size_t begin = static_cast<size_t>(t) * 2 * secondBytes;
            const std::vector<unsigned char> chunk(pcm.begin() + static_cast<std::ptrdiff_t>(begin),
                                                   pcm.begin() + static_cast<std::ptrdiff_t>(begin + 2 * secondBytes));
            parts[static_cast<size_t>(t)] = AnalyzeInBlocks(chunk, 882, 2, {}, FastestKernel());
        });
    }
    // All threads must finish before parts is read. The results are then appended by thread
    // number, which is stream order, not in the order the threads finished.
    for (std::thread& thread : threads) thread.join();
    StreamResults joined;
    for (const StreamResults& part : parts) {
        joined.seconds.insert(joined.seconds.end(), part.seconds.begin(), part.seconds.end());
        joined.features.insert(joined.features.end(), part.features.begin(), part.features.end());
    }
    EXPECT_TRUE(joined == whole);
}

}  // namespace

namespace {

// The check names the earliest step that differs, in the earliest frame that
// differs, at the element where it differs; any NaN equals any NaN, but -0.0
// is not 0.0.
TEST(KernelCheck, FirstDifferenceNamesTheFrameTheStepAndTheElement) {
    const int32_t n = 160, p = 8, count = 3;
    std::vector<double> window(static_cast<size_t>(n));
    BuildHammingWindow(window.data(), n);
    const auto frames = HardFrames(n, count, 3);
    const FrameBatch batch{frames.data(), count, window.data()};
    BatchWorkspace expected;
    ASSERT_TRUE(expected.Allocate(n, p));
    AnalyzeFrames(AnalysisKernel::kPlain, batch, expected);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Arrays hold one row per frame, so {2, 5, 3} changes lpc[2 * 9 + 3]. Frame 0 is silent and
    // its lags hold NaN; adding to NaN leaves NaN, which counts as equal, so the changes to float
    // arrays use frames 1 and 2. The model case only turns a 0.0 into -0.0, at a lag past n / 2.
    const struct {
        int32_t frame, step, index;
        // The lambdas capture nothing, which is what lets them convert to this plain function
        // pointer; the frame and index must come in as arguments.
        void (*change)(const BatchView& v, int32_t frame, int32_t index);
    } cases[] = {
        {2, 1, 7, [](const BatchView& v, int32_t f, int32_t i) { v.windowed[f * v.n + i] ^= 1; }},
        {1, 2, 5, [](const BatchView& v, int32_t f, int32_t i) { v.autocorrelation[f * v.n + i] += 1.0f; }},
        {1, 2, 0, [](const BatchView& v, int32_t f, int32_t) { v.features[f].periodicity += 1.0f; }},
        {0, 3, 0, [](const BatchView& v, int32_t f, int32_t) { v.features[f].zeroCrossings += 1; }},
        {0, 4, 0, [](const BatchView& v, int32_t f, int32_t) { v.features[f].weightedMagnitude += 1.0; }},
        {2, 5, 3, [](const BatchView& v, int32_t f, int32_t i) { v.lpc[f * (v.p + 1) + i] += 1.0f; }},
        {2, 6, 8, [](const BatchView& v, int32_t f, int32_t i) { v.coefficients[f * (v.p + 1) + i] += 1.0f; }},
        {1, 7, 100, [](const BatchView& v, int32_t f, int32_t i) { v.model[f * v.n + i] = -0.0f; }},
        {0, 8, 0, [](const BatchView& v, int32_t f, int32_t) { v.autocorrelationPeaks[f] += 1; }},
        {0, 9, 0, [](const BatchView& v, int32_t f, int32_t) { v.modelPeaks[f] += 1; }},
        {1, 10, 0, [](const BatchView& v, int32_t f, int32_t) { v.features[f].peakAgreement += 1.0; }},
        {1, 11, 0, [](const BatchView& v, int32_t f, int32_t) { v.features[f].thresholdCrossings += 1; }},
    };
    for (const auto& c : cases) {
        BatchWorkspace actual;
        ASSERT_TRUE(actual.Allocate(n, p));
        // Each case starts from a new analysis that is first shown to match, so the difference
        // found later comes from the change alone.
        AnalyzeFrames(AnalysisKernel::kPlain, batch, actual);
        ASSERT_EQ(FirstDifference(expected, actual, count).frame, -1);
        // The view refers to the workspace's own buffers: what is written through it is what
        // FirstDifference reads.
        const BatchView view = actual.View(batch);
        c.change(view, c.frame, c.index);
        // A later step of a later frame differs too: the earlier one is named.
        if (c.frame + 1 < count) view.features[c.frame + 1].thresholdCrossings += 1;
        const StepDifference d = FirstDifference(expected, actual, count);
        EXPECT_EQ(d.frame, c.frame) << "step " << c.step;
        EXPECT_EQ(d.step, c.step) << "step " << c.step;
        EXPECT_EQ(d.index, c.index) << "step " << c.step;
    }
    // Two NaN of different payloads are the same result.
    BatchWorkspace a, b;
    ASSERT_TRUE(a.Allocate(n, p));
    ASSERT_TRUE(b.Allocate(n, p));
    AnalyzeFrames(AnalysisKernel::kPlain, batch, a);
    AnalyzeFrames(AnalysisKernel::kPlain, batch, b);
    a.View(batch).model[5] = nan;
    // Negation flips the sign bit, so the two NaN have different bits and a comparison by bytes
    // would tell them apart.
    b.View(batch).model[5] = -nan;
    EXPECT_EQ(FirstDifference(a, b, count).frame, -1);
}

}  // namespace
