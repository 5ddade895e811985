// The report as the host receives it: one (time, value) pair per AddResult
// call, in call order, and the runs of equal class that people read.
#ifndef HARKWAVE_TOOLS_REPORTED_SECONDS_H
#define HARKWAVE_TOOLS_REPORTED_SECONDS_H

#include <cstdint>
#include <vector>

#include "results/result_receiver.h"

constexpr int64_t kUnitsPerSecond = 10000000;  // 100 ns units

struct ReportedSecond {
    int64_t time = 0;   // 100 ns units
    int32_t value = 0;  // (class - 1) x 100 + confidence x 100
};

class ReportCollector final : public ResultReceiver {
public:
    void AddResult(uint32_t cookie, int32_t constant, int64_t time, int32_t value) override;
    std::vector<ReportedSecond> seconds;
};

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
