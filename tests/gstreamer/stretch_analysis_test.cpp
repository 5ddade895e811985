// The element's stretch analysis in small pieces: the second indexes its
// messages carry run on across pieces, the stretch in progress stays within a
// piece, and the store ends as the conformance report says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "gstreamer/stretch_analysis.h"
#include "tests/gstreamer/gst_test_support.h"

namespace {

// Feeds the speech signal block by block to a StretchAnalysis, once for each of three piece sizes,
// and stores completed seconds after every block. The indexes gathered on the way must count up
// from 0 without gap or repeat, and the final report must match the reference CSV whatever the
// piece size.
TEST(StretchAnalysis, SecondIndexesRunOnAcrossStoredPieces) {
    const WavAudio wav = ReadWav(SignalPath("speech-44100-mono", ".wav"));
    const Report expected = ReadReportCsv(SignalPath("speech-44100-mono", ".report.csv"));
    for (int64_t piece : {1, 3, 64}) {
        SCOPED_TRACE(piece);
        StretchAnalysis analysis(piece);
        analysis.Configure(wav.rate, wav.channels);
        analysis.BeginStretch(0);
        std::vector<int64_t> indexes;
        std::vector<int> values;
        const size_t block = 4410 * 2;  // 0.1 s
        for (size_t at = 0; at < wav.data.size(); at += block) {
            const size_t n = std::min(block, wav.data.size() - at);
            const size_t completed = analysis.Feed(wav.data.data() + at, n);
            const std::vector<SecondResult>& seconds = analysis.Seconds();
            // Both values are unsigned, so a larger completed would make the subtraction below
            // wrap around.
            ASSERT_LE(completed, seconds.size());
            // The seconds completed by this Feed are the last ones in the list: with 3 held and 1
            // completed, only i = 2 is taken, and a first index of 6 makes it second 8. They are
            // read before StoreCompleted, after which the list may hold no more than one piece.
            for (size_t i = seconds.size() - completed; i < seconds.size(); ++i)
                indexes.push_back(analysis.FirstSecondIndex() + static_cast<int64_t>(i));
            analysis.StoreCompleted();
            EXPECT_LE(analysis.Seconds().size(), static_cast<size_t>(piece));
            EXPECT_EQ(analysis.Features().size(), analysis.Seconds().size());
        }
        analysis.EndStretch();
        EXPECT_TRUE(analysis.TakeLost().empty());
        ASSERT_EQ(indexes.size(), expected.times.size());
        for (size_t i = 0; i < indexes.size(); ++i) EXPECT_EQ(indexes[i], static_cast<int64_t>(i));
        const std::vector<ReportedSecond> report = analysis.ReportResults();
        ASSERT_EQ(report.size(), expected.times.size());
        for (size_t i = 0; i < report.size(); ++i) {
            EXPECT_EQ(report[i].time, expected.times[i]);
            EXPECT_EQ(report[i].value, expected.values[i]);
        }
    }
}

}  // namespace
