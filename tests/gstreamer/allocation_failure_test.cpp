// The element's stretch analysis with memory running out at every allocation
// in turn: a stretch is analysed whole, or the failure reaches the element
// (which posts an error), or the pieces the store could not take are named;
// never an empty or shifted stretch reported as analysed; on the streaming
// thread and on workers (where the failing allocation may be a worker's).
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "gstreamer/stretch_analysis.h"
#include "tests/support/failing_allocation.h"
#include "tests/support/synthetic_pcm.h"

namespace {

constexpr int32_t kRate = 44100;

// The stretch's store as reported; `lost` when the store named a piece it
// could not take; false when the failure was thrown to the element.
bool AnalyseStretch(const std::vector<unsigned char>& pcm, unsigned threads, long failAt,
                    std::vector<ReportedSecond>& reported, bool& lost, bool& failed) {
    StretchAnalysis analysis(4);
    bool threw = false;
    std::optional<FailingAllocation> failing(std::in_place, failAt);
    try {
        analysis.SetThreads(threads);
        analysis.Configure(kRate, 2);
        analysis.BeginStretch(0);
        const size_t block = 17640;  // 0.1 s
        for (size_t at = 0; at < pcm.size(); at += block) {
            analysis.Feed(pcm.data() + at, std::min(block, pcm.size() - at));
            analysis.StoreCompleted();
        }
        analysis.EndStretch();
    } catch (const std::bad_alloc&) {
        threw = true;
        // As the element goes on after the error it posts: the stretch ends
        // at the end of stream (or a stop) all the same.
        analysis.EndStretch();
    }
    failed = failAt > 0 && failing->Failed();
    failing.reset();
    lost = !analysis.TakeLost().empty();
    reported = analysis.ReportResults();
    return !threw;
}

class StretchOutOfMemory : public ::testing::TestWithParam<unsigned> {};

TEST_P(StretchOutOfMemory, AStretchIsWholeOrTheFailureIsTold) {
    const unsigned threads = GetParam();
    const std::vector<unsigned char> pcm = SyntheticPcm(kRate, 2, 9.5, 4);
    std::vector<ReportedSecond> reference;
    bool lost = false, failed = false;
    ASSERT_TRUE(AnalyseStretch(pcm, threads, 0, reference, lost, failed));
    ASSERT_EQ(reference.size(), 9u);

    int told = 0;
    for (long n = 1;; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        ASSERT_LT(n, 5000);
        std::vector<ReportedSecond> reported;
        const bool analysed = AnalyseStretch(pcm, threads, n, reported, lost, failed);
        if (!failed) break;
        if (!analysed || lost) {
            ++told;
            continue;
        }
        EXPECT_TRUE(reported == reference);
    }
    EXPECT_GT(told, 2);
}

std::string ThreadsName(const ::testing::TestParamInfo<unsigned>& param) {
    return param.param == 1 ? "OnTheCallersThread" : std::to_string(param.param) + "Workers";
}

INSTANTIATE_TEST_SUITE_P(Threads, StretchOutOfMemory, ::testing::Values(1u, 3u), ThreadsName);

}  // namespace
