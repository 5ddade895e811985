/*
 * Unpacks the class and the percentage held in each reported value, and groups consecutive seconds
 * of one class into runs. It needs only the sink's calls, so its confidences are whole percents.
 */
#include "outputs/reported_seconds.h"

#include <algorithm>

// Floor division, so that values a result file may hold below 0 stay ordered.
int32_t ClassOfValue(int32_t value) {
    // Widened so that negating the lowest 32-bit value cannot overflow.
    int64_t v = value;
    // Plain division rounds toward zero and would put -1 in the same class as 0. Here 187 gives
    // class 2, and -1 gives class 0.
    int64_t q = v >= 0 ? v / 100 : -((-v + 99) / 100);
    return static_cast<int32_t>(q + 1);
}

int32_t ConfidencePercentOfValue(int32_t value) {
    // The remainder is 0 to 99 even below zero: 187 gives 87, and -1 gives 99. The product can
    // fall below the 32-bit range, hence the 64-bit arithmetic.
    return static_cast<int32_t>(static_cast<int64_t>(value) - (static_cast<int64_t>(ClassOfValue(value)) - 1) * 100);
}

std::vector<ClassRun> GroupRuns(const std::vector<ReportedSecond>& seconds) {
    std::vector<ClassRun> runs;
    double confidenceSum = 0.0;
    for (size_t i = 0; i < seconds.size(); ++i) {
        const ReportedSecond& s = seconds[i];
        int32_t classId = ClassOfValue(s.value);
        int32_t percent = ConfidencePercentOfValue(s.value);
        bool continues = !runs.empty() && runs.back().classId == classId &&
                         seconds[i - 1].time <= INT64_MAX - kUnitsPerSecond &&
                         s.time == seconds[i - 1].time + kUnitsPerSecond;
        if (!continues) {
            // The sum is in percent and the mean is a fraction: 87 and 90 give 0.885.
            if (!runs.empty()) runs.back().meanConfidence = confidenceSum / static_cast<double>(runs.back().seconds) / 100.0;
            runs.push_back(ClassRun{s.time, 0, classId, 0.0, percent, percent});
            confidenceSum = 0.0;
        }
        ClassRun& run = runs.back();
        ++run.seconds;
        confidenceSum += percent;
        run.minConfidencePercent = std::min(run.minConfidencePercent, percent);
        run.maxConfidencePercent = std::max(run.maxConfidencePercent, percent);
    }
    // No later row closes the last run, so its mean is set here.
    if (!runs.empty()) runs.back().meanConfidence = confidenceSum / static_cast<double>(runs.back().seconds) / 100.0;
    return runs;
}
