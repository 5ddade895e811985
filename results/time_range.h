// The host's reference times (signed 64-bit counts of 100 ns) and whole seconds.
#ifndef HARKWAVE_RESULTS_TIME_RANGE_H
#define HARKWAVE_RESULTS_TIME_RANGE_H

#include <cstdint>

constexpr int64_t kReferenceTimePerSecond = 10000000;

// Whole seconds, truncated toward zero: 1.5 s gives 1, -1.5 s gives -1.
constexpr int64_t ReferenceTimeToSeconds(int64_t referenceTime) {
    return referenceTime / kReferenceTimePerSecond;
}

#endif
