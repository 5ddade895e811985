// An input's report as the tables read it: one row per sink call with the
// class and the engine's confidence, and the runs of equal class.
#ifndef HARKWAVE_OUTPUTS_REPORT_ROWS_H
#define HARKWAVE_OUTPUTS_REPORT_ROWS_H

#include <cstdint>
#include <vector>

#include "outputs/input_result.h"

struct ReportRow {
    int64_t time = 0;   // 100 ns units, as the sink got it
    int32_t value = 0;  // as the sink got it
    int32_t classId = 0;
    double confidence = 0.0;  // the stored second's; without it, the value's hundredths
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

// The end of the second that starts at `time`, saturating.
int64_t EndOfSecond(int64_t time);

std::vector<ReportRow> ReportRows(const InputResult& input);
std::vector<ReportRun> ReportRuns(const std::vector<ReportRow>& rows);

#endif
