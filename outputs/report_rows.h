// An input's report as every form reads it: one row per stored second the
// report visits (the sink call's time and value, and the stored record behind
// them), and the runs of equal class.
#ifndef HARKWAVE_OUTPUTS_REPORT_ROWS_H
#define HARKWAVE_OUTPUTS_REPORT_ROWS_H

#include <cstdint>
#include <vector>

#include "harkwave/second_result.h"
#include "harkwave/segment.h"

struct ReportRow {
    int64_t time = 0;     // 100 ns units, as the sink gets it
    int32_t value = 0;    // as the sink gets it
    SecondResult record;  // the stored second: its class and the engine's confidence
};

// Consecutive rows of one class whose times follow second by second.
struct ReportRun {
    int64_t start = 0;  // 100 ns units
    int64_t end = 0;
    int64_t seconds = 0;
    int32_t classId = 0;
    double meanConfidence = 0.0;  // of its seconds' confidences
    double minConfidence = 0.0;
    double maxConfidence = 0.0;
};

// Reports `store` (merging it first, as a report does), one row per visit.
std::vector<ReportRow> CollectReport(std::vector<Segment>& store);

// The end of the second that starts at `time`, saturating.
int64_t EndOfSecond(int64_t time);

std::vector<ReportRun> ReportRuns(const std::vector<ReportRow>& rows);

#endif
