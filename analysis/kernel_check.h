// Where two computations of a batch part ways: the tool of the kernel check
// build and of the kernel tests.
#ifndef HARKWAVE_ANALYSIS_KERNEL_CHECK_H
#define HARKWAVE_ANALYSIS_KERNEL_CHECK_H

#include <cstdint>

#include "analysis/batch_workspace.h"

struct StepDifference {
    int32_t frame = -1;         // -1: none
    int32_t step = 0;           // 1 ... 11, in the order the steps run
    const char* stepName = "";  // the step's operation
    int32_t index = 0;          // the first differing element of its output
};

// The first frame of frames 0 ... count - 1 whose outputs differ, and in it
// the earliest step: the step that parted ways, since every later one reads
// it. Bits are compared, except that any NaN equals any NaN (a NaN's payload
// is no result).
StepDifference FirstDifference(const BatchWorkspace& expected, const BatchWorkspace& actual, int32_t count);

#endif
