// Contingency tables of small fixtures, counted by hand: boundaries inside a
// second, gaps, overlaps, a UEM, a collar, seconds not reported.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "scoring/input_score.h"
#include "scoring/reference_time.h"

namespace {

using Row = std::array<int64_t, kClassCount>;
using Table = std::map<std::string, Row>;

struct Span {
    double start;
    double end;
    const char* label;
};

struct ContingencyCase {
    const char* name;
    std::vector<int64_t> seconds;  // reported seconds
    std::vector<int32_t> classes;  // their classes
    std::vector<Span> reference;
    std::vector<std::pair<double, double>> uem;  // empty: none
    double collar;
    Table bySecond;
    Table byFrame;
};

int64_t Ticks(double seconds) { return static_cast<int64_t>(seconds * kTicksPerSecond + 0.5); }

Table AsTable(const Contingency& contingency) {
    Table table;
    for (const auto& entry : contingency.counts)
        if (entry.second != Row{}) table[entry.first] = entry.second;
    return table;
}

std::string Show(const Table& table) {
    std::string text;
    for (const auto& entry : table)
        text += entry.first + ":" + std::to_string(entry.second[0]) + "/" + std::to_string(entry.second[1]) + "/" +
                std::to_string(entry.second[2]) + " ";
    return text;
}

TEST(ScoreInput, ContingencyOfHandCheckedFixtures) {
    const ContingencyCase cases[] = {
        // Second 1 is 0.4 speech, 0.6 music: music wins it; its frames split 40/60.
        {"boundary inside a second", {0, 1, 2, 3}, {1, 1, 2, 2}, {{0, 1.4, "speech"}, {1.4, 4, "music"}}, {}, 0,
         {{"speech", {1, 0, 0}}, {"music", {1, 2, 0}}},
         {{"speech", {140, 0, 0}}, {"music", {60, 200, 0}}}},
        // Uncovered time is `other`; second 2 is half other, half speech: the first wins.
        {"gaps are other", {0, 1, 2}, {1, 1, 1}, {{0, 1, "speech"}, {2.5, 3, "speech"}}, {}, 0,
         {{"speech", {1, 0, 0}}, {"other", {2, 0, 0}}},
         {{"speech", {150, 0, 0}}, {"other", {150, 0, 0}}}},
        // Speech and music overlap in second 1: not scored; equal labels join.
        {"overlaps of different labels", {0, 1, 2}, {2, 2, 2},
         {{0, 1.5, "speech"}, {1, 2, "speech"}, {1, 3, "music"}}, {}, 0,
         {{"speech", {0, 1, 0}}, {"music", {0, 1, 0}}},
         {{"speech", {0, 100, 0}}, {"music", {0, 100, 0}}}},
        // Half of second 0 lies before the UEM (first: not scored); half of
        // second 2 after it (speech first: scored); second 3 wholly outside.
        {"a uem", {0, 1, 2, 3}, {1, 1, 3, 1}, {{0, 4, "speech"}}, {{0.5, 2.5}}, 0,
         {{"speech", {1, 0, 1}}},
         {{"speech", {150, 0, 50}}}},
        // Boundaries at 1 and 2, collar 0.25: second 1 is half collar, which comes first.
        {"a collar", {0, 1, 2}, {1, 2, 3}, {{1, 2, "speech"}}, {}, 0.25,
         {{"other", {1, 0, 1}}},
         {{"other", {75, 0, 75}}, {"speech", {0, 50, 0}}}},
        // Second 1 is not reported, so not scored; the reference past the last second neither.
        {"seconds not reported", {0, 2}, {3, 1}, {{0, 5, "noise"}}, {}, 0,
         {{"noise", {1, 0, 1}}},
         {{"noise", {100, 0, 100}}}},
        // A reference label of 10 ms frames that never holds a second's majority.
        {"short segments", {0}, {2}, {{0.2, 0.23, "cough"}, {0.5, 0.9, "speech"}}, {}, 0,
         {{"other", {0, 1, 0}}},
         {{"cough", {0, 3, 0}}, {"speech", {0, 40, 0}}, {"other", {0, 57, 0}}}},
        // Boundaries off the 10 ms grid: each frame takes its majority.
        {"frames off the grid", {0}, {1}, {{0.004, 0.013, "speech"}}, {}, 0,
         {{"other", {1, 0, 0}}},
         {{"speech", {1, 0, 0}}, {"other", {99, 0, 0}}}},
    };
    for (const ContingencyCase& c : cases) {
        std::vector<HypothesisSecond> hypothesis;
        for (size_t i = 0; i < c.seconds.size(); ++i) hypothesis.push_back(HypothesisSecond{c.seconds[i], c.classes[i]});
        std::vector<ReferenceSegment> reference;
        for (const Span& span : c.reference) reference.push_back(ReferenceSegment{Ticks(span.start), Ticks(span.end), span.label});
        ScoredRegion region;
        region.uemGiven = !c.uem.empty();
        for (const auto& span : c.uem) region.uem.push_back(TimeSpan{Ticks(span.first), Ticks(span.second)});
        region.collar = Ticks(c.collar);
        const InputScore score = ScoreInput(hypothesis, reference, region);
        EXPECT_EQ(Show(AsTable(score.seconds)), Show(c.bySecond)) << c.name;
        EXPECT_EQ(Show(AsTable(score.frames)), Show(c.byFrame)) << c.name;
        EXPECT_EQ(score.seconds.unitTicks, kTicksPerSecond);
        EXPECT_EQ(score.frames.unitTicks, kTicksPerFrame);
    }
}

TEST(ScoreInput, AUemBeyondTheReportIsNoted) {
    ScoredRegion region;
    region.uemGiven = true;
    region.uem = {TimeSpan{0, Ticks(2)}};
    EXPECT_FALSE(ScoreInput({{0, 1}, {1, 1}}, {}, region).uemBeyondReport);
    EXPECT_TRUE(ScoreInput({{0, 1}}, {}, region).uemBeyondReport);
}

TEST(ScoreInput, FramesOfAnHourMatchItsSeconds) {
    // Every reference boundary on a whole second: each second's frames agree with it.
    std::vector<HypothesisSecond> hypothesis;
    std::vector<ReferenceSegment> reference;
    for (int64_t s = 0; s < 3600; ++s) {
        hypothesis.push_back(HypothesisSecond{s, static_cast<int32_t>(1 + s % 3)});
        if (s % 7 < 3) reference.push_back(ReferenceSegment{s * kTicksPerSecond, (s + 1) * kTicksPerSecond, s % 2 ? "a" : "b"});
    }
    const InputScore score = ScoreInput(hypothesis, reference, ScoredRegion{});
    for (const auto& entry : score.seconds.counts) {
        for (size_t c = 0; c < kClassCount; ++c)
            EXPECT_EQ(score.frames.counts.at(entry.first)[c], 100 * entry.second[c]) << entry.first;
    }
    EXPECT_EQ(score.seconds.Total(), 3600);
}

}  // namespace
