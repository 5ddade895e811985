/*
 * Checks that a second whose class differs from both neighbours takes the class on its left, while
 * the first and last seconds keep theirs. One test compares only classes over many short lists,
 * and the other follows the confidence and run fields of one changed entry.
 */
#include "results/smooth_classes.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "tests/results/test_records.h"

namespace {

std::vector<int32_t> ClassesOf(const std::vector<SecondResult>& list) {
    std::vector<int32_t> classes;
    for (const SecondResult& r : list) classes.push_back(r.classId);
    return classes;
}

}  // namespace

TEST(SmoothClasses, RemovesIsolatedSecondsFrontToBack) {
    struct Case {
        std::vector<int32_t> in, out;
    };
    const Case cases[] = {
        {{}, {}},
        {{1}, {1}},
        {{1, 2}, {1, 2}},
        {{1, 2, 1}, {1, 1, 1}},
        {{1, 2, 3}, {1, 1, 3}},
        {{1, 1, 2}, {1, 1, 2}},
        {{1, 2, 3, 1}, {1, 1, 1, 1}},  // the changed entry is the next left neighbour
        {{1, 2, 2, 1}, {1, 2, 2, 1}},
        {{1, 2, 1, 2, 1}, {1, 1, 1, 1, 1}},
        {{3, 1, 2, 3, 2, 2}, {3, 3, 3, 3, 2, 2}},
    };
    for (const Case& c : cases) {
        std::vector<SecondResult> list;
        for (int32_t id : c.in) list.push_back(Record(0, 0, 0, id, 0.5));
        SmoothClasses(list);
        EXPECT_EQ(ClassesOf(list), c.out);
        // One pass leaves nothing for a second pass.
        std::vector<SecondResult> again = list;
        SmoothClasses(again);
        EXPECT_EQ(again, list);
    }
}

TEST(SmoothClasses, TheChangedEntryTakesTheLeftConfidenceAndKeepsItsRun) {
    std::vector<SecondResult> list = {Record(0, 1, 1, 2, 0.99), Record(1, 2, 1, 1, 0.7), Record(2, 3, 1, 2, 0.8)};
    SmoothClasses(list);
    EXPECT_EQ(list[0], Record(0, 1, 1, 2, 0.99));
    // Class 1 between two 2s becomes 2. The neighbours' confidences differ, so 0.99 rather than
    // 0.8 shows that the left one was copied. The run fields 1, 2, 1 stay as they were.
    EXPECT_EQ(list[1], Record(1, 2, 1, 2, 0.99));
    EXPECT_EQ(list[2], Record(2, 3, 1, 2, 0.8));
}
