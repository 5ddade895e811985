// The thread rule every host follows: an explicit count never beyond the
// CPUs the process may use, the automatic one every CPU and, for one input,
// at most 16.
#include "host/thread_count.h"

#include <gtest/gtest.h>

namespace {

TEST(ThreadCount, AnExplicitCountIsCappedToTheCpusAndAutomaticTakesThemAll) {
    struct Case {
        unsigned requested;
        unsigned cpus;
        unsigned allowance;
        unsigned analysing;
    };
    const Case cases[] = {
        {0, 8, 8, 8},          {0, 64, 64, 16},     {0, 1, 1, 1},    {0, 0, 1, 1},
        {1, 8, 1, 1},          {5, 8, 5, 5},        {8, 8, 8, 8},    {40, 8, 8, 8},
        {40, 64, 40, 40},      {1000, 8, 8, 8},     {1000000, 3, 3, 3},
        {4294967295u, 2, 2, 2}, {3, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.requested) + " asked, " + std::to_string(c.cpus) + " CPUs");
        EXPECT_EQ(ThreadAllowance(c.requested, c.cpus), c.allowance);
        EXPECT_EQ(AnalysingThreads(c.requested, c.cpus), c.analysing);
    }
}

}  // namespace
