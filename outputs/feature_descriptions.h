// What each of the seven features of a second measures, in a line each, for
// the page's readers.
#ifndef HARKWAVE_OUTPUTS_FEATURE_DESCRIPTIONS_H
#define HARKWAVE_OUTPUTS_FEATURE_DESCRIPTIONS_H

#include "analysis/second_features.h"

// By SecondFeatureIndex.
const char* FeatureDescription(int index);

#endif
