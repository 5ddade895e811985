// Makes a per-second list exactly as long as the range startSecond .. stopSecond.
#ifndef HARKWAVE_RESULTS_FIT_TO_RANGE_H
#define HARKWAVE_RESULTS_FIT_TO_RANGE_H

#include <cstdint>
#include <vector>

#include "harkwave/second_result.h"

// An empty list, an empty or reversed range, or a list of the right length stay
// as they are; a longer list loses its tail; a shorter one is padded with copies
// of its last entry. The caller bounds the range (kMaxCommitSeconds): padding
// allocates one entry per missing second.
void FitToRange(std::vector<SecondResult>& list, int64_t startSecond, int64_t stopSecond);

#endif
