#include "label_track.h"

#include <cinttypes>
#include <cstdio>

std::string FormatLabelTrack(const std::vector<ReportedSecond>& seconds) {
    std::string text;
    for (const ClassRun& run : GroupRuns(seconds)) {
        // Whole seconds: the division is exact, so is the decimal form.
        double start = static_cast<double>(run.startTime / kUnitsPerSecond);
        double end = start + static_cast<double>(run.seconds);
        char line[128];
        std::snprintf(line, sizeof line, "%.6f\t%.6f\tclass %" PRId32 "\n", start, end, run.classId);
        text += line;
    }
    return text;
}
