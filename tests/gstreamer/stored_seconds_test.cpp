// What the element stores after stretches that start inside a second and after
// seeks, as a player makes them: every analysed second once, the latest
// analysis of it winning, nothing that was not heard.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "analysis/audio_analyzer.h"
#include "host/report_collector.h"
#include "tests/gstreamer/gst_test_support.h"

namespace {

class StoredSeconds : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitGstreamerWithPlugin(); }
};

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }
std::string FirstError(const BusLog& log) { return log.errors.empty() ? "" : log.errors.front(); }

const std::string& Sample() {
    static const std::string path = std::string(HARKWAVE_SOURCE_DIR) + "/samples/harkwave-sample.wav";
    return path;
}

Report ReportOfResultFile(const std::string& path) {
    CAudioAnalyzer analyzer;
    analyzer.LoadResultFile(path.c_str());
    ReportCollector collector;
    analyzer.ReportSegments(&collector, 0);
    Report report;
    for (const ReportedSecond& s : collector.seconds) {
        report.times.push_back(s.time);
        report.values.push_back(s.value);
    }
    return report;
}

// Each reported second once: second -> value.
std::map<int64_t, int> BySecond(const Report& report) {
    std::map<int64_t, int> seconds;
    EXPECT_EQ(report.times.size(), report.values.size());
    for (std::size_t i = 0; i < report.times.size(); ++i) {
        EXPECT_EQ(report.times[i] % 10000000, 0);
        EXPECT_TRUE(seconds.emplace(report.times[i] / 10000000, report.values[i]).second)
            << "second " << report.times[i] / 10000000 << " reported twice";
    }
    return seconds;
}

TEST_F(StoredSeconds, AStretchStartingInsideASecondReportsOnlyTheSecondsHeard) {
    // 2.2 s of audio from 0.9 s on: two seconds (as with no offset), not three.
    const BusLog log = RunPipeline(
        "audiotestsrc wave=white-noise timestamp-offset=900000000 samplesperbuffer=4410 num-buffers=22 ! "
        "audio/x-raw,format=S16LE,rate=44100,channels=1 ! harkwave ! fakesink");
    ASSERT_TRUE(log.errors.empty()) << FirstError(log);
    ASSERT_EQ(log.seconds.size(), 2u);
    EXPECT_EQ(log.seconds[0].timestamp, 900 * GST_MSECOND);
    EXPECT_EQ(log.seconds[1].timestamp, 1900 * GST_MSECOND);
    ASSERT_EQ(log.reports.size(), 1u);
    EXPECT_EQ(log.reports[0].times, (std::vector<int64_t>{0, 10000000}));
    EXPECT_EQ(log.reports[0].values, (std::vector<int>{log.seconds[0].value, log.seconds[1].value}));
}

// Plays the sample from 0 to `playedMs` (a segment seek, so that it stops
// there), then seeks (flushing, accurate) to `seekMs` and plays to the end.
BusLog PlayThenSeek(int playedMs, int seekMs, const std::string& resultFile) {
    bool seeked = false;
    BusLog log = RunPipeline(
        "filesrc location=" + Quoted(Sample()) + " ! wavparse ! harkwave result-file=" + Quoted(resultFile) +
            " ! fakesink",
        [playedMs](GstElement* pipeline) {
            ASSERT_TRUE(gst_element_seek(pipeline, 1.0, GST_FORMAT_TIME,
                                         static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_SEGMENT |
                                                                   GST_SEEK_FLAG_ACCURATE),
                                         GST_SEEK_TYPE_SET, 0, GST_SEEK_TYPE_SET,
                                         static_cast<gint64>(playedMs) * GST_MSECOND));
        },
        [&seeked, seekMs](GstElement* pipeline, GstMessage* message) {
            if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_SEGMENT_DONE || seeked) return;
            seeked = true;
            EXPECT_TRUE(gst_element_seek(pipeline, 1.0, GST_FORMAT_TIME,
                                         static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                         GST_SEEK_TYPE_SET, static_cast<gint64>(seekMs) * GST_MSECOND,
                                         GST_SEEK_TYPE_SET, GST_CLOCK_TIME_NONE));
        });
    EXPECT_TRUE(seeked);
    return log;
}

Report WholeSample() {
    const BusLog log = RunPipeline("filesrc location=" + Quoted(Sample()) + " ! wavparse ! harkwave ! fakesink");
    EXPECT_TRUE(log.errors.empty()) << FirstError(log);
    EXPECT_EQ(log.reports.size(), 1u);
    return log.reports.empty() ? Report{} : log.reports[0];
}

TEST_F(StoredSeconds, ASeekBackToTheStartKeepsEverythingAfterTheRewind) {
    TempDir dir;
    const std::string file = dir.File("result.txt");
    const BusLog log = PlayThenSeek(3500, 0, file);
    ASSERT_TRUE(log.errors.empty()) << FirstError(log);
    const Report whole = WholeSample();
    ASSERT_EQ(whole.times.size(), 26u);
    ASSERT_EQ(log.reports.size(), 1u);
    EXPECT_EQ(log.reports[0].times, whole.times);
    EXPECT_EQ(log.reports[0].values, whole.values);
    const Report stored = ReportOfResultFile(file);
    EXPECT_EQ(stored.times, whole.times);
    EXPECT_EQ(stored.values, whole.values);
}

TEST_F(StoredSeconds, ASeekBackIntoTheMiddleHoldsEachSecondOnceTheLatestWinning) {
    TempDir dir;
    const std::string file = dir.File("result.txt");
    const BusLog log = PlayThenSeek(5500, 2200, file);
    ASSERT_TRUE(log.errors.empty()) << FirstError(log);
    ASSERT_EQ(log.reports.size(), 1u);
    const std::map<int64_t, int> reported = BySecond(log.reports[0]);
    // 0 and 1 from the first play; 2.2 .. 25.2 s from the second, as seconds 2 .. 24.
    ASSERT_EQ(reported.size(), 25u);
    EXPECT_EQ(reported.begin()->first, 0);
    EXPECT_EQ(reported.rbegin()->first, 24);
    const Report whole = WholeSample();
    ASSERT_GE(whole.values.size(), 2u);
    EXPECT_EQ(reported.at(0), whole.values[0]);
    EXPECT_EQ(reported.at(1), whole.values[1]);
    // Seconds 2 .. 24 are the second play's: its messages, second by second.
    std::map<int64_t, int> secondPlay;
    for (const SecondMessage& m : log.seconds) {
        if (m.timestamp >= 2200 * GST_MSECOND) secondPlay[static_cast<int64_t>(m.streamTime / GST_SECOND)] = m.value;
    }
    ASSERT_EQ(secondPlay.size(), 23u);
    for (const auto& [second, value] : secondPlay) EXPECT_EQ(reported.at(second), value) << "second " << second;
    EXPECT_EQ(ReportOfResultFile(file).times, log.reports[0].times);
    EXPECT_EQ(ReportOfResultFile(file).values, log.reports[0].values);
}

TEST_F(StoredSeconds, TheResultFileIsReplacedWholeNotRewrittenInPlace) {
    TempDir dir;
    const std::string file = dir.File("result.txt");
    {
        FILE* f = std::fopen(file.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("an older file\n", f);
        std::fclose(f);
    }
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    const BusLog log = RunPipeline("filesrc location=" + Quoted(SignalPath("speech-44100-mono", ".wav")) +
                                   " ! wavparse ! harkwave result-file=" + Quoted(file) + " ! fakesink");
    ASSERT_TRUE(log.errors.empty()) << FirstError(log);
    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    // A new file renamed over the old one: readers of the old one never see it cut short.
    EXPECT_NE(after.st_ino, before.st_ino);
    const Report expected = ReadReportCsv(SignalPath("speech-44100-mono", ".report.csv"));
    EXPECT_EQ(ReportOfResultFile(file).values, expected.values);
}

TEST_F(StoredSeconds, AResultFileThatIsAFifoIsWrittenInPlace) {
    TempDir dir;
    const std::string fifo = dir.File("results.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // The reader waits for the writer, as a consumer on the other end would.
    std::thread reader([&] {
        std::ifstream in(fifo, std::ios::binary);
        received.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    });
    const BusLog log = RunPipeline("filesrc location=" + Quoted(SignalPath("speech-44100-mono", ".wav")) +
                                   " ! wavparse ! harkwave result-file=" + Quoted(fifo) + " ! fakesink");
    // Should the element never have opened it, an empty write lets the reader go.
    const int release = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (release >= 0) close(release);
    reader.join();
    ASSERT_TRUE(log.errors.empty()) << FirstError(log);
    struct stat after {};
    ASSERT_EQ(stat(fifo.c_str(), &after), 0);
    EXPECT_TRUE(S_ISFIFO(after.st_mode));
    // What came through the FIFO is the result file the report was made from.
    const std::string copy = dir.File("copy.txt");
    {
        std::ofstream out(copy, std::ios::binary);
        out << received;
    }
    const Report expected = ReadReportCsv(SignalPath("speech-44100-mono", ".report.csv"));
    EXPECT_EQ(ReportOfResultFile(copy).times, expected.times);
    EXPECT_EQ(ReportOfResultFile(copy).values, expected.values);
}

}  // namespace
