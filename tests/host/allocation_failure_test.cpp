// Memory running out at every allocation in turn: removing stored seconds
// changes all or nothing, and a piece that cannot be stored is named, whole,
// while every other piece is stored as usual; a stream analysed on the
// calling thread is whole or fails, never short or shifted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "analysis/audio_analyzer.h"
#include "harkwave/segment.h"
#include "host/host_units.h"
#include "host/remove_stored_seconds.h"
#include "host/report_collector.h"
#include "host/stream_analysis.h"
#include "host/stretch_recorder.h"
#include "results/commit_segment.h"
#include "tests/support/failing_allocation.h"
#include "tests/support/synthetic_pcm.h"

namespace {

void ExpectSameStore(const std::vector<Segment>& a, const std::vector<Segment>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].startSecond, b[i].startSecond);
        EXPECT_EQ(a[i].stopSecond, b[i].stopSecond);
        EXPECT_TRUE(a[i].results == b[i].results);
    }
}

std::vector<Segment> StoreOfTwoSegments() {
    std::vector<Segment> store;
    for (int64_t start : {0, 20}) {
        std::vector<SecondResult> list(10);
        for (size_t i = 0; i < list.size(); ++i) list[i].classId = 1 + static_cast<int32_t>(i % 3 / 2);
        int64_t stop = start + 10;
        EXPECT_TRUE(CommitSegment(list, store, start, stop));
    }
    return store;
}

TEST(OutOfMemory, RemovingStoredSecondsChangesAllOrNothing) {
    const std::vector<Segment> original = StoreOfTwoSegments();
    std::vector<Segment> expected = original;
    RemoveStoredSeconds(expected, 3, 25);  // splits both ends, tail of one, head of the other
    for (long n = 1;; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        std::vector<Segment> store = original;
        bool threw = false;
        bool failed = false;
        {
            FailingAllocation failing(n);
            try {
                RemoveStoredSeconds(store, 3, 25);
            } catch (const std::bad_alloc&) {
                threw = true;
            }
            failed = failing.Failed();
        }
        EXPECT_EQ(threw, failed);
        ExpectSameStore(store, threw ? original : expected);
        if (!failed) break;
        ASSERT_LT(n, 100);
    }
}

TEST(OutOfMemory, APieceThatCannotBeStoredIsNamedAndTheOthersAreStored) {
    constexpr int32_t kRate = 48000;
    const std::vector<unsigned char> pcm = SyntheticPcm(kRate, 1, 12.5, 3);
    std::vector<int16_t> samples(pcm.size() / 2);
    std::copy(pcm.begin(), pcm.end(), reinterpret_cast<unsigned char*>(samples.data()));

    // Stores 12 seconds in pieces of 4, smoothed: each allocation in turn fails.
    const auto run = [&](long failAt, std::vector<SecondSpan>& lost, bool& failed) {
        CAudioAnalyzer analyzer;
        analyzer.Configure(InputFramesPerAnalysisFrame(kRate), 1);
        analyzer.ProcessSamples(samples.data(), static_cast<int64_t>(pcm.size()));
        StretchRecorder recorder(4);
        recorder.SetSmoothing(true);
        recorder.BeginStretch(analyzer, 0);
        {
            FailingAllocation failing(failAt);
            recorder.EndStretch(analyzer);
            failed = failAt > 0 && failing.Failed();
        }
        EXPECT_TRUE(analyzer.SecondResults().empty());
        lost = recorder.TakeLost();
        ReportCollector collector;
        recorder.Report(&collector, 0);
        return collector.seconds;
    };
    std::vector<SecondSpan> none;
    bool unused = false;
    const std::vector<ReportedSecond> all = run(0, none, unused);
    ASSERT_EQ(all.size(), 12u);
    ASSERT_TRUE(none.empty());

    int lossesSeen = 0;
    for (long n = 1;; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        std::vector<SecondSpan> lost;
        bool failed = false;
        const std::vector<ReportedSecond> stored = run(n, lost, failed);
        if (!failed) break;
        ASSERT_LT(n, 1000);
        // At most the one piece that met the failure is missing, and it is named.
        ASSERT_LE(lost.size(), 1u);
        std::vector<ReportedSecond> expected;
        for (const ReportedSecond& s : all) {
            const int64_t second = s.time / kUnitsPerSecond;
            if (lost.empty() || second < lost[0].startSecond || second >= lost[0].stopSecond) expected.push_back(s);
        }
        if (!lost.empty()) {
            ++lossesSeen;
            EXPECT_EQ(lost[0].startSecond % 4, 0);
            EXPECT_EQ(lost[0].stopSecond, lost[0].startSecond + 4);
            // Seconds after a lost piece are smoothed without its last second
            // in view, so only their presence is certain.
            for (size_t i = 0; i < expected.size(); ++i) {
                ASSERT_LT(i, stored.size());
                EXPECT_EQ(stored[i].time, expected[i].time);
            }
            EXPECT_EQ(stored.size(), expected.size());
        } else {
            EXPECT_TRUE(stored == expected);
        }
    }
    EXPECT_GT(lossesSeen, 0);
}

TEST(OutOfMemory, AStreamIsAnalysedWholeOrFails) {
    PcmFormat format;
    format.sampleRate = 44100;
    format.channels = 2;
    const std::vector<unsigned char> pcm = SyntheticPcm(format.sampleRate, format.channels, 6.5, 5);
    // Read in small blocks, so that the per-second list grows while the data comes.
    const auto analyze = [&](CAudioAnalyzer& analyzer) {
        size_t at = 0;
        const PcmRead read = [&](void* buffer, size_t n) {
            const size_t take = std::min(n, pcm.size() - at);
            std::memcpy(buffer, pcm.data() + at, take);
            at += take;
            return take;
        };
        StreamAnalysisOptions options;
        options.blockBytes = 8192;
        options.keepFeatures = true;
        AnalyzeStream(analyzer, format, read, options);
    };
    CAudioAnalyzer reference;
    analyze(reference);
    ASSERT_EQ(reference.SecondResults().size(), 6u);

    int failures = 0;
    for (long n = 1;; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        ASSERT_LT(n, 1000);
        CAudioAnalyzer analyzer;
        bool threw = false;
        bool failed = false;
        {
            FailingAllocation failing(n);
            try {
                analyze(analyzer);
            } catch (const std::bad_alloc&) {
                threw = true;
            }
            failed = failing.Failed();
        }
        if (!failed) break;
        ++failures;
        if (threw) continue;
        // The failure was absorbed on the way: then nothing may be missing.
        EXPECT_TRUE(analyzer.SecondResults() == reference.SecondResults());
        EXPECT_EQ(analyzer.SecondFeatureLog().size(), reference.SecondFeatureLog().size());
    }
    EXPECT_GT(failures, 2);
}

}  // namespace
