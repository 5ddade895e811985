// A stretch of whole seconds with its per-second results.
//
// GetLastSegment hands hosts the address of a Segment inside the store, valid
// until the store next changes (CommitSegment, ReportResults, OpenResultFile).
// On 32-bit Windows the record is 40 bytes: table pointer, 4 unused bytes,
// startSecond at 8, stopSecond at 16, the std::vector at 24 (libstdc++'s three
// pointers). The vector's memory comes from the shared C runtime heap.
#ifndef HARKWAVE_SEGMENT_H
#define HARKWAVE_SEGMENT_H

#include <cstdint>
#include <vector>

#include "harkwave/second_result.h"

class Segment {
public:
    Segment() = default;
    Segment(int64_t start, int64_t stop) : startSecond(start), stopSecond(stop) {}
    Segment(const Segment&) = default;
    Segment(Segment&&) noexcept = default;
    Segment& operator=(const Segment&) = default;
    Segment& operator=(Segment&&) noexcept = default;
    virtual ~Segment() = default;

    int64_t startSecond = 0;  // first second of the stretch
    int64_t stopSecond = 0;   // one past its last second
    std::vector<SecondResult> results;
};

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(Segment) == 40, "Segment is 40 bytes on 32-bit Windows");
static_assert(sizeof(std::vector<SecondResult>) == 12, "the list is three pointers");
#endif

#endif
