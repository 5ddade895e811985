// A timeline picture of a report: the class of every second as a coloured
// band, its confidence as bars below, a time axis and a legend with the
// class names.
#ifndef HARKWAVE_OUTPUTS_SVG_TIMELINE_H
#define HARKWAVE_OUTPUTS_SVG_TIMELINE_H

#include <string>

#include "outputs/input_result.h"
#include "outputs/class_names.h"

std::string FormatSvgTimeline(const InputResult& input, const ClassNames& names);

#endif
