/*
 * Gathers per-frame values until 50 frames are in, then reduces them to the second's seven
 * features and starts over. Add keeps the frames' values as well as sums, because the quiet test
 * needs a threshold that is known once the whole second is summed.
 */
#include "analysis/second_pool.h"

bool SecondPool::Add(float periodicity, int32_t zeroCrossings, double weightedMagnitude,
                     double peakAgreement, int32_t thresholdCrossings, SecondFeatures* features) {
    frameAgreements[frameCount] = peakAgreement;
    // Float to double is exact, so 0.3f becomes about 0.30000001 and does not count as below 0.3
    // in Complete.
    const double widened = static_cast<double>(periodicity);
    periodicitySum += widened;
    framePeriodicities[frameCount] = widened;
    zeroCrossingSum += static_cast<double>(zeroCrossings);
    magnitudeSum += weightedMagnitude;
    frameMagnitudes[frameCount] = weightedMagnitude;
    thresholdCrossingSum += static_cast<double>(thresholdCrossings);
    ++frameCount;
    if (frameCount < kFramesPerSecond) {
        return false;
    }
    *features = Complete();
    Clear();
    return true;
}

void SecondPool::Clear() {
    // The arrays keep old values; Complete reads no entry at or past frameCount.
    frameCount = 0;
    periodicitySum = 0.0;
    zeroCrossingSum = 0.0;
    magnitudeSum = 0.0;
    thresholdCrossingSum = 0.0;
}

SecondFeatures SecondPool::Complete() const {
    // Half the mean of 50 frames: a sum of 50000 gives mean 1000 and threshold 500. An all-zero
    // second has threshold 0 and no quiet frames.
    const double quietThreshold = magnitudeSum * 0.01;
    int32_t agreeing = 0;
    int32_t quiet = 0;
    int32_t aperiodic = 0;
    for (int32_t i = 0; i < frameCount; ++i) {
        agreeing += frameAgreements[i] > 1.5 ? 1 : 0;
        quiet += frameMagnitudes[i] < quietThreshold ? 1 : 0;
        aperiodic += framePeriodicities[i] < 0.3 ? 1 : 0;
    }
    const double frames = static_cast<double>(frameCount);
    SecondFeatures f{};
    // 0.02 is 1/50, right because Add calls Complete with exactly 50 frames.
    f[kMeanZeroCrossings] = zeroCrossingSum * 0.02;
    f[kMeanThresholdCrossings] = thresholdCrossingSum * 0.02;
    f[kMeanPeriodicity] = periodicitySum * 0.02;
    // The ratios divide by the count while quietRatio multiplies by 0.02: for
    // counts 35, 41 and 47 the two differ in the last bit.
    f[kAgreementRatio] = static_cast<double>(agreeing) / frames;
    f[kMeanMagnitude] = magnitudeSum * 0.02;
    f[kQuietRatio] = static_cast<double>(quiet) * 0.02;
    f[kAperiodicRatio] = static_cast<double>(aperiodic) / frames;
    return f;
}
