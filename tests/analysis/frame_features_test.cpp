// The frame steps on frames whose features can be worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "analysis/frame_features.h"
#include "analysis/hamming_window.h"

namespace {

class FrameSteps : public ::testing::TestWithParam<int32_t> {
protected:
    void SetUp() override {
        n = GetParam();
        p = n / 20;
        window.resize(static_cast<size_t>(n));
        BuildHammingWindow(window.data(), n);
        windowed.resize(window.size());
        autocorrelation.resize(window.size());
        model.assign(window.size(), 0.0f);
        lpc.resize(static_cast<size_t>(p + 1));
        coefficients.resize(lpc.size());
    }
    FrameFeatures Analyze(const std::vector<int16_t>& frame) {
        const FrameScratch scratch{windowed.data(), autocorrelation.data(), model.data(), lpc.data(),
                                   coefficients.data()};
        return AnalyzeFrame(frame.data(), window.data(), n, p, scratch);
    }
    std::vector<int16_t> Alternating(int16_t even, int16_t odd) const {
        std::vector<int16_t> frame(static_cast<size_t>(n));
        for (size_t i = 0; i < frame.size(); ++i) frame[i] = i % 2 == 0 ? even : odd;
        return frame;
    }

    int32_t n = 0, p = 0;
    std::vector<double> window;
    std::vector<int16_t> windowed;
    std::vector<float> autocorrelation, model, lpc, coefficients;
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

INSTANTIATE_TEST_SUITE_P(FrameLengths, FrameSteps, ::testing::Values(441, 480));

TEST(PeakAgreement, LagsLessThanTenApartAgree) {
    const struct {
        int32_t a, m;
        double expected;
    } cases[] = {{40, 49, 2.0}, {49, 40, 2.0}, {40, 50, 1.0}, {50, 40, 1.0}, {40, 40, 2.0},
                 {kNoPeak, 40, 0.0}, {40, kNoPeak, 0.0}, {kNoPeak, kNoPeak, 0.0}};
    for (const auto& c : cases) EXPECT_EQ(ComputePeakAgreement(c.a, c.m), c.expected) << c.a << " " << c.m;
}

class FirstPeak : public ::testing::Test {
protected:
    // n = 100, p = 5: a negative value at index 10, then a peak candidate at 30.
    void SetUp() override {
        v.assign(100, 0.05f);
        v[10] = -0.5f;
        Shape(30, 0.5f);
    }
    void Shape(size_t at, float top) {
        for (size_t d = 1; d <= 5; ++d) v[at - d] = v[at + d] = top - 0.01f * static_cast<float>(d);
        v[at] = top;
    }
    std::vector<float> v;
};

TEST_F(FirstPeak, StrictLocalMaximumAfterANegativeValue) {
    EXPECT_EQ(FindFirstPeak(v.data(), 100, 5), 30);
    Shape(60, 0.9f);
    EXPECT_EQ(FindFirstPeak(v.data(), 100, 5), 30);  // the lowest one, not the highest
}

TEST_F(FirstPeak, EqualNeighboursBlockAPeak) {
    for (size_t neighbour : {29u, 31u, 25u, 35u}) {
        SetUp();
        v[neighbour] = v[30];
        EXPECT_EQ(FindFirstPeak(v.data(), 100, 5), kNoPeak) << neighbour;
    }
}

TEST_F(FirstPeak, NeedsAValueAboveOneTenth) {
    Shape(30, 0.1f);  // the float nearest 0.1 lies above the double 0.1
    for (size_t d = 1; d <= 5; ++d) v[30 - d] = v[30 + d] = 0.09f;
    EXPECT_EQ(FindFirstPeak(v.data(), 100, 5), 30);
    v[30] = std::nextafter(0.1f, 0.0f);
    EXPECT_EQ(FindFirstPeak(v.data(), 100, 5), kNoPeak);
}

TEST_F(FirstPeak, NegativeValuesBelowTheOrderDoNotCount) {
    v[10] = 0.05f;
    v[3] = -0.5f;
    EXPECT_EQ(FindFirstPeak(v.data(), 100, 5), kNoPeak);
    v[30 - 6] = -0.1f;
    EXPECT_EQ(FindFirstPeak(v.data(), 100, 5), 30);
}

TEST_F(FirstPeak, SearchEndsSixBeforeTheEnd) {
    SetUp();
    v[10] = 0.05f;
    v[88] = -0.5f;
    Shape(94, 0.7f);  // would need index 99 as its right neighbour at distance 5
    EXPECT_EQ(FindFirstPeak(v.data(), 100, 5), 94);
    EXPECT_EQ(FindFirstPeak(v.data(), 99, 5), kNoPeak);
}

TEST(ThresholdCrossings, NotANumberKeepsTheState) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> m = {1.0f, 0.5f, nan, 0.05f, nan, 0.2f, 0.1f, -0.3f};
    // high, high, (high), low, (low), high, 0.1f is above 0.1 -> high, low
    EXPECT_EQ(CountThresholdCrossings(m.data(), static_cast<int32_t>(m.size())), 3);
}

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
