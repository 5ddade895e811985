// A label track for an audio editor: one "start<TAB>end<TAB>label" line per
// run of equal class, times in seconds with six decimals.
#ifndef HARKWAVE_TOOLS_LABEL_TRACK_H
#define HARKWAVE_TOOLS_LABEL_TRACK_H

#include <string>
#include <vector>

#include "reported_seconds.h"

std::string FormatLabelTrack(const std::vector<ReportedSecond>& seconds);

#endif
