/*
 * Checks that reference times become whole seconds at 10,000,000 units each, with the fraction
 * dropped toward zero (-15000000 gives -1, not -2), up to both ends of the int64_t range.
 */
#include "results/time_range.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

TEST(ReferenceTimeToSeconds, TruncatesTowardZero) {
    struct Case {
        int64_t time;
        int64_t seconds;
    };
    const Case cases[] = {
        {0, 0},
        {9999999, 0},
        {10000000, 1},
        {15000000, 1},
        {-15000000, -1},
        {-9999999, 0},
        {-25000000, -2},
        {1200000000, 120},
        {std::numeric_limits<int64_t>::max(), 922337203685},
        {std::numeric_limits<int64_t>::min(), -922337203685},
    };
    for (const Case& c : cases) EXPECT_EQ(ReferenceTimeToSeconds(c.time), c.seconds) << c.time;
}
