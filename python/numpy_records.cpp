/*
 * Ties the C++ record structs to numpy dtypes and turns a report into runs measured in seconds.
 * The registration has to come before any dtype::of or RecordArray for these types.
 */
#include "python/numpy_records.h"

#include <cstring>

#include "host/host_units.h"

void RegisterRecordTypes() {
    PYBIND11_NUMPY_DTYPE_EX(harkwave_second, second, "second", mean_zero_crossings, "meanZeroCrossings",
                            mean_threshold_crossings, "meanThresholdCrossings", mean_periodicity, "meanPeriodicity",
                            agreement_ratio, "agreementRatio", mean_magnitude, "meanMagnitude", quiet_ratio,
                            "quietRatio", aperiodic_ratio, "aperiodicRatio", class_id, "classId", confidence,
                            "confidence");
    PYBIND11_NUMPY_DTYPE_EX(harkwave_record, class_id, "classId", run_start, "runStart", run_end, "runEnd", run_length,
                            "runLength", confidence, "confidence");
    PYBIND11_NUMPY_DTYPE_EX(harkwave_call, time, "time", value, "value");
    // The reserved member is left out, so numpy shows four fields, but it still takes up its bytes
    // in the layout that RecordArray copies whole.
    PYBIND11_NUMPY_DTYPE(RunRecord, start, end, classId, confidence);
}


std::vector<RunRecord> RunsOfReport(const std::vector<ReportRow>& report) {
    std::vector<RunRecord> runs;
    const double unitsPerSecond = static_cast<double>(kUnitsPerSecond);
    for (const ReportRun& run : ReportRuns(report)) {
        RunRecord r;
        // Run bounds arrive in units; dividing as doubles keeps fractions, so half of
        // kUnitsPerSecond gives 0.5 and not 0.
        r.start = static_cast<double>(run.start) / unitsPerSecond;
        r.end = static_cast<double>(run.end) / unitsPerSecond;
        r.classId = run.classId;
        r.confidence = run.meanConfidence;
        runs.push_back(r);
    }
    return runs;
}
