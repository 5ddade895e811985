// The result of one second of audio. Hosts read lists of these in memory, so
// the layout is binding: 24 bytes, five fields, nothing between them.
#ifndef HARKWAVE_SECOND_RESULT_H
#define HARKWAVE_SECOND_RESULT_H

#include <cstddef>
#include <cstdint>

struct SecondResult {
    int32_t classId = 0;    // 1, 2 or 3 from the classifier; anything from a result file
    int32_t runStart = 0;   // index of the first entry of this entry's run
    int32_t runEnd = 0;     // index one past the last entry of the run
    int32_t runLength = 0;  // runEnd - runStart when the run was labelled
    double confidence = 0.0;
};

static_assert(sizeof(SecondResult) == 24, "SecondResult is 24 bytes");
static_assert(offsetof(SecondResult, classId) == 0, "classId at 0");
static_assert(offsetof(SecondResult, runStart) == 4, "runStart at 4");
static_assert(offsetof(SecondResult, runEnd) == 8, "runEnd at 8");
static_assert(offsetof(SecondResult, runLength) == 12, "runLength at 12");
static_assert(offsetof(SecondResult, confidence) == 16, "confidence at 16");

inline bool operator==(const SecondResult& a, const SecondResult& b) {
    return a.classId == b.classId && a.runStart == b.runStart && a.runEnd == b.runEnd &&
           a.runLength == b.runLength && a.confidence == b.confidence;
}
inline bool operator!=(const SecondResult& a, const SecondResult& b) { return !(a == b); }

#endif
