/*
 * Builds an SVG text piece by piece: title, scale labels, class band, confidence bars, time axis
 * and legend. The earliest and latest second among the rows fix one horizontal scale, which band,
 * bars and ticks share, so they line up. Band rectangles come from ReportRuns, while bars are
 * grouped here by equal class and confidence. Input and class names pass through XmlText and are
 * appended as strings, because Format takes numbers only.
 */
#include "outputs/svg_timeline.h"

#include <algorithm>
#include <cstdio>

#include "host/host_units.h"
#include "outputs/class_colours.h"
#include "outputs/clock_time.h"
#include "outputs/report_rows.h"
#include "outputs/text_forms.h"

namespace {

// Positions are in SVG units with y growing downwards: the band covers y 60 to 100, the bars 120
// to 220, and the axis lies at their foot.
constexpr double kLeft = 70.0;
constexpr double kPlotWidth = 900.0;
constexpr double kBandTop = 60.0;
constexpr double kBandHeight = 40.0;
constexpr double kBarsTop = 120.0;
constexpr double kBarsHeight = 100.0;
constexpr double kAxisY = kBarsTop + kBarsHeight;

// pattern converts doubles only (%f); every value is passed as a double.
template <typename... Values>
std::string Format(const char* pattern, Values... values) {
    // A result beyond 159 characters is cut, so a longer pattern needs a larger buffer.
    char text[160];
    std::snprintf(text, sizeof text, pattern, static_cast<double>(values)...);
    return text;
}

// A tick step (in seconds) that gives at most about ten ticks.
int64_t TickStep(int64_t spanSeconds) {
    static const int64_t steps[] = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 18000, 36000, 86400};
    // The first step with a whole quotient of at most 10 wins: for 95 s, step 5 gives 19 and is
    // passed over, step 10 gives 9 and is taken.
    for (int64_t step : steps)
        if (spanSeconds / step <= 10) return step;
    // Reached only by spans of 11 days or more.
    return std::max<int64_t>(1, spanSeconds / 10);
}

}  // namespace

std::string FormatSvgTimeline(const InputResult& input, const ClassNames& names) {
    const std::string& title = input.name;
    const std::vector<ReportRow>& seconds = input.report;
    const double width = kLeft + kPlotWidth + 30.0;
    const double height = kAxisY + 70.0;
    std::string svg = Format(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" "
        "font-family=\"sans-serif\" font-size=\"12\">\n",
        width, height, width, height);
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    svg += "<text x=\"" + std::to_string(static_cast<int>(kLeft)) + "\" y=\"24\" font-size=\"16\">" +
           XmlText(title) + "</text>\n";

    // Without rows the axis runs from second 0 to 1.
    int64_t first = 0;
    int64_t last = 1;
    if (!seconds.empty()) {
        first = seconds.front().time / kUnitsPerSecond;
        last = first + 1;
        // Looks at all rows, so the scale does not depend on their order. `last` is exclusive: a
        // row at second 7 puts it at 8.
        for (const ReportRow& s : seconds) {
            first = std::min(first, s.time / kUnitsPerSecond);
            last = std::max(last, s.time / kUnitsPerSecond + 1);
        }
    }
    // At least 1, because the scale divides by it.
    const int64_t span = std::max<int64_t>(1, last - first);
    const double perSecond = kPlotWidth / static_cast<double>(span);
    // With a span of 90 a second is 10 units wide, so the third second after `first` starts at 70
    // + 30 = 100.
    auto xOf = [&](int64_t second) { return kLeft + static_cast<double>(second - first) * perSecond; };

    svg += Format("<text x=\"%.0f\" y=\"%.0f\" text-anchor=\"end\">class</text>\n", kLeft - 8,
                  kBandTop + kBandHeight / 2 + 4);
    const double labelY = kBarsTop + kBarsHeight / 2;
    svg += Format("<text x=\"18\" y=\"%.0f\" transform=\"rotate(-90 18 %.0f)\" text-anchor=\"middle\">confidence</text>\n",
                  labelY, labelY);
    for (double level : {0.5, 1.0}) {
        // Level 1.0 lies at y 120 and level 0.5 at y 170.
        double y = kAxisY - level * kBarsHeight;
        svg += Format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#ddd\"/>\n", kLeft, y,
                      kLeft + kPlotWidth, y);
        svg += Format("<text x=\"%.0f\" y=\"%.1f\" text-anchor=\"end\" fill=\"#666\">%.1f</text>\n", kLeft - 8,
                      y + 4, level);
    }

    // Class band, one rectangle per run; confidence bars, one per stretch of
    // equal values.
    for (const ReportRun& run : ReportRuns(seconds)) {
        int64_t start = run.start / kUnitsPerSecond;
        svg += Format("<rect x=\"%.3f\" y=\"%.0f\" width=\"%.3f\" height=\"%.0f\"", xOf(start), kBandTop,
                      static_cast<double>(run.seconds) * perSecond, kBandHeight);
        svg += std::string(" fill=\"") + ClassColour(run.classId) + "\"><title>" + ClockTime(run.start) + " - " +
               ClockTime(run.end) + ": " + XmlText(names.Label(run.classId)) + "</title></rect>\n";
    }
    for (size_t i = 0; i < seconds.size();) {
        size_t j = i + 1;
        // A change of class, a change of confidence or a gap in time ends the stretch.
        // Not-a-number is unequal even to itself, so two such rows are never joined.
        while (j < seconds.size() && seconds[j].record.classId == seconds[i].record.classId &&
               seconds[j].record.confidence == seconds[i].record.confidence &&
               seconds[j].time == seconds[j - 1].time + kUnitsPerSecond)
            ++j;
        // Not-a-number (possible in a result file) draws no bar.
        const double confidence = seconds[i].record.confidence >= 0.0 ? std::min(seconds[i].record.confidence, 1.0) : 0.0;
        // Confidence lies between 0 and 1 by now: 0.92 gives a bar 92 high, from y 128 down to the
        // axis at 220.
        double barHeight = kBarsHeight * confidence;
        svg += Format("<rect x=\"%.3f\" y=\"%.3f\" width=\"%.3f\" height=\"%.3f\"",
                      xOf(seconds[i].time / kUnitsPerSecond), kAxisY - barHeight,
                      static_cast<double>(j - i) * perSecond, barHeight);
        svg += std::string(" fill=\"") + ClassColour(seconds[i].record.classId) + "\" fill-opacity=\"0.6\"/>\n";
        // j is one past the stretch and at least i + 1, so the loop always moves on.
        i = j;
    }

    // Time axis.
    svg += Format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"black\"/>\n", kLeft, kAxisY,
                  kLeft + kPlotWidth, kAxisY);
    const int64_t step = TickStep(span);
    // Starts at the next multiple of the step, so the labels are round times: from second 7 with
    // step 5 the first tick is at 10. A tick may fall on `last`, the right edge.
    for (int64_t t = (first + step - 1) / step * step; t <= last; t += step) {
        double x = xOf(t);
        svg += Format("<line x1=\"%.2f\" y1=\"%.1f\" x2=\"%.2f\" y2=\"%.1f\" stroke=\"black\"/>\n", x, kAxisY, x,
                      kAxisY + 5);
        svg += Format("<text x=\"%.2f\" y=\"%.1f\" text-anchor=\"middle\">", x, kAxisY + 18) +
               ClockTime(t * kUnitsPerSecond) + "</text>\n";
    }
    svg += Format("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" fill=\"#666\">time (m:ss)</text>\n",
                  kLeft + kPlotWidth / 2, kAxisY + 36);

    // Legend.
    for (int32_t c = 1; c <= 3; ++c) {
        // Three slots of 90 units end at the plot's right edge, starting at x 700, 790 and 880.
        double x = kLeft + kPlotWidth - 3 * 90.0 + (c - 1) * 90.0;
        svg += Format("<rect x=\"%.0f\" y=\"%.0f\" width=\"12\" height=\"12\"", x, 34) + " fill=\"" +
               ClassColour(c) + "\"/>";
        svg += Format("<text x=\"%.0f\" y=\"%.0f\">", x + 16, 45) + XmlText(names.Label(c)) + "</text>\n";
    }
    // Axis and legend are drawn all the same, so an empty report still gives a complete picture.
    if (seconds.empty())
        svg += Format("<text x=\"%.0f\" y=\"%.0f\" fill=\"#666\">no complete second</text>\n", kLeft + 10,
                      kBandTop + 25);
    svg += "</svg>\n";
    return svg;
}
