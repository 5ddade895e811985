/*
 * Compares the stored outputs of two workspaces frame by frame and reports the first mismatch in
 * step order. Each step is reduced to the index of its first differing element, or -1, and the
 * first entry that is not -1 becomes the result.
 */
#include "analysis/kernel_check.h"

#include <cstring>

namespace {

template <typename T>
bool SameBits(T a, T b) {
    // Only a NaN differs from itself, so integers go straight to the byte comparison, which also
    // tells 0.0 from -0.0.
    if (a != a && b != b) return true;  // NaN
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The first index below length where the sequences differ, or -1.
template <typename T>
int32_t FirstDifferingIndex(const T* a, const T* b, int32_t length) {
    for (int32_t i = 0; i < length; ++i) {
        if (!SameBits(a[i], b[i])) return i;
    }
    return -1;
}

}  // namespace

StepDifference FirstDifference(const BatchWorkspace& expected, const BatchWorkspace& actual, int32_t count) {
    // Lengths come from expected alone, so actual must have the same frame length and order.
    const int32_t n = expected.FrameLength();
    const int32_t orders = expected.Order() + 1;
    for (int32_t f = 0; f < count; ++f) {
        const FrameFeatures& e = expected.Features(f);
        const FrameFeatures& a = actual.Features(f);
        // Step 2 has two outputs; its returned periodicity is compared only when the whole
        // sequence agrees, and then reports index 0.
        const int32_t autocorrelationAt = FirstDifferingIndex(expected.Autocorrelation(f), actual.Autocorrelation(f), n);
        const struct {
            const char* name;
            int32_t index;  // -1: the same
        } steps[] = {
            {"ApplyWindow", FirstDifferingIndex(expected.Windowed(f), actual.Windowed(f), n)},
            {"ComputePeriodicity", autocorrelationAt >= 0 ? autocorrelationAt
                                   : SameBits(e.periodicity, a.periodicity) ? -1 : 0},
            {"CountZeroCrossings", e.zeroCrossings == a.zeroCrossings ? -1 : 0},
            {"ComputeWeightedMagnitude", SameBits(e.weightedMagnitude, a.weightedMagnitude) ? -1 : 0},
            {"ComputeLpcAutocorrelation", FirstDifferingIndex(expected.Lpc(f), actual.Lpc(f), orders)},
            {"SolveLevinsonDurbin", FirstDifferingIndex(expected.Coefficients(f), actual.Coefficients(f), orders)},
            {"ExtendAutocorrelation", FirstDifferingIndex(expected.Model(f), actual.Model(f), n)},
            {"FindFirstPeak (autocorrelation)", expected.AutocorrelationPeak(f) == actual.AutocorrelationPeak(f) ? -1 : 0},
            {"FindFirstPeak (model)", expected.ModelPeak(f) == actual.ModelPeak(f) ? -1 : 0},
            {"ComputePeakAgreement", SameBits(e.peakAgreement, a.peakAgreement) ? -1 : 0},
            {"CountThresholdCrossings", e.thresholdCrossings == a.thresholdCrossings ? -1 : 0},
        };
        // The table's order gives the step number: if the first mismatch is in Lpc at element 3,
        // the result is step 5, index 3.
        for (int32_t s = 0; s < static_cast<int32_t>(sizeof steps / sizeof steps[0]); ++s) {
            if (steps[s].index >= 0) return StepDifference{f, s + 1, steps[s].name, steps[s].index};
        }
    }
    // The default frame of -1 reports agreement, also when count is 0.
    return StepDifference{};
}
