/*
 * Turns an input's report rows into tab-separated label lines, one for each run that ReportRuns
 * finds.
 */
#include "outputs/label_track.h"

#include <cinttypes>
#include <cstdio>

#include "host/host_units.h"
#include "outputs/report_rows.h"

std::string FormatLabelTrack(const InputResult& input, const ClassNames& names) {
    std::string text;
    for (const ReportRun& run : ReportRuns(input.report)) {
        // Whole seconds: the division is exact, so is the decimal form.
        const double start = static_cast<double>(run.start / kUnitsPerSecond);
        // The end comes from the run's count: a start of 3 with 2 seconds gives 3.000000 and
        // 5.000000.
        const double end = start + static_cast<double>(run.seconds);
        char line[64];
        std::snprintf(line, sizeof line, "%.6f\t%.6f\t", start, end);
        text += line + names.Label(run.classId) + "\n";
    }
    return text;
}
