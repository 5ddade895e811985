// Per-second pooling: collects the features of 50 consecutive frames and turns
// them into the seven features of the second.
#ifndef HARKWAVE_ANALYSIS_SECOND_POOL_H
#define HARKWAVE_ANALYSIS_SECOND_POOL_H

#include <array>
#include <cstdint>

#include "analysis/second_features.h"

constexpr int32_t kFramesPerSecond = 50;

class SecondPool {
public:
    // Adds one frame; true when it was the 50th of its second, in which case
    // *features holds the second's features and the pool is empty again.
    bool Add(float periodicity, int32_t zeroCrossings, double weightedMagnitude,
             double peakAgreement, int32_t thresholdCrossings, SecondFeatures* features);

    // Drops the frames of the second in progress.
    void Clear();

    int32_t FrameCount() const { return frameCount; }

private:
    SecondFeatures Complete() const;

    // The per-frame lists hold the frames of the current second in order; each
    // sum covers exactly those frames, added in frame order.
    std::array<double, kFramesPerSecond> framePeriodicities{};
    std::array<double, kFramesPerSecond> frameAgreements{};
    std::array<double, kFramesPerSecond> frameMagnitudes{};
    int32_t frameCount = 0;
    double periodicitySum = 0.0;
    double zeroCrossingSum = 0.0;
    double magnitudeSum = 0.0;
    double thresholdCrossingSum = 0.0;
};

#endif
