#include "numpy_records.h"

#include <cstring>

#include "reported_seconds.h"

void RegisterRecordTypes() {
    PYBIND11_NUMPY_DTYPE_EX(harkwave_second, second, "second", mean_zero_crossings, "meanZeroCrossings",
                            mean_threshold_crossings, "meanThresholdCrossings", mean_periodicity, "meanPeriodicity",
                            agreement_ratio, "agreementRatio", mean_magnitude, "meanMagnitude", quiet_ratio,
                            "quietRatio", aperiodic_ratio, "aperiodicRatio", class_id, "classId", confidence,
                            "confidence");
    PYBIND11_NUMPY_DTYPE_EX(harkwave_record, class_id, "classId", run_start, "runStart", run_end, "runEnd", run_length,
                            "runLength", confidence, "confidence");
    PYBIND11_NUMPY_DTYPE_EX(harkwave_call, time, "time", value, "value");
    PYBIND11_NUMPY_DTYPE(RunRecord, start, end, classId, meanConfidence);
}


std::vector<RunRecord> RunsOfCalls(const std::vector<harkwave_call>& calls) {
    std::vector<ReportedSecond> seconds;
    seconds.reserve(calls.size());
    for (const harkwave_call& c : calls) seconds.push_back(ReportedSecond{c.time, c.value});
    std::vector<RunRecord> runs;
    for (const ClassRun& run : GroupRuns(seconds)) {
        RunRecord r;
        r.start = static_cast<double>(run.startTime) / static_cast<double>(kUnitsPerSecond);
        r.end = static_cast<double>(run.startTime + run.seconds * kUnitsPerSecond) / static_cast<double>(kUnitsPerSecond);
        r.classId = run.classId;
        r.meanConfidence = run.meanConfidence;
        runs.push_back(r);
    }
    return runs;
}
