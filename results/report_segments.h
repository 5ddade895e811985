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

// Receives each second a report visits: its time and value, as a receiver
// gets them, and the stored record behind them.
class ReportVisitor {
public:
    virtual void VisitSecond(int64_t time, int32_t value, const SecondResult& record) = 0;

protected:
    ~ReportVisitor() = default;
};

// The report's walk of one segment, run by run: at the first record of a run,
// n = runEnd - runStart (saturating); n < 1 visits nothing and moves on by one
// record; otherwise one visit per record of the run, and a run that reaches
// past the end of the list ends the walk after the records that exist. Reads
// nothing outside the list.
void VisitSegment(const Segment& segment, ReportVisitor& visitor);

// MergeSegments, then VisitSegment for every segment in store order; what the
// visitor throws reaches the caller, after the visits made before it.
void VisitReport(std::vector<Segment>& segments, ReportVisitor& visitor);

// The walk of VisitSegment as calls (cookie, 64, time, value). A null
// receiver gets no calls.
void ReportSegment(const Segment& segment, ResultReceiver* receiver, uint32_t cookie);

// VisitReport as calls, ReportSegment for every segment. A merge that runs out
// of memory leaves the store partly joined and the walk reports it as it
// stands. Throws nothing of its own; what the receiver throws reaches the
// caller, after the calls made before it.
void ReportSegments(std::vector<Segment>& segments, ResultReceiver* receiver, uint32_t cookie);

#endif
