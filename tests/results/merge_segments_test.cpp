/*
 * Checks how neighbouring segments in a store are joined in place. Two segments touch when one
 * stops at the very second the next starts; the later one's entries are then appended to the
 * earlier one, and their run labels are raised so that they count from the joined segment's start.
 * Gaps, overlaps and runs that meet at a seam stay as they were. The last tests cover labels too
 * large for 32 bits and a very long chain.
 */
#include "results/merge_segments.h"

#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "results/run_labels.h"
#include "tests/results/test_records.h"

namespace {

// A committed segment: entry count equal to the span, runs labelled.
Segment Committed(int64_t start, std::vector<SecondResult> list) {
    LabelRuns(list);
    // The stop is worked out before the list is moved into the segment, since its size can no
    // longer be relied on afterwards.
    const int64_t stop = start + static_cast<int64_t>(list.size());
    return MakeSegment(start, stop, std::move(list));
}

}  // namespace

TEST(MergeSegments, FewerThanTwoSegmentsStayAsTheyAre) {
    std::vector<Segment> none;
    MergeSegments(none);
    EXPECT_TRUE(none.empty());

    std::vector<Segment> one = {Committed(3, Classes({1, 2}))};
    const std::vector<Segment> before = one;
    MergeSegments(one);
    EXPECT_EQ(one, before);
}

TEST(MergeSegments, AChainCollapsesIntoItsFirstSegmentWithRaisedLabels) {
    std::vector<Segment> store = {Committed(0, Classes({1, 1, 1, 1, 1, 2, 2, 2, 2, 2})),
                                  Committed(10, Classes({2, 2, 2, 2, 2, 2, 2, 2, 2, 2})),
                                  Committed(20, Classes({3, 1, 1, 1, 1, 1, 1, 1, 1, 3}))};
    // The merge changes the store itself, so the comparison needs a copy of the segments from
    // before.
    const std::vector<Segment> before = store;
    MergeSegments(store);
    ASSERT_EQ(store.size(), 1u);
    EXPECT_EQ(store[0].startSecond, 0);
    EXPECT_EQ(store[0].stopSecond, 30);
    ASSERT_EQ(store[0].results.size(), 30u);
    for (size_t part = 0; part < 3; ++part) {
        // Each part spans 10 seconds, so a label rises by 10 for each part before it: a run that
        // starts at 1 in the third part starts at 21 in the joined list. The run length does not
        // change.
        const int32_t raise = static_cast<int32_t>(part * 10);
        for (size_t i = 0; i < 10; ++i) {
            const SecondResult& was = before[part].results[i];
            const SecondResult& is = store[0].results[part * 10 + i];
            EXPECT_EQ(is.runStart, was.runStart + raise);
            EXPECT_EQ(is.runEnd, was.runEnd + raise);
            EXPECT_EQ(is.runLength, was.runLength);
            EXPECT_EQ(is.classId, was.classId);
            EXPECT_EQ(is.confidence, was.confidence);
        }
    }
    // Runs that meet at a seam stay two runs.
    EXPECT_EQ(store[0].results[9].runEnd, 10);
    // Entries 9 and 10 are both of class 2, yet one run ends at 10 and the other starts there.
    // Merging shifts labels but does not work the runs out anew.
    EXPECT_EQ(store[0].results[10].runStart, 10);
}

TEST(MergeSegments, GapsAndOverlapsStaySeparate) {
    std::vector<Segment> gap = {Committed(0, Classes({1, 1, 1, 1, 1, 1, 1, 1, 1, 1})),
                                MakeSegment(11, 20, Classes({2}))};
    // The first segment stops at 10. A next start of 11 leaves a gap and one of 5 overlaps, and
    // neither equals 10, so nothing is joined. The copy of gap[0] is taken before any merge.
    std::vector<Segment> overlap = {gap[0], MakeSegment(5, 20, Classes({2}))};
    for (std::vector<Segment>* store : {&gap, &overlap}) {
        const std::vector<Segment> before = *store;
        MergeSegments(*store);
        EXPECT_EQ(*store, before);
    }
}

TEST(MergeSegments, JoinsOnlyTouchingNeighboursAndKeepsTheRestInOrder) {
    // A B touch, C stands apart, D E F touch, G touches F only after D E F joined.
    std::vector<Segment> store = {MakeSegment(0, 2, {Record(0, 2, 2, 1, 0.5)}),
                                  MakeSegment(2, 3, {Record(0, 1, 1, 2, 0.5)}),
                                  MakeSegment(10, 11, {Record(0, 1, 1, 3, 0.5)}),
                                  MakeSegment(20, 21, {Record(0, 1, 1, 1, 0.5)}),
                                  MakeSegment(21, 22, {Record(0, 1, 1, 2, 0.5)}),
                                  MakeSegment(22, 23, {Record(0, 1, 1, 3, 0.5)}),
                                  MakeSegment(23, 25)};
    MergeSegments(store);
    ASSERT_EQ(store.size(), 3u);
    EXPECT_EQ(store[0], MakeSegment(0, 3, {Record(0, 2, 2, 1, 0.5), Record(2, 3, 1, 2, 0.5)}));
    EXPECT_EQ(store[1], MakeSegment(10, 11, {Record(0, 1, 1, 3, 0.5)}));
    // The last segment has no entries but still spans two seconds, so it moves the stop from 23 to
    // 25 and adds nothing to the list.
    EXPECT_EQ(store[2], MakeSegment(20, 25, {Record(0, 1, 1, 1, 0.5), Record(1, 2, 1, 2, 0.5),
                                             Record(2, 3, 1, 3, 0.5)}));
}

TEST(MergeSegments, RaisesBySpanInSecondsNotByEntryCount) {
    // From a file: the first segment spans 5 seconds but holds 1 entry.
    std::vector<Segment> store = {MakeSegment(0, 5, {Record(0, 1, 1, 1, 0.5)}),
                                  MakeSegment(5, 7, {Record(0, 2, 2, 2, 0.5), Record(0, 2, 2, 2, 0.5)})};
    MergeSegments(store);
    ASSERT_EQ(store.size(), 1u);
    EXPECT_EQ(store[0].stopSecond, 7);
    ASSERT_EQ(store[0].results.size(), 3u);
    // The raise is 5, the seconds spanned by the first segment, although it holds a single entry.
    // Run 0 to 2 becomes 5 to 7; counting entries would give 1 to 3.
    EXPECT_EQ(store[0].results[1], Record(5, 7, 2, 2, 0.5));
    EXPECT_EQ(store[0].results[2], Record(5, 7, 2, 2, 0.5));
}

TEST(MergeSegments, RaisedLabelsSaturate) {
    const int32_t max = std::numeric_limits<int32_t>::max();
    const int32_t min = std::numeric_limits<int32_t>::min();
    // The first segment spans 4000000000 seconds, more than a 32-bit label can hold, so the sums
    // must be made in a wider type and then limited. It is empty, so the entries checked below
    // come from the second segment.
    std::vector<Segment> store = {MakeSegment(-2000000000, 2000000000),
                                  MakeSegment(2000000000, 2000000002,
                                              {Record(max - 5, 10, 1, 1, 0.5), Record(min, -4000000, 1, 1, 0.5)})};
    MergeSegments(store);
    ASSERT_EQ(store.size(), 1u);
    EXPECT_EQ(store[0].results[0].runStart, max);
    EXPECT_EQ(store[0].results[0].runEnd, max);
    // This sum still fits: -2147483648 + 4000000000 = 1852516352, so it is kept exactly. The end,
    // -4000000 + 4000000000, is too large and stops at the maximum.
    EXPECT_EQ(store[0].results[1].runStart, min + 4000000000LL);
    EXPECT_EQ(store[0].results[1].runEnd, max);
}

TEST(MergeSegments, AMillionTouchingSegmentsJoinInOnePass) {
    std::vector<Segment> store;
    // Every segment starts where the one before it stops, so all of them belong to one chain.
    // Removing each joined segment from the vector separately would shift the rest every time and
    // take far too long.
    for (int64_t i = 0; i < 1000000; ++i) store.push_back(MakeSegment(i, i + 1, {Record(0, 1, 1, 1, 0.5)}));
    MergeSegments(store);
    ASSERT_EQ(store.size(), 1u);
    ASSERT_EQ(store[0].results.size(), 1000000u);
    EXPECT_EQ(store[0].stopSecond, 1000000);
    // The last entry is raised by the 999999 seconds joined before it, which shows that the shift
    // grows along the chain.
    EXPECT_EQ(store[0].results[999999], Record(999999, 1000000, 1, 1, 0.5));
}
