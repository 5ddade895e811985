// A label track for an audio editor: one "start<TAB>end<TAB>label" line per
// run of equal class, times in seconds with six decimals, the label "class 1"
// or the class's name.
#ifndef HARKWAVE_OUTPUTS_LABEL_TRACK_H
#define HARKWAVE_OUTPUTS_LABEL_TRACK_H

#include <string>

#include "outputs/input_result.h"
#include "outputs/class_names.h"

std::string FormatLabelTrack(const InputResult& input, const ClassNames& names);

#endif
