/*
 * Copies one second's engine values into the plain structs of the C interface, field by field.
 */
#include "capi/second_record.h"

harkwave_second SecondRecord(int64_t second, const SecondFeatures& f, const SecondResult& r) {
    // The empty braces set every member to zero, so a member added to the struct later reads 0
    // until it is assigned here.
    harkwave_second s{};
    s.second = second;
    s.mean_zero_crossings = f[kMeanZeroCrossings];
    s.mean_threshold_crossings = f[kMeanThresholdCrossings];
    s.mean_periodicity = f[kMeanPeriodicity];
    s.agreement_ratio = f[kAgreementRatio];
    s.mean_magnitude = f[kMeanMagnitude];
    s.quiet_ratio = f[kQuietRatio];
    s.aperiodic_ratio = f[kAperiodicRatio];
    s.class_id = r.classId;
    s.confidence = r.confidence;
    return s;
}

harkwave_record StoredRecord(const SecondResult& r) {
    harkwave_record out{};
    out.class_id = r.classId;
    out.run_start = r.runStart;
    out.run_end = r.runEnd;
    out.run_length = r.runLength;
    out.confidence = r.confidence;
    return out;
}
