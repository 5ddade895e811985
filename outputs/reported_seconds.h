// What people read in a report: the class and confidence of a value, and the
// runs of equal class.
#ifndef HARKWAVE_OUTPUTS_REPORTED_SECONDS_H
#define HARKWAVE_OUTPUTS_REPORTED_SECONDS_H

#include <cstdint>
#include <vector>

#include "host/host_units.h"
#include "host/report_collector.h"

// Class and confidence a value stands for: value 192 is class 2 at 0.92.
int32_t ClassOfValue(int32_t value);
int32_t ConfidencePercentOfValue(int32_t value);

// Consecutive calls of one class whose times follow each other second by second.
struct ClassRun {
    int64_t startTime = 0;  // 100 ns units
    int64_t seconds = 0;
    int32_t classId = 0;
    double meanConfidence = 0.0;
    int32_t minConfidencePercent = 0;
    int32_t maxConfidencePercent = 0;
};

std::vector<ClassRun> GroupRuns(const std::vector<ReportedSecond>& seconds);

#endif
