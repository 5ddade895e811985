// Bounds of the result file format, shared by its reader and its writer.
#ifndef HARKWAVE_RESULTS_RESULT_FILE_LIMITS_H
#define HARKWAVE_RESULTS_RESULT_FILE_LIMITS_H

#include <cstdint>

#include "harkwave/segment.h"
#include "results/saturate.h"

// A file that announces more segments than it holds gets an empty segment per
// missing one; this caps the store a file can give.
constexpr int32_t kMaxResultFileSegments = 1000000;

// How many record lines the reader takes for a segment: stop - start of the
// 32-bit seconds, saturated; 0 or less means none.
inline int32_t ResultFileRecordCount(int32_t startSecond, int32_t stopSecond) {
    return SaturateToInt32(static_cast<int64_t>(stopSecond) - startSecond);
}
inline int64_t ResultFileRecordCount(const Segment& segment) {
    // Seconds outside 32 bits do not occur in a file; compare in 64 bits then.
    if (segment.startSecond < INT32_MIN || segment.startSecond > INT32_MAX ||
        segment.stopSecond < INT32_MIN || segment.stopSecond > INT32_MAX)
        return SaturatingSub(segment.stopSecond, segment.startSecond);
    return ResultFileRecordCount(static_cast<int32_t>(segment.startSecond),
                                 static_cast<int32_t>(segment.stopSecond));
}

#endif
