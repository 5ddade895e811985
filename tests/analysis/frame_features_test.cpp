// The frame steps on frames whose features can be worked out by hand, in
// every kernel: the vector forms must meet the same boundaries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "analysis/frame_batch.h"
#include "analysis/frame_features.h"
#include "analysis/hamming_window.h"
#include "tests/analysis/kernel_printing.h"

namespace {


std::string KernelParamName(const ::testing::TestParamInfo<AnalysisKernel>& info) {
    return KernelName(info.param);
}

void SkipUnlessRuns(AnalysisKernel kernel) {
    if (!KernelRuns(kernel)) GTEST_SKIP() << KernelName(kernel) << " is not in this build or does not run on this CPU";
}

// (frame length, kernel, position of the frame in its batch). The frame under
// test is analysed in a batch of full-scale noise, at the first or last place
// of an odd-sized batch, so that lanes and pairs of frames are mixed.
class FrameSteps : public ::testing::TestWithParam<std::tuple<int32_t, AnalysisKernel, int32_t>> {
protected:
    void SetUp() override {
        SkipUnlessRuns(std::get<1>(GetParam()));
        n = std::get<0>(GetParam());
        p = n / 20;
        window.resize(static_cast<size_t>(n));
        BuildHammingWindow(window.data(), n);
        ASSERT_TRUE(workspace.Allocate(n, p));
    }
    FrameFeatures Analyze(const std::vector<int16_t>& frame) {
        constexpr int32_t kCount = 5;
        std::vector<int16_t> frames(static_cast<size_t>(kCount * n));
        uint32_t noise = 1;
        for (int16_t& x : frames) x = static_cast<int16_t>((noise = noise * 1664525u + 1013904223u) >> 16);
        position = std::get<2>(GetParam()) == 0 ? 0 : kCount - 1;
        std::memcpy(frames.data() + position * n, frame.data(), frame.size() * sizeof(int16_t));
        AnalyzeFrames(std::get<1>(GetParam()), FrameBatch{frames.data(), kCount, window.data()}, workspace);
        autocorrelation.assign(workspace.Autocorrelation(position), workspace.Autocorrelation(position) + n);
        model.assign(workspace.Model(position), workspace.Model(position) + n);
        return workspace.Features(position);
    }
    std::vector<int16_t> Alternating(int16_t even, int16_t odd) const {
        std::vector<int16_t> frame(static_cast<size_t>(n));
        for (size_t i = 0; i < frame.size(); ++i) frame[i] = i % 2 == 0 ? even : odd;
        return frame;
    }

    int32_t n = 0, p = 0, position = 0;
    std::vector<double> window;
    BatchWorkspace workspace;
    std::vector<float> autocorrelation, model;
};

TEST_P(FrameSteps, WindowPeaksBelowOneInTheMiddle) {
    EXPECT_EQ(window[0], 0.54 - 0.46);
    const size_t middle = n == 441 ? 221 : 240;
    for (size_t i = 0; i < window.size(); ++i) {
        EXPECT_LT(window[i], 1.0);
        EXPECT_LE(window[i], window[middle]);
    }
}

TEST_P(FrameSteps, SilentFrame) {
    const FrameFeatures f = Analyze(std::vector<int16_t>(static_cast<size_t>(n), 0));
    EXPECT_EQ(f.periodicity, 0.0f);
    EXPECT_EQ(f.zeroCrossings, 0);
    EXPECT_EQ(f.weightedMagnitude, 0.0);
    EXPECT_EQ(f.peakAgreement, 0.0);
    // The computed lags are NaN and keep the state high; the 0.0 of the lags
    // from n / 2 on is the one crossing.
    EXPECT_EQ(f.thresholdCrossings, 1);
    EXPECT_EQ(model[0], 1.0f);
    for (int32_t i = 1; i < n / 2; ++i) EXPECT_TRUE(std::isnan(model[static_cast<size_t>(i)])) << i;
    for (int32_t i = n / 2; i < n; ++i) EXPECT_EQ(model[static_cast<size_t>(i)], 0.0f) << i;
    EXPECT_TRUE(std::isnan(autocorrelation[1]));
}

TEST_P(FrameSteps, ConstantFrameHasNoPeakAndNoPeriodicity) {
    const FrameFeatures f = Analyze(std::vector<int16_t>(static_cast<size_t>(n), 1000));
    EXPECT_EQ(f.zeroCrossings, 0);
    EXPECT_EQ(f.periodicity, 0.0f);
    EXPECT_EQ(FindFirstPeak(autocorrelation.data(), n, p), kNoPeak);
    EXPECT_EQ(f.peakAgreement, 0.0);
}

TEST_P(FrameSteps, ZeroCountsAsPositive) {
    EXPECT_EQ(Analyze(Alternating(0, -1000)).zeroCrossings, n - 1);
    EXPECT_EQ(Analyze(Alternating(0, 1000)).zeroCrossings, 0);
    EXPECT_EQ(Analyze(Alternating(0, -1)).zeroCrossings, 0);  // -1 * weight truncates to 0
}

TEST_P(FrameSteps, WeightedMagnitudeIsTheWindowedMeanOfMagnitudes) {
    const auto frame = Alternating(-300, 300);
    double sum = 0.0;
    for (size_t i = 0; i < frame.size(); ++i) sum += 300.0 * window[i];
    EXPECT_EQ(Analyze(frame).weightedMagnitude, sum / n);
}

// Full scale, -32768 included: every product and sum at its largest.
TEST_P(FrameSteps, FullScaleFrames) {
    const struct {
        const char* name;
        int16_t even, odd;
        int32_t zeroCrossings;
    } cases[] = {{"constant -32768", -32768, -32768, 0},
                 {"constant 32767", 32767, 32767, 0},
                 {"alternating 32767, -32768", 32767, -32768, n - 1}};
    for (const auto& c : cases) {
        const auto frame = Alternating(c.even, c.odd);
        const FrameFeatures f = Analyze(frame);
        double sum = 0.0;
        for (size_t i = 0; i < frame.size(); ++i) {
            const double weighted = static_cast<double>(frame[i]) * window[i];
            sum += frame[i] < 0 ? -weighted : weighted;
        }
        EXPECT_EQ(f.zeroCrossings, c.zeroCrossings) << c.name;
        EXPECT_EQ(f.weightedMagnitude, sum / n) << c.name;
        EXPECT_EQ(autocorrelation[0], 1.0f) << c.name;
        if (c.even == c.odd) {
            // No negative lag: no periodicity, no peak.
            EXPECT_EQ(f.periodicity, 0.0f) << c.name;
            EXPECT_EQ(f.peakAgreement, 0.0) << c.name;
        } else {
            // Lag 1 is the first negative one; the even lags after it are high.
            EXPECT_LT(autocorrelation[1], 0.0f) << c.name;
            EXPECT_GT(f.periodicity, 0.9f) << c.name;
            EXPECT_EQ(f.periodicity, autocorrelation[2]) << c.name;
        }
    }
}

TEST_P(FrameSteps, ToneGivesAPeakAtItsPeriod) {
    // A period of 50 decimated samples (441 Hz at 44100 samples/s).
    std::vector<int16_t> frame(static_cast<size_t>(n));
    for (size_t i = 0; i < frame.size(); ++i) {
        frame[i] = static_cast<int16_t>(std::lround(12000.0 * std::sin(2 * 3.14159265358979 * static_cast<double>(i) / 50.0)));
    }
    const FrameFeatures f = Analyze(frame);
    const int32_t peak = FindFirstPeak(autocorrelation.data(), n, p);
    EXPECT_GE(peak, 49);
    EXPECT_LE(peak, 51);
    EXPECT_GT(f.periodicity, 0.8f);
    EXPECT_GE(f.periodicity, autocorrelation[static_cast<size_t>(peak)]);
}

INSTANTIATE_TEST_SUITE_P(FrameLengths, FrameSteps,
                         ::testing::Combine(::testing::Values(441, 480), ::testing::ValuesIn(kEveryKernel),
                                            ::testing::Values(0, 1)),
                         [](const ::testing::TestParamInfo<FrameSteps::ParamType>& param) {
                             return std::to_string(std::get<0>(param.param)) + "_" +
                                    KernelName(std::get<1>(param.param)) + "_" +
                                    (std::get<2>(param.param) == 0 ? "first" : "last");
                         });

TEST(PeakAgreement, LagsLessThanTenApartAgree) {
    const struct {
        int32_t a, m;
        double expected;
    } cases[] = {{40, 49, 2.0}, {49, 40, 2.0}, {40, 50, 1.0}, {50, 40, 1.0}, {40, 40, 2.0},
                 {kNoPeak, 40, 0.0}, {40, kNoPeak, 0.0}, {kNoPeak, kNoPeak, 0.0}};
    for (const auto& c : cases) EXPECT_EQ(ComputePeakAgreement(c.a, c.m), c.expected) << c.a << " " << c.m;
}

class FirstPeak : public ::testing::TestWithParam<AnalysisKernel> {
protected:
    // n = 100, p = 5: a negative value at index 10, then a peak candidate at 30.
    void SetUp() override {
        SkipUnlessRuns(GetParam());
        Reset();
    }
    void Reset() {
        v.assign(100, 0.05f);
        v[10] = -0.5f;
        Shape(30, 0.5f);
    }
    void Shape(size_t at, float top) {
        for (size_t d = 1; d <= 5; ++d) v[at - d] = v[at + d] = top - 0.01f * static_cast<float>(d);
        v[at] = top;
    }
    int32_t Find(int32_t n, int32_t p = 5) const { return FindFirstPeak(GetParam(), v.data(), n, p); }
    std::vector<float> v;
};

TEST_P(FirstPeak, StrictLocalMaximumAfterANegativeValue) {
    EXPECT_EQ(Find(100), 30);
    Shape(60, 0.9f);
    EXPECT_EQ(Find(100), 30);  // the lowest one, not the highest
}

TEST_P(FirstPeak, EqualNeighboursBlockAPeak) {
    for (size_t neighbour : {29u, 31u, 25u, 35u}) {
        Reset();
        v[neighbour] = v[30];
        EXPECT_EQ(Find(100), kNoPeak) << neighbour;
    }
}

TEST_P(FirstPeak, NeedsAValueAboveOneTenth) {
    Shape(30, 0.1f);  // the float nearest 0.1 lies above the double 0.1
    for (size_t d = 1; d <= 5; ++d) v[30 - d] = v[30 + d] = 0.09f;
    EXPECT_EQ(Find(100), 30);
    v[30] = std::nextafter(0.1f, 0.0f);
    EXPECT_EQ(Find(100), kNoPeak);
}

TEST_P(FirstPeak, NegativeValuesBelowTheOrderDoNotCount) {
    v[10] = 0.05f;
    v[3] = -0.5f;
    EXPECT_EQ(Find(100), kNoPeak);
    v[30 - 6] = -0.1f;
    EXPECT_EQ(Find(100), 30);
}

// The last lag searched is n - 6, whose right neighbour at distance 5 is the
// last value: at every n around a vector's width, and with the first
// negative value just before it.
TEST_P(FirstPeak, SearchEndsSixBeforeTheEnd) {
    for (int32_t n = 40; n <= 100; ++n) {
        v.assign(100, 0.05f);
        const size_t last = static_cast<size_t>(n - 6);
        v[last - 6] = -0.5f;
        Shape(last, 0.7f);
        EXPECT_EQ(Find(n), n - 6) << n;
        EXPECT_EQ(Find(n - 1), kNoPeak) << n;  // would need a value past the end
    }
}

// The first lag searched is p, and a peak needs its neighbours at distance 5.
TEST_P(FirstPeak, SearchStartsAtTheOrder) {
    for (int32_t p : {5, 6, 7, 8, 9, 13}) {
        Reset();
        v[10] = 0.05f;
        v[static_cast<size_t>(p)] = -0.5f;  // the first value searched
        Shape(static_cast<size_t>(p + 6), 0.6f);
        EXPECT_EQ(Find(100, p), p + 6) << p;
        v[static_cast<size_t>(p)] = 0.05f;
        v[static_cast<size_t>(p - 1)] = -0.5f;  // before the search: no negative seen
        EXPECT_EQ(Find(100, p), kNoPeak) << p;
    }
}

// NaN fails every comparison: it is no negative value and no peak, and a
// NaN neighbour blocks a peak.
TEST_P(FirstPeak, NotANumberIsNeitherNegativeNorAPeak) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    v[10] = nan;
    EXPECT_EQ(Find(100), kNoPeak);
    Reset();
    v[31] = nan;
    EXPECT_EQ(Find(100), kNoPeak);
    Reset();
    v[35] = nan;
    EXPECT_EQ(Find(100), kNoPeak);
    Reset();
    v[30] = nan;
    Shape(60, 0.5f);
    EXPECT_EQ(Find(100), 60);
}

INSTANTIATE_TEST_SUITE_P(Kernels, FirstPeak, ::testing::ValuesIn(kEveryKernel), KernelParamName);

class ThresholdCrossings : public ::testing::TestWithParam<AnalysisKernel> {
protected:
    void SetUp() override { SkipUnlessRuns(GetParam()); }
    int32_t Count(const std::vector<float>& m) const {
        return CountThresholdCrossings(GetParam(), m.data(), static_cast<int32_t>(m.size()));
    }
};

TEST_P(ThresholdCrossings, NotANumberKeepsTheState) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> m = {1.0f, 0.5f, nan, 0.05f, nan, 0.2f, 0.1f, -0.3f};
    // high, high, (high), low, (low), high, 0.1f is above 0.1 -> high, low
    EXPECT_EQ(Count(m), 3);
}

// The level's edges: the float nearest 0.1 lies above the double 0.1, the
// float below it under; the start is high unless m[0] < 0.0. At every length
// around a vector's width, the edge values at every position.
TEST_P(ThresholdCrossings, TheLevelAtItsEdges) {
    const float above = 0.1f, below = std::nextafter(0.1f, 0.0f);
    for (int32_t n = 1; n <= 19; ++n) {
        for (int32_t at = 1; at < n; ++at) {
            std::vector<float> m(static_cast<size_t>(n), above);
            m[static_cast<size_t>(at)] = below;
            // One dip below the level: down and, unless it is the last value, up.
            EXPECT_EQ(Count(m), at == n - 1 ? 1 : 2) << n << " " << at;
            m[0] = -0.0f;  // not below 0.0: starts high
            EXPECT_EQ(Count(m), at == n - 1 ? 1 : 2) << n << " " << at;
            m[0] = -std::numeric_limits<float>::denorm_min();  // starts low
            EXPECT_EQ(Count(m), at == 1 ? (n == 2 ? 0 : 1) : (at == n - 1 ? 2 : 3)) << n << " " << at;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, ThresholdCrossings, ::testing::ValuesIn(kEveryKernel), KernelParamName);

TEST(LevinsonDurbin, FirstOrderCoefficientIsTheFirstLag) {
    // r = {1, 0.5}: a[1] = 0.5.
    float r[2] = {1.0f, 0.5f};
    float a[2] = {0.0f, 0.0f};
    SolveLevinsonDurbin(r, 1, a);
    EXPECT_EQ(r[0], 1.0f);
    EXPECT_EQ(r[1], 0.5f);
    // Second order for an AR(1) process: a[1] = rho, a[2] = 0.
    float r2[3] = {1.0f, 0.5f, 0.25f};
    float a2[3] = {};
    SolveLevinsonDurbin(r2, 2, a2);
    EXPECT_EQ(r2[1], 0.5f);
    EXPECT_EQ(r2[2], 0.0f);
    float zero[2] = {0.0f, 0.0f};
    SolveLevinsonDurbin(zero, 1, a);
    EXPECT_EQ(zero[0], 1e-30f);
}

}  // namespace
