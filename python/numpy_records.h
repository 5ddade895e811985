// The module's records as numpy structured arrays. The field names are the
// command line's column names; each dtype is the C library's record layout,
// so arrays are filled by copying.
#ifndef HARKWAVE_PYTHON_NUMPY_RECORDS_H
#define HARKWAVE_PYTHON_NUMPY_RECORDS_H

#include <pybind11/numpy.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "harkwave/analysis.h"
#include "harkwave/second_result.h"
#include "outputs/report_rows.h"

// A run of calls of one class, second after second, as the command line's
// runs table and JSON give it.
struct RunRecord {
    double start = 0.0;  // seconds
    double end = 0.0;    // seconds, exclusive
    int32_t classId = 0;
    int32_t reserved = 0;
    double confidence = 0.0;  // the mean of its stored seconds' confidences
};

// Registers the dtypes; call once when the module loads.
void RegisterRecordTypes();

template <typename Record>
pybind11::array_t<Record> RecordArray(const std::vector<Record>& records) {
    pybind11::array_t<Record> array(static_cast<pybind11::ssize_t>(records.size()));
    if (!records.empty()) std::memcpy(array.mutable_data(), records.data(), records.size() * sizeof(Record));
    return array;
}

// The runs of a report.
std::vector<RunRecord> RunsOfReport(const std::vector<ReportRow>& report);

#endif
