// Reporting the segment store to a receiver, one call per stored second.
#ifndef HARKWAVE_RESULTS_REPORT_SEGMENTS_H
#define HARKWAVE_RESULTS_REPORT_SEGMENTS_H

#include <cstdint>
#include <vector>

#include "harkwave/second_result.h"
#include "harkwave/segment.h"
#include "results/result_receiver.h"

// (classId - 1) * 100 + trunc(c * 100) with c the confidence, 1.0 counted as
// 0.99: class 2 at 0.92 gives 192. The truncation saturates into 32 bits first
// (not-a-number gives 0), then the exact sum saturates.
int32_t ReportedValue(const SecondResult& record);

// Start of second j of a run that begins at runStart in a segment starting at
// startSecond, in 100 ns units: (startSecond + runStart + j) * 10^7, saturating.
int64_t ReportedTime(int64_t startSecond, int32_t runStart, int64_t j);

// Walks one segment run by run: at the first record of a run, n = runEnd -
// runStart (saturating); n < 1 makes no call and moves on by one record;
// otherwise one call (cookie, 64, time, value) per record of the run, and a
// run that reaches past the end of the list ends the walk after the records
// that exist. Reads nothing outside the list. A null receiver gets no calls.
void ReportSegment(const Segment& segment, ResultReceiver* receiver, uint32_t cookie);

// MergeSegments, then ReportSegment for every segment in store order. A merge
// that runs out of memory leaves the store partly joined and the walk reports
// it as it stands. Throws nothing of its own; what the receiver throws reaches
// the caller, after the calls made before it.
void ReportSegments(std::vector<Segment>& segments, ResultReceiver* receiver, uint32_t cookie);

#endif
