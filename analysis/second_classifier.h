// The fixed decision tree: seven per-second features to class 1, 2 or 3 and a
// confidence. Every test is feature < constant; equality takes the other branch.
#ifndef HARKWAVE_ANALYSIS_SECOND_CLASSIFIER_H
#define HARKWAVE_ANALYSIS_SECOND_CLASSIFIER_H

#include <cstdint>

#include "analysis/second_features.h"

struct SecondClass {
    int32_t classId = 0;
    double confidence = 0.0;
};

SecondClass ClassifySecond(const SecondFeatures& features);

#endif
