/*
 * Gives the wording for each feature of a second, which the HTML page's data lists in feature
 * order.
 */
#include "outputs/feature_descriptions.h"

namespace {

// Entries are matched by position alone, so their order must follow the feature indexes. A missing
// last entry would still compile but leave a null pointer.
const char* const kDescriptions[kSecondFeatureCount] = {
    // kMeanZeroCrossings
    "Sign changes per 20 ms frame, averaged over the second: many in hiss and noise, few in hum and voiced sound.",
    // kMeanThresholdCrossings
    "How often the frame's linear-prediction model of its autocorrelation crosses 0.1, averaged: more in rich, "
    "changing spectra.",
    // kMeanPeriodicity
    "How strongly each frame repeats itself (its highest autocorrelation after the first negative lag), averaged: "
    "near 1 for steady tones, near 0 for noise.",
    // kAgreementRatio
    "Share of frames whose autocorrelation and its linear-prediction model peak at about the same lag.",
    // kMeanMagnitude
    "Mean absolute sample value of a frame (window-weighted), averaged: the loudness of the second, 0 to 32768.",
    // kQuietRatio
    "Share of frames quieter than half the second's mean magnitude: high where speech pauses between syllables.",
    // kAperiodicRatio
    "Share of frames whose periodicity is below 0.3: unvoiced or noisy frames.",
};

}  // namespace

const char* FeatureDescription(int index) {
    // An index out of range, negative included, gives an empty string, so the caller can build a
    // std::string from the result.
    return index >= 0 && index < kSecondFeatureCount ? kDescriptions[index] : "";
}
