// Run labelling: a run is a maximal stretch of consecutive entries of equal
// classId. Every entry of the run from index f to e (exclusive) gets
// runStart = f, runEnd = e, runLength = e - f; classId and confidence stay.
#ifndef HARKWAVE_RESULTS_RUN_LABELS_H
#define HARKWAVE_RESULTS_RUN_LABELS_H

#include <vector>

#include "harkwave/second_result.h"

void LabelRuns(std::vector<SecondResult>& list);

#endif
