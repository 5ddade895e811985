// One completed second as the C interface hands it out: the engine's result
// and its seven features in a harkwave_second. Internal to the library and
// the Python module; not exported.
#ifndef HARKWAVE_CAPI_SECOND_RECORD_H
#define HARKWAVE_CAPI_SECOND_RECORD_H

#include <cstdint>

#include "analysis/second_features.h"
#include "harkwave/analysis.h"
#include "harkwave/second_result.h"

harkwave_second SecondRecord(int64_t second, const SecondFeatures& features, const SecondResult& result);

#endif
