// A timeline picture of a report: the class of every second as a coloured
// band, its confidence as bars below, a time axis and a legend.
#ifndef HARKWAVE_TOOLS_SVG_TIMELINE_H
#define HARKWAVE_TOOLS_SVG_TIMELINE_H

#include <string>
#include <vector>

#include "reported_seconds.h"

std::string FormatSvgTimeline(const std::string& title, const std::vector<ReportedSecond>& seconds);

#endif
