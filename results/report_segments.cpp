/*
 * Turns stored seconds into receiver calls: touching segments are joined first, then each segment
 * is walked run by run, with the time computed from the run's start and the value from each
 * record. All arithmetic saturates, so extreme labels or seconds give clamped results rather than
 * overflow.
 */
#include "results/report_segments.h"

#include <cstddef>
#include <new>

#include "results/merge_segments.h"
#include "results/saturate.h"
#include "results/time_range.h"

namespace {

constexpr int32_t kResultConstant = 64;

}  // namespace

int32_t ReportedValue(const SecondResult& record) {
    // A full 1.0 would add 100 and land on the next class: class 2 would give 200, the same as
    // class 3 at 0.0. With 0.99 it gives 199.
    const double confidence = record.confidence == 1.0 ? 0.99 : record.confidence;
    const int64_t classPart = (static_cast<int64_t>(record.classId) - 1) * 100;
    return SaturateToInt32(classPart + TruncateToInt32(confidence * 100.0));
}

int64_t ReportedTime(int64_t startSecond, int32_t runStart, int64_t j) {
    // With startSecond 10, runStart 4 and j 2 this is second 16, reported as 160000000.
    const int64_t second = SaturatingAdd(SaturatingAdd(startSecond, runStart), j);
    return SaturatingMul(second, kReferenceTimePerSecond);
}

void ReportSegment(const Segment& segment, ResultReceiver* receiver, uint32_t cookie) {
    if (receiver == nullptr) return;
    const std::vector<SecondResult>& list = segment.results;
    size_t k = 0;
    while (k < list.size()) {
        const SecondResult& first = list[k];
        // Only the run's first record decides its length: runStart 4 and runEnd 7 make three
        // calls, whatever labels the next two records hold.
        const int64_t n = SaturateToInt32(static_cast<int64_t>(first.runEnd) - first.runStart);
        if (n < 1) {
            ++k;
            continue;
        }
        const size_t left = list.size() - k;
        const size_t calls = static_cast<uint64_t>(n) < left ? static_cast<size_t>(n) : left;
        for (size_t j = 0; j < calls; ++j) {
            // The time counts on from the first record's runStart, while the value comes from the
            // record itself.
            const int64_t time = ReportedTime(segment.startSecond, first.runStart, static_cast<int64_t>(j));
            receiver->AddResult(cookie, kResultConstant, time, ReportedValue(list[k + j]));
        }
        if (calls < static_cast<uint64_t>(n)) return;
        k += calls;
    }
}

void ReportSegments(std::vector<Segment>& segments, ResultReceiver* receiver, uint32_t cookie) {
    // The try covers the merge alone, so a std::bad_alloc thrown by the receiver still reaches the
    // caller.
    try {
        MergeSegments(segments);
    } catch (const std::bad_alloc&) {
        // The joins made so far stay and every segment is whole: the walk
        // below reports every stored second all the same, once.
    }
    for (const Segment& segment : segments) ReportSegment(segment, receiver, cookie);
}
