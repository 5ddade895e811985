/*
 * Copies the second's number, seven features picked by index, and the class and confidence into a
 * zero-initialised C struct, so a field not assigned here reads as zero.
 */
#include "capi/second_record.h"

harkwave_second SecondRecord(int64_t second, const SecondFeatures& f, const SecondResult& r) {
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
