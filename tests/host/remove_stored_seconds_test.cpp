// Taking seconds out of a store of commits: what stays reports exactly as
// before, second by second, and every kept run is whole and of one class.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <map>
#include <vector>

#include "harkwave/segment.h"
#include "host/remove_stored_seconds.h"
#include "host/report_collector.h"
#include "results/commit_segment.h"
#include "results/report_segments.h"

namespace {

template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& param) {
    return param.param.name;
}

// Seconds start .. start + classes.size() committed with these classes.
void Commit(std::vector<Segment>& store, int64_t start, const std::vector<int32_t>& classes) {
    // The confidence climbs by 0.01 per entry from 0.5, so seconds of the same class still differ
    // from one another in the store.
    std::vector<SecondResult> list;
    for (size_t i = 0; i < classes.size(); ++i) {
        SecondResult r;
        r.classId = classes[i];
        r.confidence = 0.5 + 0.01 * static_cast<double>(i);
        list.push_back(r);
    }
    int64_t stop = start + static_cast<int64_t>(classes.size());
    // A failed assertion here returns from this helper only; the calling test is marked failed but
    // runs on.
    ASSERT_TRUE(CommitSegment(list, store, start, stop));
}

// Second -> reported value, from a copy (the report merges).
std::map<int64_t, int32_t> Reported(std::vector<Segment> store) {
    ReportCollector collector;
    ReportSegments(store, &collector, 0);
    std::map<int64_t, int32_t> seconds;
    for (const ReportedSecond& s : collector.seconds) {
        // Times come in 100 ns units, 10000000 to a second; a remainder would be lost in the
        // division below and put the value under the wrong second.
        EXPECT_EQ(s.time % 10000000, 0);
        // emplace refuses a key that is already there, so a duplicate second fails here instead of
        // silently overwriting the first value.
        EXPECT_TRUE(seconds.emplace(s.time / 10000000, s.value).second) << "second reported twice";
    }
    return seconds;
}

// Run labels are indices into the segment's own results, runEnd exclusive, so a cut has to shorten
// or rebase them. Taking second 14 out of 10 .. 20 cuts the run 13 .. 17: the tail starts at 15,
// and its first run must read 0 .. 2. Neighbouring runs of the same class are accepted.
void ExpectRunsWhole(const std::vector<Segment>& store) {
    for (const Segment& s : store) {
        ASSERT_EQ(static_cast<int64_t>(s.results.size()), s.stopSecond - s.startSecond);
        for (size_t i = 0; i < s.results.size(); ++i) {
            const SecondResult& r = s.results[i];
            SCOPED_TRACE("segment at " + std::to_string(s.startSecond) + ", entry " + std::to_string(i));
            ASSERT_LE(r.runStart, static_cast<int32_t>(i));
            ASSERT_GT(r.runEnd, static_cast<int32_t>(i));
            ASSERT_LE(r.runEnd, static_cast<int32_t>(s.results.size()));
            EXPECT_EQ(r.runLength, r.runEnd - r.runStart);
            // Every entry of the run carries the same labels and class.
            const SecondResult& first = s.results[static_cast<size_t>(r.runStart)];
            EXPECT_EQ(first.runStart, r.runStart);
            EXPECT_EQ(first.runEnd, r.runEnd);
            EXPECT_EQ(first.classId, r.classId);
        }
    }
}

// The span is from .. to with to excluded; segmentsAfter counts what is left of the two segments
// each case starts with.
struct RemoveCase {
    const char* name;
    int64_t from;
    int64_t to;
    size_t segmentsAfter;
};

void PrintTo(const RemoveCase& c, std::ostream* os) { *os << c.name; }

class RemoveSeconds : public ::testing::TestWithParam<RemoveCase> {};

TEST_P(RemoveSeconds, KeepsEverySecondOutsideTheSpanAsItWas) {
    const RemoveCase& c = GetParam();
    // 10 .. 20 and 30 .. 36, runs crossing every place a case cuts.
    std::vector<Segment> store;
    Commit(store, 10, {1, 1, 1, 2, 2, 2, 2, 3, 3, 1});
    Commit(store, 30, {2, 2, 2, 2, 1, 1});
    std::map<int64_t, int32_t> expected = Reported(store);
    // Erasing returns the next iterator, as the erased one is no longer valid. An empty or
    // reversed span matches no second, so everything is expected to stay.
    for (auto it = expected.begin(); it != expected.end();) {
        it = it->first >= c.from && it->first < c.to ? expected.erase(it) : std::next(it);
    }

    RemoveStoredSeconds(store, c.from, c.to);
    EXPECT_EQ(store.size(), c.segmentsAfter);
    ExpectRunsWhole(store);
    // Segments stay in time order without overlap; touching ones are allowed.
    for (size_t i = 1; i < store.size(); ++i) EXPECT_LE(store[i - 1].stopSecond, store[i].startSecond);
    EXPECT_EQ(Reported(store), expected);
}

// A cut inside a segment leaves two parts, hence 3; one that reaches past an edge only shortens
// it. AcrossTwo leaves 10 .. 19 and 31 .. 36, and Nothing lies wholly in the gap between the
// segments.
INSTANTIATE_TEST_SUITE_P(
    Spans, RemoveSeconds,
    ::testing::Values(RemoveCase{"Nothing", 20, 30, 2}, RemoveCase{"EmptySpan", 15, 15, 2},
                      RemoveCase{"ReversedSpan", 18, 12, 2}, RemoveCase{"InsideARun", 14, 15, 3},
                      RemoveCase{"SplitsTwoRuns", 12, 18, 3}, RemoveCase{"Head", 0, 14, 2},
                      RemoveCase{"Tail", 15, 25, 2}, RemoveCase{"WholeSegment", 10, 20, 1},
                      RemoveCase{"AcrossTwo", 19, 31, 2}, RemoveCase{"Everything", -5, 100, 0},
                      RemoveCase{"LastSecond", 35, 36, 2}, RemoveCase{"FirstSecond", 10, 11, 2}),
    CaseName<RemoveCase>);

TEST(RemoveSeconds, MergedSegmentsKeepTheirSeamsWhereTheyStay) {
    // Two touching commits, merged by a report: their runs meet at second 5.
    std::vector<Segment> store;
    Commit(store, 0, {1, 1, 2, 2, 2});
    Commit(store, 5, {2, 2, 1, 1});
    const std::map<int64_t, int32_t> before = Reported(store);
    // Called on the store itself, unlike Reported, which merges only its copy; the removal below
    // must meet the merged segment.
    ReportSegments(store, nullptr, 0);
    ASSERT_EQ(store.size(), 1u);

    RemoveStoredSeconds(store, 3, 4);
    ASSERT_EQ(store.size(), 2u);
    ExpectRunsWhole(store);
    // 4 .. 9: second 4 alone in its cut run, then the second commit's runs.
    const Segment& tail = store[1];
    EXPECT_EQ(tail.startSecond, 4);
    EXPECT_EQ(tail.results[0].runStart, 0);
    EXPECT_EQ(tail.results[0].runEnd, 1);
    // Seconds 5 and 6 have the class of second 4 but keep their own run, 1 .. 3: the cut does not
    // join runs across the old seam.
    EXPECT_EQ(tail.results[1].runStart, 1);
    EXPECT_EQ(tail.results[1].runEnd, 3);
    std::map<int64_t, int32_t> expected = before;
    expected.erase(3);
    EXPECT_EQ(Reported(store), expected);
}

}  // namespace
