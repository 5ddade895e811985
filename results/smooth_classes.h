// Removes isolated one-second class changes: front to back, an entry whose
// classId differs from both neighbours takes the classId and confidence of its
// left neighbour, which may itself have just changed (1 2 3 1 becomes 1 1 1 1).
// Run fields stay; the first and last entries never change.
#ifndef HARKWAVE_RESULTS_SMOOTH_CLASSES_H
#define HARKWAVE_RESULTS_SMOOTH_CLASSES_H

#include <vector>

#include "harkwave/second_result.h"

void SmoothClasses(std::vector<SecondResult>& list);

#endif
