// The C library with memory running out at every allocation in turn: an
// analyzer is made or refused, and a stream is analysed whole or its calls
// say that memory ran out; never a short or shifted list reported as success.
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "harkwave/analysis.h"
#include "tests/support/failing_allocation.h"
#include "tests/support/synthetic_pcm.h"

namespace {

constexpr int32_t kRate = 48000;
constexpr size_t kBlockBytes = 16384;

bool AnalyzeArmed(const std::vector<unsigned char>& pcm, std::vector<harkwave_second>& seconds);

// The seconds of `pcm` taken from a new analyzer, the n-th allocation of the
// library's calls failing (none with 0); false when a call said that memory
// ran out (or the analyzer could not be made). `failed`: the n-th came.
bool Analyze(const std::vector<unsigned char>& pcm, long n, std::vector<harkwave_second>& seconds, bool& failed) {
    seconds.assign(16, harkwave_second{});  // room enough, allocated before the failure is armed
    FailingAllocation failing(n);
    const bool whole = AnalyzeArmed(pcm, seconds);
    failed = n > 0 && failing.Failed();
    return whole;
}

bool AnalyzeArmed(const std::vector<unsigned char>& pcm, std::vector<harkwave_second>& seconds) {
    harkwave_analyzer* analyzer = nullptr;
    if (harkwave_analyzer_create(kRate, 2, &analyzer) != HARKWAVE_OK) {
        seconds.clear();
        return analyzer == nullptr ? false : (ADD_FAILURE() << "an analyzer handed out with a failure", false);
    }
    bool whole = true;
    for (size_t at = 0; at < pcm.size() && whole; at += kBlockBytes) {
        const size_t n = std::min(kBlockBytes, pcm.size() - at);
        whole = harkwave_analyzer_process_bytes(analyzer, pcm.data() + at, n) == HARKWAVE_OK;
    }
    size_t taken = 0;
    harkwave_analyzer_take_seconds(analyzer, seconds.data(), seconds.size(), &taken);
    harkwave_analyzer_destroy(analyzer);
    seconds.resize(taken);
    return whole;
}

TEST(LibraryOutOfMemory, AStreamIsAnalysedWholeOrSaysSo) {
    const std::vector<unsigned char> pcm = SyntheticPcm(kRate, 2, 5.5, 9);
    std::vector<harkwave_second> reference;
    bool failed = false;
    ASSERT_TRUE(Analyze(pcm, 0, reference, failed));
    ASSERT_EQ(reference.size(), 5u);

    int refused = 0;
    for (long n = 1;; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        ASSERT_LT(n, 1000);
        std::vector<harkwave_second> seconds;
        const bool whole = Analyze(pcm, n, seconds, failed);
        if (!failed) break;
        if (!whole) {
            ++refused;
            continue;
        }
        ASSERT_EQ(seconds.size(), reference.size());
        for (size_t i = 0; i < seconds.size(); ++i) {
            EXPECT_EQ(seconds[i].second, reference[i].second);
            EXPECT_EQ(seconds[i].mean_periodicity, reference[i].mean_periodicity);
            EXPECT_EQ(seconds[i].mean_magnitude, reference[i].mean_magnitude);
        }
    }
    EXPECT_GT(refused, 2);
}

}  // namespace
