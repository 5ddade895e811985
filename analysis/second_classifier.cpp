/*
 * Turns the seven features of a second into a class and a confidence by comparing them with fixed
 * limits. ClassifySecond chooses one of three subtrees: low mean periodicity leads to the
 * aperiodic one, and the rest are split by mean magnitude. Each path ends in Leaf with a constant
 * class and confidence; nothing is kept between calls.
 */
#include "analysis/second_classifier.h"

namespace {

SecondClass Leaf(int32_t classId, double confidence) {
    SecondClass result;
    result.classId = classId;
    result.confidence = confidence;
    return result;
}

SecondClass ClassifyAperiodic(const SecondFeatures& f) {
    if (f[kMeanZeroCrossings] < 21.02) return Leaf(2, 1.0);
    // The form !(x < c) sends a NaN the same way as a value at or above the limit.
    if (!(f[kMeanThresholdCrossings] < 6.0)) return Leaf(1, 0.99);
    if (!(f[kQuietRatio] < 0.6)) return Leaf(1, 1.0);
    if (f[kMeanMagnitude] < 802.4) return Leaf(3, 0.7);
    return Leaf(3, 0.9);
}

SecondClass ClassifyPeriodicSoft(const SecondFeatures& f) {
    if (f[kAgreementRatio] < 0.92) {
        if (f[kMeanZeroCrossings] < 22.3) return Leaf(2, 0.99);
        if (f[kMeanThresholdCrossings] < 19.76) {
            if (f[kQuietRatio] < 0.04) {
                return f[kAperiodicRatio] < 0.12 ? Leaf(1, 0.7) : Leaf(3, 0.5);
            }
            // Both outcomes are class 1; the aperiodic ratio changes nothing but the confidence
            // here.
            return f[kAperiodicRatio] < 0.06 ? Leaf(1, 0.75) : Leaf(1, 0.92);
        }
        return f[kQuietRatio] < 0.04 ? Leaf(3, 0.99) : Leaf(2, 0.99);
    }
    if (!(f[kAperiodicRatio] < 0.08)) return Leaf(1, 0.99);
    if (f[kQuietRatio] < 0.18) return Leaf(2, 0.99);
    if (f[kMeanZeroCrossings] < 32.86) return Leaf(2, 0.99);
    return Leaf(1, 0.99);
}

SecondClass ClassifyPeriodicLoud(const SecondFeatures& f) {
    if (!(f[kQuietRatio] < 0.28) || !(f[kAperiodicRatio] < 0.64)) return Leaf(1, 0.99);
    if (f[kMeanZeroCrossings] < 36.42) {
        return f[kAgreementRatio] < 0.36 ? Leaf(3, 0.9) : Leaf(2, 0.8);
    }
    if (f[kMeanThresholdCrossings] < 5.24) {
        return f[kAgreementRatio] < 0.58 ? Leaf(2, 0.99) : Leaf(2, 0.7);
    }
    return f[kAgreementRatio] < 0.38 ? Leaf(1, 0.99) : Leaf(2, 0.7);
}

}  // namespace

SecondClass ClassifySecond(const SecondFeatures& features) {
    if (features[kMeanPeriodicity] < 0.296545) return ClassifyAperiodic(features);
    // Reached with periodicity of at least 0.296545, so neither periodic subtree tests it again.
    if (features[kMeanMagnitude] < 1772.68) return ClassifyPeriodicSoft(features);
    return ClassifyPeriodicLoud(features);
}
