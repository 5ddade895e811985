#include "outputs/svg_timeline.h"

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/host_units.h"
#include "outputs/class_colours.h"

namespace {

struct Band {
    double x = 0, width = 0;
    std::string fill;
};

// The class band's rectangles, in the order the plot draws them: those with
// a <title> (a run's times and class).
std::vector<Band> BandRectangles(const std::string& svg) {
    static const std::regex rect(R"re(<rect x="([0-9.]+)" y="[0-9.]+" width="([0-9.]+)" height="[0-9.]+" fill="(#[0-9a-f]{6})"><title>)re");
    std::vector<Band> bands;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), rect); it != std::sregex_iterator(); ++it)
        bands.push_back({std::stod((*it)[1]), std::stod((*it)[2]), (*it)[3]});
    return bands;
}

// An input reporting `classes[i]` at second `firstSecond + i`, skipping the
// seconds listed in `gaps`.
InputResult Reported(const std::vector<int32_t>& classes, int64_t firstSecond, const std::vector<size_t>& gaps) {
    InputResult input;
    input.name = "plot.wav";
    int64_t second = firstSecond;
    for (size_t i = 0; i < classes.size(); ++i, ++second) {
        for (size_t gap : gaps)
            if (gap == i) ++second;
        SecondResult record;
        record.classId = classes[i];
        record.confidence = 0.9;
        input.report.push_back({second * kUnitsPerSecond, (classes[i] - 1) * 100 + 90, record});
    }
    return input;
}

}  // namespace

// Every run of the report is one rectangle of the band that starts at its
// first second and spans exactly its seconds, in its class's colour.
TEST(SvgTimeline, BandRectanglesAreTheRuns) {
    struct Case {
        std::vector<int32_t> classes;
        int64_t firstSecond;
        std::vector<size_t> gaps;  // a second left out before entry i ends a run
    } cases[] = {
        {{1, 1, 1, 2, 2, 3, 1, 1, 1, 1}, 0, {}},
        {{2}, 0, {}},
        {{3, 3, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3}, 120, {4}},
        {{1, 1, 1, 1, 1, 1}, 7, {3}},
    };
    for (const Case& c : cases) {
        const InputResult input = Reported(c.classes, c.firstSecond, c.gaps);
        // The runs, worked out here from the calls.
        struct Run {
            int64_t start, seconds;
            int32_t classId;
        };
        std::vector<Run> runs;
        for (size_t i = 0; i < input.report.size(); ++i) {
            const int64_t second = input.report[i].time / kUnitsPerSecond;
            if (!runs.empty() && runs.back().classId == c.classes[i] &&
                runs.back().start + runs.back().seconds == second) {
                ++runs.back().seconds;
            } else {
                runs.push_back({second, 1, c.classes[i]});
            }
        }
        const int64_t first = runs.front().start, last = runs.back().start + runs.back().seconds;
        const std::vector<Band> bands = BandRectangles(FormatSvgTimeline(input, ClassNames()));
        ASSERT_EQ(bands.size(), runs.size()) << "first second " << c.firstSecond;
        // The plot's width per second, from the whole band.
        const double left = bands.front().x;
        const double perSecond = (bands.back().x + bands.back().width - left) /
                                 static_cast<double>(runs.back().start + runs.back().seconds - first);
        EXPECT_NEAR(perSecond * static_cast<double>(last - first), 900.0, 0.01);
        for (size_t r = 0; r < runs.size(); ++r) {
            EXPECT_NEAR(bands[r].x, left + static_cast<double>(runs[r].start - first) * perSecond, 0.002) << r;
            EXPECT_NEAR(bands[r].width, static_cast<double>(runs[r].seconds) * perSecond, 0.002) << r;
            EXPECT_EQ(bands[r].fill, ClassColour(runs[r].classId)) << r;
        }
    }
}
