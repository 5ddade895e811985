// What the analyzer promises its hosts beyond the analysis itself.
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "analysis/audio_analyzer.h"
#include "results/result_receiver.h"
#include "tests/analysis/test_signal.h"

namespace {

// Ticks per second: the times a receiver gets are in ticks, while the segments below are built in
// whole seconds.
constexpr int64_t kSecond = 10000000;

// Keeps the times it receives; throws std::bad_alloc on call number failAt.
class FailingReceiver final : public ResultReceiver {
public:
    explicit FailingReceiver(size_t failingCall) : failAt(failingCall) {}
    void AddResult(uint32_t, int32_t, int64_t time, int32_t) override {
        // Counts before comparing, so failAt 1 means the first call. The time of the call that
        // throws is not kept.
        if (++count == failAt) throw std::bad_alloc();
        times.push_back(time);
    }
    std::vector<int64_t> times;

private:
    size_t failAt;
    size_t count = 0;
};

// One record per second, with the end of the segment exclusive: StoredSeconds(2, 2) covers seconds
// 2 and 3.
Segment StoredSeconds(int64_t start, int32_t seconds) {
    Segment segment(start, start + seconds);
    for (int32_t i = 0; i < seconds; ++i) {
        SecondResult record;
        record.classId = 1;
        record.runStart = 0;
        record.runEnd = seconds;
        record.runLength = seconds;
        record.confidence = 0.5;
        segment.results.push_back(record);
    }
    return segment;
}

TEST(AnalyzerReport, AReceiverThatThrowsIsNeverGivenASecondTwice) {
    // With two segments of two seconds, the throw falls on the very first second, on the first of
    // the second segment and on the last one.
    for (size_t failAt : {1u, 3u, 4u}) {
        CAudioAnalyzer analyzer;
        std::vector<Segment> store = {StoredSeconds(0, 2), StoredSeconds(2, 2)};
        analyzer.ReplaceSegments(std::move(store));
        FailingReceiver receiver(failAt);
        EXPECT_THROW(analyzer.ReportSegments(&receiver, 0), std::bad_alloc);
        // Failing at call 3 must leave exactly the times of seconds 0 and 1, so a repeated or
        // skipped second shows up in the count or in the values below.
        ASSERT_EQ(receiver.times.size(), failAt - 1);
        for (size_t i = 0; i < receiver.times.size(); ++i) {
            EXPECT_EQ(receiver.times[i], static_cast<int64_t>(i) * kSecond) << "fails at " << failAt;
        }
    }
}

// A Configure that cannot hold its format leaves an analyzer that takes
// blocks and analyses nothing, until a valid Configure.
TEST(AnalyzerConfigure, AnInvalidFormatLeavesAnInertAnalyzer) {
    const auto pcm = SyntheticPcm(44100, 2, 1.2, 5);
    // The last entry is the largest int32_t, whose size in bytes for 16-bit stereo does not fit in
    // 32 bits.
    const struct {
        int32_t n, ch;
    } invalid[] = {{1, 2}, {0, 2}, {-882, 2}, {882, 0}, {882, -1}, {0x7FFFFFFF, 2}};
    for (const auto& format : invalid) {
        CAudioAnalyzer analyzer;
        analyzer.Configure(882, 2);
        // 1000 bytes are 250 stereo frames, less than the 882 configured, so the invalid Configure
        // meets an analyzer with a block begun.
        analyzer.ProcessSamples(reinterpret_cast<const int16_t*>(pcm.data()), 1000);
        EXPECT_EQ(analyzer.Configure(format.n, format.ch), 0);
        EXPECT_EQ(analyzer.ProcessSamples(reinterpret_cast<const int16_t*>(pcm.data()),
                                          static_cast<int64_t>(pcm.size())),
                  0)
            << format.n << " " << format.ch;
        EXPECT_TRUE(analyzer.SecondResults().empty());
        // A valid format afterwards analyses from its first block on.
        analyzer.Configure(882, 2);
        analyzer.ProcessSamples(reinterpret_cast<const int16_t*>(pcm.data()), static_cast<int64_t>(pcm.size()));
        // The signal lasts 1.2 seconds, so it yields one result and the last 0.2 seconds yield
        // none.
        EXPECT_EQ(analyzer.SecondResults().size(), 1u);
    }
}

}  // namespace
