// A stream pushed in blocks of any size to worker threads must come out as
// one analyzer fed the whole stream gives it: the same seconds and features,
// bit for bit, in stream order, however the blocks fall and whenever the
// caller takes them; a restart begins a new stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/pushed_stream_workers.h"
#include "tests/support/synthetic_pcm.h"

namespace {

struct Seconds {
    std::vector<SecondResult> results;
    std::vector<SecondFeatures> features;
};

CAudioAnalyzer& Configured(CAudioAnalyzer& analyzer, const PcmFormat& format) {
    analyzer.Configure(InputFramesPerAnalysisFrame(format.sampleRate), format.channels);
    analyzer.KeepSecondFeatures(true);
    return analyzer;
}

// One analyzer, the whole stream in one block.
Seconds Reference(const PcmFormat& format, const std::vector<unsigned char>& stream) {
    CAudioAnalyzer analyzer;
    Configured(analyzer, format);
    std::vector<int16_t> aligned(stream.size() / 2);
    std::memcpy(aligned.data(), stream.data(), aligned.size() * 2);
    analyzer.ProcessSamples(aligned.data(), static_cast<int64_t>(aligned.size() * 2));
    return {analyzer.SecondResults(), analyzer.SecondFeatureLog()};
}

void ExpectSame(const Seconds& expected, const Seconds& got) {
    ASSERT_EQ(got.results.size(), expected.results.size());
    ASSERT_EQ(got.features.size(), expected.features.size());
    for (size_t i = 0; i < expected.results.size(); ++i) {
        EXPECT_EQ(got.results[i], expected.results[i]) << "second " << i;
        EXPECT_EQ(std::memcmp(&got.features[i], &expected.features[i], sizeof(SecondFeatures)), 0)
            << "second " << i;
    }
}

// Pushes the stream in blocks of pseudo-random sizes up to maxBlock, from odd
// addresses too, taking the done seconds after every push. Counts what each
// call reports against what the analyzer gained.
Seconds Pushed(PushedStreamWorkers& workers, const PcmFormat& format, const std::vector<unsigned char>& stream,
               size_t maxBlock) {
    CAudioAnalyzer into;
    Configured(into, format);
    std::vector<unsigned char> shifted(stream.size() + 1);
    std::copy(stream.begin(), stream.end(), shifted.begin() + 1);
    uint32_t state = 99;
    size_t reported = 0;
    for (size_t at = 0; at < stream.size();) {
        state = state * 1103515245u + 12345u;
        const size_t n = std::min(stream.size() - at, 1 + static_cast<size_t>(state >> 8) % maxBlock);
        reported += workers.Push(shifted.data() + 1 + at, n, into);
        reported += workers.TakeAnalysed(into, false);
        EXPECT_EQ(reported, into.SecondResults().size());
        at += n;
    }
    reported += workers.TakeAnalysed(into, true);
    EXPECT_EQ(reported, into.SecondResults().size());
    return {into.SecondResults(), into.SecondFeatureLog()};
}

struct PushCase {
    const char* name;
    PcmFormat format;
    unsigned threads;
    size_t maxBlock;
};

std::string CaseName(const ::testing::TestParamInfo<PushCase>& param) { return param.param.name; }

class PushedStreams : public ::testing::TestWithParam<PushCase> {};

TEST_P(PushedStreams, GiveTheSecondsOneAnalyzerGives) {
    const PushCase& c = GetParam();
    // More seconds than the workers may hold at once, and a partial last one.
    const std::vector<unsigned char> stream = SyntheticPcm(c.format.sampleRate, c.format.channels, 70.4, 7);
    const Seconds expected = Reference(c.format, stream);
    ASSERT_EQ(expected.results.size(), 70u);
    PushedStreamWorkers workers(c.format, c.threads);
    ExpectSame(expected, Pushed(workers, c.format, stream, c.maxBlock));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PushedStreams,
    ::testing::Values(PushCase{"TwoWorkersSmallBlocks", {44100, 1}, 2, 4096},
                      PushCase{"FourWorkersStereo", {48000, 2}, 4, 50000},
                      PushCase{"ManySecondsPerPush", {48000, 1}, 3, 20 * 96000},
                      PushCase{"OddBytes", {44100, 2}, 5, 7}),
    CaseName);

TEST(PushedStreamWorkers, ARestartDropsWhatIsInWorkAndBeginsANewStream) {
    const PcmFormat format{48000, 1};
    const std::vector<unsigned char> first = SyntheticPcm(48000, 1, 6.5, 1);
    const std::vector<unsigned char> second = SyntheticPcm(48000, 1, 5.25, 2);
    PushedStreamWorkers workers(format, 3);
    CAudioAnalyzer dropped;
    Configured(dropped, format);
    workers.Push(first.data(), first.size(), dropped);
    workers.Restart();
    // The half second pushed last belongs to no second of the next stream.
    ExpectSame(Reference(format, second), Pushed(workers, format, second, 30000));
}

TEST(PushedStreamWorkers, APushBeyondTheLimitWaitsForTheOldestSeconds) {
    const PcmFormat format{44100, 1};
    const std::vector<unsigned char> stream = SyntheticPcm(44100, 1, 40.0, 3);
    PushedStreamWorkers workers(format, 2);
    CAudioAnalyzer into;
    Configured(into, format);
    // All at once: no more than the limit stays in work, the rest came in.
    const size_t appended = workers.Push(stream.data(), stream.size(), into);
    EXPECT_GE(appended, 40u - 4 * 2);
    EXPECT_EQ(appended, into.SecondResults().size());
    workers.TakeAnalysed(into, true);
    ExpectSame(Reference(format, stream), {into.SecondResults(), into.SecondFeatureLog()});
}

}  // namespace
