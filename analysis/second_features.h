// The seven features of one second, in the order the decision tree reads them.
#ifndef HARKWAVE_ANALYSIS_SECOND_FEATURES_H
#define HARKWAVE_ANALYSIS_SECOND_FEATURES_H

#include <array>

enum SecondFeatureIndex {
    kMeanZeroCrossings = 0,
    kMeanThresholdCrossings = 1,
    kMeanPeriodicity = 2,
    kAgreementRatio = 3,
    kMeanMagnitude = 4,
    kQuietRatio = 5,
    kAperiodicRatio = 6,
    kSecondFeatureCount = 7
};
using SecondFeatures = std::array<double, kSecondFeatureCount>;

// Their names in every output, in the same order.
inline constexpr const char* kSecondFeatureNames[kSecondFeatureCount] = {
    "meanZeroCrossings", "meanThresholdCrossings", "meanPeriodicity", "agreementRatio",
    "meanMagnitude",     "quietRatio",             "aperiodicRatio"};

#endif
