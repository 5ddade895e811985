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

void VisitSegment(const Segment& segment, ReportVisitor& visitor) {
    const std::vector<SecondResult>& list = segment.results;
    size_t k = 0;
    while (k < list.size()) {
        const SecondResult& first = list[k];
        const int64_t n = SaturateToInt32(static_cast<int64_t>(first.runEnd) - first.runStart);
        if (n < 1) {
            ++k;
            continue;
        }
        const size_t left = list.size() - k;
        const size_t visits = static_cast<uint64_t>(n) < left ? static_cast<size_t>(n) : left;
        for (size_t j = 0; j < visits; ++j) {
            const SecondResult& record = list[k + j];
            const int64_t time = ReportedTime(segment.startSecond, first.runStart, static_cast<int64_t>(j));
            visitor.VisitSecond(time, ReportedValue(record), record);
        }
        if (visits < static_cast<uint64_t>(n)) return;
        k += visits;
    }
}

void VisitReport(std::vector<Segment>& segments, ReportVisitor& visitor) {
    try {
        MergeSegments(segments);
    } catch (const std::bad_alloc&) {
        // The joins made so far stay and every segment is whole: the walk
        // below visits every stored second all the same, once.
    }
    for (const Segment& segment : segments) VisitSegment(segment, visitor);
}

namespace {

// The visits as the receiver's calls; none without a receiver.
class ReceiverVisitor final : public ReportVisitor {
public:
    ReceiverVisitor(ResultReceiver* receiver, uint32_t cookie) : receiver_(receiver), cookie_(cookie) {}
    void VisitSecond(int64_t time, int32_t value, const SecondResult&) override {
        if (receiver_ != nullptr) receiver_->AddResult(cookie_, kResultConstant, time, value);
    }

private:
    ResultReceiver* receiver_;
    uint32_t cookie_;
};

}  // namespace

void ReportSegment(const Segment& segment, ResultReceiver* receiver, uint32_t cookie) {
    if (receiver == nullptr) return;
    ReceiverVisitor visitor(receiver, cookie);
    VisitSegment(segment, visitor);
}

void ReportSegments(std::vector<Segment>& segments, ResultReceiver* receiver, uint32_t cookie) {
    ReceiverVisitor visitor(receiver, cookie);
    VisitReport(segments, visitor);
}
