// The records of the C interface built from the engine's: a completed second
// with its seven features (harkwave_second) and a stored second
// (harkwave_record). Internal to the library and the Python module; not
// exported.
#ifndef HARKWAVE_CAPI_SECOND_RECORD_H
#define HARKWAVE_CAPI_SECOND_RECORD_H

#include <cstdint>

#include "analysis/second_features.h"
#include "harkwave/analysis.h"
#include "harkwave/second_result.h"

harkwave_second SecondRecord(int64_t second, const SecondFeatures& features, const SecondResult& result);

harkwave_record StoredRecord(const SecondResult& result);

#endif
