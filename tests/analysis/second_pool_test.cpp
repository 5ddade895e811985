// Pooling of 50 frames into the seven per-second features.
#include <gtest/gtest.h>

#include "analysis/audio_analyzer.h"
#include "analysis/second_pool.h"

namespace {

// The defaults describe a frame that counts toward no ratio: periodicity 0.5 is not aperiodic and
// agreement 1.0 is not above 1.5. A test changes only the fields it is about.
struct Frame {
    float periodicity = 0.5f;
    int32_t zeroCrossings = 30;
    double weightedMagnitude = 1000.0;
    double peakAgreement = 1.0;
    int32_t thresholdCrossings = 10;
};

// Feeds the frames to a new pool and returns what the last one completes. Callers pass 50 frames;
// with another count the check on done would fail.
SecondFeatures PoolSecond(const std::vector<Frame>& frames) {
    SecondPool pool;
    SecondFeatures features{};
    for (size_t i = 0; i < frames.size(); ++i) {
        const Frame& f = frames[i];
        const bool done = pool.Add(f.periodicity, f.zeroCrossings, f.weightedMagnitude, f.peakAgreement,
                                   f.thresholdCrossings, &features);
        // Add must report a full second on the last frame and on no earlier one.
        EXPECT_EQ(done, i + 1 == frames.size()) << i;
    }
    return features;
}

TEST(SecondPool, MeansAreSumsTimesOneFiftieth) {
    std::vector<Frame> frames(50);
    double periodicitySum = 0.0, magnitudeSum = 0.0;
    for (size_t i = 0; i < frames.size(); ++i) {
        frames[i].periodicity = 0.1f * static_cast<float>(i % 7);
        frames[i].zeroCrossings = static_cast<int32_t>(i);
        frames[i].weightedMagnitude = 10.0 + 0.3 * static_cast<double>(i);
        frames[i].thresholdCrossings = static_cast<int32_t>(i % 3);
        // Summed as double and in frame order, so that rounding matches the pool's and the means
        // can be compared exactly.
        periodicitySum += static_cast<double>(frames[i].periodicity);
        magnitudeSum += frames[i].weightedMagnitude;
    }
    const SecondFeatures f = PoolSecond(frames);
    // 0 + 1 + ... + 49 is 1225, a mean of 24.5.
    EXPECT_EQ(f[kMeanZeroCrossings], 1225.0 * 0.02);
    // i % 3 sums to 3 in each of 16 full rounds, then 0 and 1 for frames 48 and 49, which makes
    // 49.
    EXPECT_EQ(f[kMeanThresholdCrossings], 49.0 * 0.02);
    EXPECT_EQ(f[kMeanPeriodicity], periodicitySum * 0.02);
    EXPECT_EQ(f[kMeanMagnitude], magnitudeSum * 0.02);
}

TEST(SecondPool, RatiosUseTheirOwnForms) {
    // 35 of 50: count / 50 and count * 0.02 differ in the last bit.
    ASSERT_NE(35.0 / 50.0, 35.0 * 0.02);
    std::vector<Frame> frames(50);
    for (size_t i = 0; i < 35; ++i) {
        frames[i].peakAgreement = 2.0;
        frames[i].periodicity = 0.25f;
        // The mean is (35 * 1 + 15 * 1000) / 50 = 300.7, so half of it is 150.35: the 35 frames
        // lie below, the other 15 above.
        frames[i].weightedMagnitude = 1.0;  // below half the mean magnitude
    }
    const SecondFeatures f = PoolSecond(frames);
    EXPECT_EQ(f[kAgreementRatio], 35.0 / 50.0);
    EXPECT_EQ(f[kAperiodicRatio], 35.0 / 50.0);
    EXPECT_EQ(f[kQuietRatio], 35.0 * 0.02);
}

TEST(SecondPool, ThresholdsAreStrict) {
    std::vector<Frame> frames(50);
    frames[0].peakAgreement = 1.5 + 1e-12;  // above 1.5 counts
    frames[1].periodicity = 0.3f;          // the float 0.3 lies above 0.3: not aperiodic
    // The one frame that counts as aperiodic; the others keep 0.5, apart from frame 1.
    frames[2].periodicity = 0.29f;
    const SecondFeatures f = PoolSecond(frames);
    EXPECT_EQ(f[kAgreementRatio], 1.0 / 50.0);
    EXPECT_EQ(f[kAperiodicRatio], 1.0 / 50.0);
}

TEST(SecondPool, SilentSecondHasNoQuietFrames) {
    std::vector<Frame> frames(50);
    // Mean and half mean are both 0, and no frame's 0 is below 0.
    for (Frame& frame : frames) frame.weightedMagnitude = 0.0;
    const SecondFeatures f = PoolSecond(frames);
    EXPECT_EQ(f[kQuietRatio], 0.0);
    EXPECT_EQ(f[kMeanMagnitude], 0.0);
}

TEST(PoolFrame, FortySixAgreeingFramesReachTheAtLeastBranch) {
    // meanPeriodicity 0.5, meanMagnitude 1000: item 2; agreementRatio exactly 0.92
    // goes to 2.2, whose first leaf (aperiodicRatio at least 0.08) gives class 1, 0.99;
    // 45 agreeing frames would give 2.1 and, with meanZeroCrossings 10, class 2, 0.99.
    for (int agreeing : {46, 45}) {
        CAudioAnalyzer analyzer;
        analyzer.KeepSecondFeatures(true);
        for (int i = 0; i < 50; ++i) {
            // Ten frames at 0.1 and forty at 0.6 give the mean 0.5 and an aperiodicRatio of 10 /
            // 50 = 0.2.
            analyzer.PoolFrame(i < 10 ? 0.1f : 0.6f, 10, 1000.0, i < agreeing ? 2.0 : 1.0, 3);
        }
        ASSERT_EQ(analyzer.SecondResults().size(), 1u);
        ASSERT_EQ(analyzer.SecondFeatureLog().size(), 1u);
        EXPECT_EQ(analyzer.SecondFeatureLog()[0][kAgreementRatio], agreeing / 50.0);
        EXPECT_EQ(analyzer.SecondResults()[0].classId, agreeing == 46 ? 1 : 2);
        EXPECT_EQ(analyzer.SecondResults()[0].confidence, 0.99);
    }
}

TEST(PoolFrame, ResetInMidSecondDropsThePooledFrames) {
    CAudioAnalyzer analyzer;
    analyzer.KeepSecondFeatures(true);
    for (int i = 0; i < 30; ++i) analyzer.PoolFrame(0.9f, 100, 5000.0, 2.0, 40);
    analyzer.ResetAnalysis();
    // If the 30 earlier frames were still pooled, the 20th of these would complete a second. None
    // may appear until the 50th.
    for (int i = 0; i < 49; ++i) analyzer.PoolFrame(0.25f, 10, 100.0, 0.0, 2);
    EXPECT_TRUE(analyzer.SecondResults().empty());
    analyzer.PoolFrame(0.25f, 10, 100.0, 0.0, 2);
    ASSERT_EQ(analyzer.SecondResults().size(), 1u);
    // 0.25 is exact in binary, so the sum is exact too. Any leftover frame with 0.9 would raise
    // it.
    EXPECT_EQ(analyzer.SecondFeatureLog()[0][kMeanPeriodicity], 50 * 0.25 * 0.02);
    EXPECT_EQ(analyzer.SecondFeatureLog()[0][kMeanZeroCrossings], 500.0 * 0.02);
    analyzer.ResetAnalysis();
    EXPECT_TRUE(analyzer.SecondResults().empty());
    EXPECT_TRUE(analyzer.SecondFeatureLog().empty());
}

TEST(PoolFrame, FeatureLogIsOptIn) {
    CAudioAnalyzer analyzer;
    for (int i = 0; i < 100; ++i) analyzer.PoolFrame(0.25f, 10, 100.0, 0.0, 2);
    EXPECT_EQ(analyzer.SecondResults().size(), 2u);
    EXPECT_TRUE(analyzer.SecondFeatureLog().empty());
    // Pooling alone leaves the run fields at 0.
    for (const SecondResult& r : analyzer.SecondResults()) {
        EXPECT_EQ(r.runStart, 0);
        EXPECT_EQ(r.runEnd, 0);
        EXPECT_EQ(r.runLength, 0);
    }
}

}  // namespace
