// The recorder against the plain host cycle it replaces: one stretch analysed
// whole, smoothed, fitted to its range and committed at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/audio_analyzer.h"
#include "host/host_units.h"
#include "host/report_collector.h"
#include "host/stretch_recorder.h"
#include "results/report_segments.h"
#include "results/result_file_reader.h"
#include "results/result_file_writer.h"
#include "tests/support/synthetic_pcm.h"

namespace {

template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& param) {
    return param.param.name;
}

constexpr int32_t kRate = 44100;
constexpr int32_t kChannels = 1;
constexpr uint64_t kSecondBytes = SecondBytes(kRate, kChannels);

const std::vector<unsigned char>& Signal() {
    // 23.5 s: long enough for several pieces and a partial last second.
    static const std::vector<unsigned char> pcm = SyntheticPcm(kRate, kChannels, 23.5, 7);
    return pcm;
}

void Configure(CAudioAnalyzer& analyzer) {
    analyzer.Configure(InputFramesPerAnalysisFrame(kRate), kChannels);
}

// Bytes first .. last of the signal in blocks of blockBytes, the recorder
// taking seconds after each; returns the most seconds the analyzer held.
size_t Feed(CAudioAnalyzer& analyzer, StretchRecorder& recorder, size_t first, size_t last, size_t blockBytes) {
    const std::vector<unsigned char>& pcm = Signal();
    std::vector<int16_t> block((blockBytes + 1) / 2);
    size_t most = 0;
    for (size_t at = first; at < last; at += blockBytes) {
        const size_t n = std::min(blockBytes, last - at);
        std::copy(pcm.begin() + static_cast<std::ptrdiff_t>(at), pcm.begin() + static_cast<std::ptrdiff_t>(at + n),
                  reinterpret_cast<unsigned char*>(block.data()));
        analyzer.ProcessSamples(block.data(), static_cast<int64_t>(n));
        recorder.TakeCompleted(analyzer);
        most = std::max(most, analyzer.SecondResults().size());
    }
    return most;
}

std::vector<ReportedSecond> Report(StretchRecorder& recorder) {
    ReportCollector collector;
    recorder.Report(&collector, 0);
    return collector.seconds;
}

// The plain cycle: everything, then smoothing, the range start .. start +
// the stretch's length, one commit.
std::vector<ReportedSecond> PlainCycle(size_t first, size_t last, int64_t startTime, bool smooth) {
    CAudioAnalyzer analyzer;
    Configure(analyzer);
    const std::vector<unsigned char>& pcm = Signal();
    std::vector<int16_t> all((last - first + 1) / 2);
    std::copy(pcm.begin() + static_cast<std::ptrdiff_t>(first), pcm.begin() + static_cast<std::ptrdiff_t>(last),
              reinterpret_cast<unsigned char*>(all.data()));
    analyzer.ProcessSamples(all.data(), static_cast<int64_t>(last - first));
    if (smooth) analyzer.SmoothClasses();
    analyzer.SetTimeRange(startTime, startTime + FramesToUnits((last - first) / 2, kRate));
    EXPECT_TRUE(analyzer.CommitSegment());
    ReportCollector collector;
    analyzer.ReportSegments(&collector, 0);
    return collector.seconds;
}

struct PieceCase {
    const char* name;
    int64_t pieceSeconds;
    bool smooth;
    size_t blockBytes;
};

void PrintTo(const PieceCase& c, std::ostream* os) { *os << c.name; }

class Pieces : public ::testing::TestWithParam<PieceCase> {};

TEST_P(Pieces, StoreWhatOneCommitOfTheWholeStretchStores) {
    const PieceCase& c = GetParam();
    CAudioAnalyzer analyzer;
    Configure(analyzer);
    StretchRecorder recorder(c.pieceSeconds);
    recorder.SetSmoothing(c.smooth);
    recorder.BeginStretch(analyzer, 0);
    const size_t most = Feed(analyzer, recorder, 0, Signal().size(), c.blockBytes);
    recorder.EndStretch(analyzer);
    EXPECT_TRUE(analyzer.SecondResults().empty());
    EXPECT_TRUE(recorder.Lost().empty());

    // The stretch in progress never held much more than a piece.
    const size_t secondsPerBlock = static_cast<size_t>(c.blockBytes / kSecondBytes + 1);
    EXPECT_LE(most, static_cast<size_t>(c.pieceSeconds) + secondsPerBlock);

    const std::vector<ReportedSecond> plain = PlainCycle(0, Signal().size(), 0, c.smooth);
    ASSERT_EQ(plain.size(), 23u);
    EXPECT_TRUE(Report(recorder) == plain);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Pieces,
    ::testing::Values(PieceCase{"OnePiece", kStretchPieceSeconds, false, 4096},
                      PieceCase{"OnePieceSmoothed", kStretchPieceSeconds, true, 4096},
                      PieceCase{"SecondBySecond", 1, false, 1000},
                      PieceCase{"SecondBySecondSmoothed", 1, true, 1000},
                      PieceCase{"ThreeSecondsSmoothed", 3, true, 88200 * 2 + 2},
                      PieceCase{"SevenSecondsBigBlocks", 7, true, 88200 * 5}),
    CaseName<PieceCase>);

TEST(StretchRecorder, SmoothedPiecesEqualOnePassAlsoWhereIsolatedSecondsMeetTheSeams) {
    // Classes that smoothing changes at every position: the plain pass over the
    // whole list against pieces of every length.
    for (int64_t piece = 1; piece <= 8; ++piece) {
        SCOPED_TRACE(piece);
        CAudioAnalyzer analyzer;
        Configure(analyzer);
        StretchRecorder recorder(piece);
        recorder.SetSmoothing(true);
        recorder.BeginStretch(analyzer, 0);
        Feed(analyzer, recorder, 0, Signal().size(), 30000);
        recorder.EndStretch(analyzer);
        EXPECT_TRUE(Report(recorder) == PlainCycle(0, Signal().size(), 0, true));
    }
}

TEST(StretchRecorder, AStretchStartingInsideASecondStoresOnlyTheSecondsHeard) {
    // 2.2 s from 0.9 s on: two seconds, at 0 and 1 (the start truncated), and
    // no copy of the last one for the range's truncated end.
    CAudioAnalyzer analyzer;
    Configure(analyzer);
    StretchRecorder recorder;
    recorder.BeginStretch(analyzer, 9000000);
    Feed(analyzer, recorder, 0, kSecondBytes * 22 / 10, 8820);
    recorder.EndStretch(analyzer);
    const std::vector<ReportedSecond> report = Report(recorder);
    ASSERT_EQ(report.size(), 2u);
    EXPECT_EQ(report[0].time, 0);
    EXPECT_EQ(report[1].time, kUnitsPerSecond);
    const std::vector<ReportedSecond> whole = PlainCycle(0, Signal().size(), 0, false);
    EXPECT_EQ(report[0].value, whole[0].value);
    EXPECT_EQ(report[1].value, whole[1].value);
}

// Seeks as a player makes them, each a stretch from its position to where the
// next seek came: second at -> the whole-file second whose audio it holds.
struct Play {
    int64_t fromMs;  // position in the signal
    int64_t toMs;    // -1: to the end
};

struct SeekCase {
    const char* name;
    std::vector<Play> plays;
    // Expected store: per stored second, the second of the whole-signal
    // analysis with the same audio, or -1 for a second that starts inside one.
    std::vector<int64_t> storedSeconds;
    std::vector<int64_t> sameAsWholeSecond;
};

void PrintTo(const SeekCase& c, std::ostream* os) { *os << c.name; }

class Seeks : public ::testing::TestWithParam<SeekCase> {};

TEST_P(Seeks, HoldEverySecondOnceTheLatestAnalysisWinning) {
    const SeekCase& c = GetParam();
    CAudioAnalyzer analyzer;
    Configure(analyzer);
    StretchRecorder recorder(4);  // pieces as well as seeks
    const auto offset = [](int64_t ms) { return static_cast<size_t>(ms * kRate / 1000) * 2 * kChannels; };
    for (const Play& p : c.plays) {
        recorder.BeginStretch(analyzer, p.fromMs * 10000);
        Feed(analyzer, recorder, offset(p.fromMs), p.toMs < 0 ? Signal().size() : offset(p.toMs), 17640);
    }
    recorder.EndStretch(analyzer);
    EXPECT_TRUE(recorder.Lost().empty());

    const std::vector<ReportedSecond> report = Report(recorder);
    ASSERT_EQ(report.size(), c.storedSeconds.size());
    const std::vector<ReportedSecond> whole = PlainCycle(0, Signal().size(), 0, false);
    for (size_t i = 0; i < report.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(report[i].time, c.storedSeconds[i] * kUnitsPerSecond);
        if (c.sameAsWholeSecond[i] >= 0) {
            EXPECT_EQ(report[i].value, whole[static_cast<size_t>(c.sameAsWholeSecond[i])].value);
        }
    }
    // The last play's seconds are its own analysis, whatever came before it.
    const Play& last = c.plays.back();
    const std::vector<ReportedSecond> lastAlone =
        PlainCycle(offset(last.fromMs), last.toMs < 0 ? Signal().size() : offset(last.toMs), last.fromMs * 10000, false);
    for (const ReportedSecond& s : lastAlone) {
        const auto at = std::find_if(report.begin(), report.end(), [&](const ReportedSecond& r) { return r.time == s.time; });
        ASSERT_NE(at, report.end());
        EXPECT_EQ(at->value, s.value);
    }
}

std::vector<int64_t> Range(int64_t from, int64_t to) {
    std::vector<int64_t> v;
    for (int64_t i = from; i < to; ++i) v.push_back(i);
    return v;
}

std::vector<int64_t> Join(std::vector<int64_t> a, const std::vector<int64_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, Seeks,
    ::testing::Values(
        // Play 3.5 s, seek back to the start, play to the end: the whole signal.
        SeekCase{"BackToTheStart", {{0, 3500}, {0, -1}}, Range(0, 23), Range(0, 23)},
        // Play 5.5 s, seek to 2.2 s: 0 and 1 from the first play, then 21
        // seconds from 2.2 s on (2.2 .. 23.2), each starting inside a second.
        SeekCase{"BackIntoTheMiddle",
                 {{0, 5500}, {2200, -1}},
                 Range(0, 23),
                 Join({0, 1}, std::vector<int64_t>(21, -1))},
        // Forward past unplayed seconds: 3 .. 7 and 10 .. 11 never played.
        SeekCase{"ForwardLeavesAGap", {{0, 3000}, {7000, 10000}, {12000, -1}},
                 Join(Join(Range(0, 3), Range(7, 10)), Range(12, 23)),
                 Join(Join(Range(0, 3), Range(7, 10)), Range(12, 23))},
        // Back and forth over the same seconds, the last play in the middle.
        SeekCase{"ReplayInsideAnEarlierPlay", {{0, -1}, {5000, 9000}},
                 Range(0, 23), Range(0, 23)}),
    CaseName<SeekCase>);

}  // namespace

namespace {

// Random stretches anywhere, in random pieces, reports now and then between
// them: the store always holds each second once, as its latest stretch gave
// it, and a result file of it reads back the same.
TEST(StretchRecorder, RandomStretchesKeepTheLatestAnalysisOfEverySecond) {
    uint32_t state = 12345;
    const auto next = [&state](uint32_t n) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % n;
    };
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        CAudioAnalyzer analyzer;
        Configure(analyzer);
        StretchRecorder recorder(1 + static_cast<int64_t>(next(6)));
        std::map<int64_t, int32_t> latest;  // second -> reported value
        for (int stretch = 0; stretch < 40; ++stretch) {
            const int64_t startTime = (static_cast<int64_t>(next(80)) - 10) * kUnitsPerSecond +
                                      static_cast<int64_t>(next(10)) * (kUnitsPerSecond / 10);
            recorder.BeginStretch(analyzer, startTime);
            const int64_t startSecond = startTime / kUnitsPerSecond;  // toward zero, as the store keeps it
            const int count = static_cast<int>(next(12));
            for (int i = 0; i < count; ++i) {
                SecondResult r;
                r.classId = 1 + static_cast<int32_t>(next(3));
                r.confidence = 0.5 + 0.01 * static_cast<double>(next(50));
                ASSERT_TRUE(analyzer.AppendCompletedSeconds(&r, nullptr, 1));
                latest[startSecond + i] = ReportedValue(r);
                if (next(3) == 0) recorder.TakeCompleted(analyzer);
            }
            recorder.EndStretch(analyzer);
            if (next(5) == 0) {
                ReportCollector mid;
                recorder.Report(&mid, 0);  // joins touching segments; later stretches cut through them
            }
        }
        ASSERT_TRUE(recorder.Lost().empty());
        ReportCollector collector;
        recorder.Report(&collector, 0);
        std::vector<ReportedSecond> expected;
        for (const auto& [second, value] : latest) expected.push_back(ReportedSecond{second * kUnitsPerSecond, value});
        EXPECT_TRUE(collector.seconds == expected);

        ASSERT_TRUE(ResultFileCanHold(recorder.Store()));
        std::vector<Segment> reread;
        ParseResultFile(FormatResultFile(recorder.Store()), reread);
        ReportCollector fromFile;
        ReportSegments(reread, &fromFile, 0);
        EXPECT_TRUE(fromFile.seconds == expected);
    }
}

}  // namespace
