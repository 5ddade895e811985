/*
 * Checks how a list of per-second results becomes a stored segment. The list is cut or padded to
 * the length of its range, its runs of equal classes are labelled, and a copy goes into the store
 * in order of start second. The labelling and fitting steps are tested alone first, then the whole
 * commit, which works on the caller's list and stop second in place. The two refusals differ in
 * what they leave behind: a range that is too long changes nothing, while a start second already
 * taken is found after the list has been fitted.
 */
#include "results/commit_segment.h"

#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "results/fit_to_range.h"
#include "results/run_labels.h"
#include "tests/results/test_records.h"

namespace {

// Positions count from 0 within the list and the end is exclusive, so {1, 3, 2} covers entries 1
// and 2 and the length is end minus start.
struct Label {
    int32_t runStart, runEnd, runLength;
};

void ExpectLabels(const std::vector<SecondResult>& list, const std::vector<Label>& labels) {
    // The sizes must match before the loop, which indexes both lists with one counter.
    ASSERT_EQ(list.size(), labels.size());
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].runStart, labels[i].runStart) << "entry " << i;
        EXPECT_EQ(list[i].runEnd, labels[i].runEnd) << "entry " << i;
        EXPECT_EQ(list[i].runLength, labels[i].runLength) << "entry " << i;
    }
}

}  // namespace

// Each entry carries the bounds of its whole run. Equal classes form one run only when they are
// neighbours: {3, 1, 3} gives three runs of length 1.
TEST(LabelRuns, LabelsEveryRunWithItsBoundsAndLength) {
    struct Case {
        std::vector<SecondResult> list;
        std::vector<Label> labels;
    };
    const Case cases[] = {
        {{}, {}},
        {Classes({2}), {{0, 1, 1}}},
        {Classes({1, 1}), {{0, 2, 2}, {0, 2, 2}}},
        {Classes({1, 2}), {{0, 1, 1}, {1, 2, 1}}},
        {Classes({1, 2, 2}), {{0, 1, 1}, {1, 3, 2}, {1, 3, 2}}},
        {Classes({3, 1, 3}), {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}}},
        {Classes({1, 1, 1, 2, 2, 3}), {{0, 3, 3}, {0, 3, 3}, {0, 3, 3}, {3, 5, 2}, {3, 5, 2}, {5, 6, 1}}},
    };
    for (const Case& c : cases) {
        // LabelRuns works in place, so it gets a copy. The case's own list then shows that classes
        // and confidences were left as they were.
        std::vector<SecondResult> list = c.list;
        LabelRuns(list);
        ExpectLabels(list, c.labels);
        for (size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i].classId, c.list[i].classId);
            EXPECT_EQ(list[i].confidence, c.list[i].confidence);
        }
    }
}

TEST(LabelRuns, RelabelsStaleLabels) {
    std::vector<SecondResult> list = {Record(7, 9, 2, 1, 0.5), Record(-3, 40, 8, 1, 0.5), Record(0, 0, 0, 2, 0.5)};
    // The old labels must not influence the result. The classes are 1, 1, 2, so the runs are 0 to
    // 2 and 2 to 3 whatever the entries said before.
    LabelRuns(list);
    ExpectLabels(list, {{0, 2, 2}, {0, 2, 2}, {2, 3, 1}});
}

TEST(FitToRange, CutsALongerListToTheRange) {
    std::vector<SecondResult> list = Classes({1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3});
    list[11].confidence = 0.5;
    const std::vector<SecondResult> before = list;
    FitToRange(list, 0, 10);
    EXPECT_EQ(list, std::vector<SecondResult>(before.begin(), before.begin() + 10));
}

// Only the length of the range counts, not where it lies: 110 - 100 = 10, so seven entries get
// three copies of the entry at index 6.
TEST(FitToRange, PadsAShorterListWithCopiesOfItsLastEntry) {
    std::vector<SecondResult> list = Classes({1, 2, 2, 3, 1, 1});
    list.push_back(Record(4, 5, 6, 3, 0.75));  // all five fields are copied
    const std::vector<SecondResult> before = list;
    FitToRange(list, 100, 110);
    ASSERT_EQ(list.size(), 10u);
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(list[i], before[i]);
    for (size_t i = 7; i < 10; ++i) EXPECT_EQ(list[i], before[6]);
}

TEST(FitToRange, LeavesEmptyListsEmptyOrReversedRangesAndExactFitsAlone) {
    struct Case {
        std::vector<SecondResult> list;
        int64_t start, stop;
    };
    // The range from -2 to 2 spans 4 seconds and fits the four entries exactly. In the last case
    // stop minus start does not fit into 64 bits, so the order of the two has to be checked before
    // subtracting.
    const Case cases[] = {
        {{}, 0, 10},
        {Classes({1, 2, 3, 1}), 5, 5},
        {Classes({1, 2, 3, 1}), 9, 5},
        {Classes({1, 2, 3, 1}), -2, 2},
        {Classes({1, 2, 3, 1}), std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()},
    };
    for (const Case& c : cases) {
        std::vector<SecondResult> list = c.list;
        FitToRange(list, c.start, c.stop);
        EXPECT_EQ(list, c.list) << c.start << " .. " << c.stop;
    }
}

// Holds the list, the store and the range that a commit works on. The store lives as long as one
// test, so later commits in a test meet the segments of earlier ones.
class CommitSegmentTest : public ::testing::Test {
protected:
    // The range goes through members because CommitSegment may move the stop second, and the tests
    // read the new value from there afterwards.
    bool Commit(int64_t start, int64_t stop) {
        startSecond = start;
        stopSecond = stop;
        return CommitSegment(secondResults, segments, startSecond, stopSecond);
    }
    std::vector<int64_t> Starts() const {
        std::vector<int64_t> starts;
        for (const Segment& s : segments) starts.push_back(s.startSecond);
        return starts;
    }

    std::vector<SecondResult> secondResults;
    std::vector<Segment> segments;
    int64_t startSecond = 0;
    int64_t stopSecond = 0;
};

TEST_F(CommitSegmentTest, StoresTheFittedLabelledListAsASegment) {
    secondResults = Classes({1, 1, 2, 2, 2, 3, 3});
    ASSERT_TRUE(Commit(0, 10));
    ASSERT_EQ(segments.size(), 1u);
    const Segment& s = segments[0];
    EXPECT_EQ(s.startSecond, 0);
    EXPECT_EQ(s.stopSecond, 10);
    EXPECT_EQ(stopSecond, 10);
    // Labelling comes after padding. The seven entries get three more of class 3, so the last run
    // reaches from 5 to 10 and not just to 7.
    ExpectLabels(s.results, {{0, 2, 2}, {0, 2, 2}, {2, 5, 3}, {2, 5, 3}, {2, 5, 3},
                             {5, 10, 5}, {5, 10, 5}, {5, 10, 5}, {5, 10, 5}, {5, 10, 5}});
    // The list keeps its labelled entries, and the stored copy is its own.
    EXPECT_EQ(secondResults, s.results);
    secondResults[0].classId = 9;
    EXPECT_EQ(segments[0].results[0].classId, 1);
}

// Without a usable range the list's length decides the stop second: 5 + 4 = 9 here, and 20 + 4 =
// 24 for the reversed range below.
TEST_F(CommitSegmentTest, AnEmptyOrReversedRangeStoresTheListAsItIs) {
    secondResults = Classes({1, 2, 2, 1});
    ASSERT_TRUE(Commit(5, 5));
    EXPECT_EQ(segments.back().startSecond, 5);
    EXPECT_EQ(segments.back().stopSecond, 9);
    EXPECT_EQ(segments.back().results.size(), 4u);
    EXPECT_EQ(stopSecond, 9);

    ASSERT_TRUE(Commit(20, 3));
    EXPECT_EQ(segments.back().startSecond, 20);
    EXPECT_EQ(segments.back().stopSecond, 24);
    EXPECT_EQ(stopSecond, 24);
}

// Padding copies the last entry, and an empty list has none. The segment therefore covers no time,
// and the stop second falls back from 12 to the start, 7.
TEST_F(CommitSegmentTest, AnEmptyListStoresAnEmptySegment) {
    ASSERT_TRUE(Commit(7, 12));
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].startSecond, 7);
    EXPECT_EQ(segments[0].stopSecond, 7);
    EXPECT_TRUE(segments[0].results.empty());
    EXPECT_EQ(stopSecond, 7);
}

TEST_F(CommitSegmentTest, RefusesAStartSecondAlreadyStoredButLeavesTheListFitted) {
    secondResults = Classes({1, 2, 3});
    ASSERT_TRUE(Commit(0, 3));
    const std::vector<Segment> stored = segments;

    secondResults = Classes({2, 2});
    EXPECT_FALSE(Commit(0, 5));
    EXPECT_EQ(segments, stored);
    EXPECT_EQ(stopSecond, 5);
    ASSERT_EQ(secondResults.size(), 5u);
    // Labels still at zero show that the taken start was noticed after fitting but before
    // labelling.
    for (const SecondResult& r : secondResults) {
        EXPECT_EQ(r.runStart, 0);
        EXPECT_EQ(r.runEnd, 0);
        EXPECT_EQ(r.runLength, 0);
    }
}

TEST_F(CommitSegmentTest, CommittingTwiceWithoutANewRangeChangesNothing) {
    secondResults = Classes({1, 2, 3});
    ASSERT_TRUE(Commit(4, 7));
    const std::vector<Segment> stored = segments;
    // Called directly, so that the range stays as the first commit left it. Start second 4 is now
    // in the store, which is enough for a refusal.
    EXPECT_FALSE(CommitSegment(secondResults, segments, startSecond, stopSecond));
    EXPECT_EQ(segments, stored);
}

TEST_F(CommitSegmentTest, KeepsTheStoreInOrderOfStartSecond) {
    secondResults = Classes({1});
    // The range from -5 to 5 overlaps the one from 0 to 10 and is still accepted. Only an equal
    // start second is refused.
    for (int64_t start : {20, 0, 40, 10, -5}) ASSERT_TRUE(Commit(start, start + 10));
    EXPECT_EQ(Starts(), (std::vector<int64_t>{-5, 0, 10, 20, 40}));
}

TEST_F(CommitSegmentTest, EqualStartSecondsFromAFileKeepTheirOrder) {
    // Unsorted, as a file leaves it.
    segments = {MakeSegment(5, 6, {Record(0, 1, 1, 1, 0.1)}), MakeSegment(9, 9),
                MakeSegment(5, 7, {Record(0, 1, 1, 2, 0.2)}), MakeSegment(0, 0)};
    secondResults = Classes({3});
    ASSERT_TRUE(Commit(3, 4));
    // The commit also puts the unsorted store in order. The sort has to be stable: the two
    // segments that start at 5 are told apart by their stops, and 6 must stay before 7.
    EXPECT_EQ(Starts(), (std::vector<int64_t>{0, 3, 5, 5, 9}));
    EXPECT_EQ(segments[2].stopSecond, 6);
    EXPECT_EQ(segments[3].stopSecond, 7);

    // Sorted already: the new segment goes after every smaller or equal start.
    ASSERT_TRUE(Commit(7, 8));
    EXPECT_EQ(Starts(), (std::vector<int64_t>{0, 3, 5, 5, 7, 9}));
    EXPECT_EQ(segments[2].stopSecond, 6);
    EXPECT_EQ(segments[3].stopSecond, 7);
    EXPECT_FALSE(Commit(5, 6));
}

TEST_F(CommitSegmentTest, ARangeUpToTheBoundIsFitted) {
    secondResults = Classes({2});
    // From -1 to kMaxCommitSeconds - 1 is exactly kMaxCommitSeconds seconds, the longest range
    // allowed. Padding with one class makes a single run that ends at that count.
    ASSERT_TRUE(Commit(-1, kMaxCommitSeconds - 1));
    EXPECT_EQ(segments[0].results.size(), static_cast<size_t>(kMaxCommitSeconds));
    EXPECT_EQ(segments[0].stopSecond, kMaxCommitSeconds - 1);
    EXPECT_EQ(segments[0].results.back().runEnd, kMaxCommitSeconds);
}

TEST_F(CommitSegmentTest, ARangeBeyondTheBoundIsRefusedBeforeFitting) {
    secondResults = Classes({1, 2});
    ASSERT_TRUE(Commit(-100, -99));  // refused later ones must not touch it
    const std::vector<Segment> stored = segments;
    secondResults = Classes({1, 2, 3});
    const std::vector<SecondResult> list = secondResults;
    struct Range {
        int64_t start, stop;
    };
    // The first range is one second too long. In the last one the difference overflows a signed
    // 64-bit number, so the length check must not rely on plain subtraction.
    const Range ranges[] = {
        {0, kMaxCommitSeconds + 1},
        {-922337203685, 922337203685},
        {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()},
    };
    for (const Range& r : ranges) {
        EXPECT_FALSE(Commit(r.start, r.stop)) << r.start << " .. " << r.stop;
        EXPECT_EQ(secondResults, list);
        EXPECT_EQ(segments, stored);
        EXPECT_EQ(startSecond, r.start);
        EXPECT_EQ(stopSecond, r.stop);
    }
}

// The outcome names each refusal, so that a caller need not work it out again.
TEST(StoreSegment, TellsWhyNoSegmentWasStored) {
    struct Case {
        int64_t start, stop;
        CommitOutcome outcome;
    } cases[] = {
        {0, 3, CommitOutcome::kStored},
        {0, 5, CommitOutcome::kStartTaken},
        {10, 10 + kMaxCommitSeconds + 1, CommitOutcome::kRangeTooLong},
        {INT64_MIN, INT64_MAX, CommitOutcome::kRangeTooLong},
        {INT64_MAX, INT64_MIN, CommitOutcome::kStored},
    };
    // One store serves all rows, so their order matters: the second row is refused because the
    // first has already stored start second 0.
    std::vector<Segment> segments;
    for (const Case& c : cases) {
        std::vector<SecondResult> list = Classes({1, 2});
        int64_t stop = c.stop;
        EXPECT_EQ(StoreSegment(list, segments, c.start, stop), c.outcome) << c.start << " " << c.stop;
    }
}
