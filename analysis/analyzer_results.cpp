// The analyzer's result handling: its members forward to results/, and no
// exception (memory exhausted) leaves them.
#include "analysis/audio_analyzer.h"

#include <new>

#include "results/commit_segment.h"
#include "results/merge_segments.h"
#include "results/report_segments.h"
#include "results/result_file_reader.h"
#include "results/smooth_classes.h"
#include "results/time_range.h"

// Both ends are converted from 100 ns units here, so the rest of the class works in whole seconds.
// The order of the two ends is not checked.
void CAudioAnalyzer::SetTimeRange(int64_t startTime, int64_t stopTime) {
    startSecond = ReferenceTimeToSeconds(startTime);
    stopSecond = ReferenceTimeToSeconds(stopTime);
}

void CAudioAnalyzer::GetTimeRange(int64_t* startSecondOut, int64_t* stopSecondOut) const {
    // Either pointer may be null when the caller wants only the other end.
    if (startSecondOut != nullptr) *startSecondOut = startSecond;
    if (stopSecondOut != nullptr) *stopSecondOut = stopSecond;
}

CommitOutcome CAudioAnalyzer::CommitSegmentOutcome() {
    try {
        return StoreSegment(secondResults, segments, startSecond, stopSecond);
    } catch (const std::bad_alloc&) {
        return CommitOutcome::kOutOfMemory;
    }
}

// False covers both a refused commit and exhausted memory; CommitSegmentOutcome tells them apart.
bool CAudioAnalyzer::CommitSegment() { return CommitSegmentOutcome() == CommitOutcome::kStored; }

// The leading :: selects the free function from results/. Without it the name would find this
// member, which takes no argument. SmoothClasses and the other forwarders need it for the same
// reason.
void CAudioAnalyzer::MergeSegments() {
    try {
        ::MergeSegments(segments);
    } catch (const std::bad_alloc&) {
        // The store keeps the joins made so far; every segment is still whole.
    }
}

LoadOutcome CAudioAnalyzer::LoadResultFileOutcome(const char* path, ResultFileNotes* notes) {
    try {
        return ::LoadResultFile(path, segments, notes) ? LoadOutcome::kLoaded : LoadOutcome::kCannotOpen;
    } catch (const std::bad_alloc&) {
        // Leaves an empty store rather than part of a file. The segments held before the call are
        // gone too.
        segments.clear();
        return LoadOutcome::kOutOfMemory;
    }
}

int32_t CAudioAnalyzer::LoadResultFile(const char* path) {
    LoadResultFileOutcome(path);
    return 0;
}

void CAudioAnalyzer::SmoothClasses() { ::SmoothClasses(secondResults); }

// Has no try block, so that what the receiver throws passes through to the caller.
int32_t CAudioAnalyzer::ReportSegments(ResultReceiver* receiver, uint32_t cookie) {
    ::ReportSegments(segments, receiver, cookie);
    return 0;
}
