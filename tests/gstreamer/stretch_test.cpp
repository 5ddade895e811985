// Where stretches begin and end, with every event and buffer flag under the
// test's control: seconds 0-3 of a signal, a break, then seconds 5 to the end;
// for a live stream (analysed on the streaming thread as it comes) and one that
// is not (analysed on workers), which must give the same messages.
#include <gst/check/gstharness.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <sched.h>

#include <string>
#include <tuple>
#include <vector>

#include "tests/gstreamer/gst_test_support.h"

namespace {

const char* const kSignal = "speech-44100-mono";

enum class Break {
    kNone,              // timestamps jump, nothing else: one stretch goes on
    kDiscont,           // a discontinuous buffer
    kFlushThenDiscont,  // a flush and its discontinuous first buffer: one break, not two
    kFlushOnly,         // a flush, then a buffer without the flag
    kTwoFlushes,        // a flush with no buffer after it, then another
    kNullState,         // going to NULL and back to PLAYING
    kGap,               // a gap event, then a buffer without the flag
};

struct StretchCase {
    const char* name;
    Break how;
    std::vector<int> reportSeconds;  // where the file's seconds 0,1,2,5,6,7 are reported
    std::vector<int> stretchIndex;   // their index in their stretch
};

class StretchHarness : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitGstreamerWithPlugin(); }

    void SetUp() override {
        wav = ReadWav(SignalPath(kSignal, ".wav"));
        h = gst_harness_new("harkwave");
        gst_harness_set_drop_buffers(h, TRUE);
        // The element asks upstream with each segment whether it is live.
        gst_harness_set_live(h, live ? TRUE : FALSE);
        if (!live) g_object_set(h->element, "threads", 3u, nullptr);
        bus = gst_bus_new();
        gst_element_set_bus(h->element, bus);
        StartStream(0);
    }

    void TearDown() override {
        gst_element_set_bus(h->element, nullptr);
        gst_harness_teardown(h);
        gst_object_unref(bus);
    }

    void StartStream(GstClockTime segmentStart) {
        gst_harness_play(h);
        ASSERT_TRUE(gst_harness_push_event(h, gst_event_new_stream_start("harkwave-test")));
        SetCaps(wav);
        PushSegment(segmentStart);
    }

    void SetCaps(const WavAudio& audio) {
        gst_harness_set_src_caps_str(
            h, ("audio/x-raw,format=S16LE,layout=interleaved,rate=" + std::to_string(audio.rate) +
                ",channels=" + std::to_string(audio.channels))
                   .c_str());
    }

    // A segment as a seek to `start` leaves it: stream time equals the timestamp.
    void PushSegment(GstClockTime start) {
        GstSegment segment;
        gst_segment_init(&segment, GST_FORMAT_TIME);
        segment.start = start;
        segment.time = start;
        segment.position = start;
        ASSERT_TRUE(gst_harness_push_event(h, gst_event_new_segment(&segment)));
    }

    void Flush(GstClockTime newSegmentStart) {
        ASSERT_TRUE(gst_harness_push_event(h, gst_event_new_flush_start()));
        ASSERT_TRUE(gst_harness_push_event(h, gst_event_new_flush_stop(TRUE)));
        PushSegment(newSegmentStart);
    }

    // The audio from fromMs on (to toMs, or its end), in buffers of 0.1 s,
    // timestamped from pts.
    void PushAudio(const WavAudio& audio, int fromMs, int toMs, GstClockTime pts, bool discontFirst) {
        const std::size_t bytesPerFrame = 2u * static_cast<std::size_t>(audio.channels);
        const std::size_t bytesPerSecond = static_cast<std::size_t>(audio.rate) * bytesPerFrame;
        const auto offset = [&](int ms) {
            return static_cast<std::size_t>(ms) * static_cast<std::size_t>(audio.rate) / 1000 * bytesPerFrame;
        };
        const std::size_t begin = offset(fromMs);
        const std::size_t end = toMs < 0 ? audio.data.size() : offset(toMs);
        const std::size_t chunk = bytesPerSecond / 10;
        for (std::size_t at = begin; at < end; at += chunk) {
            const std::size_t size = std::min(chunk, end - at);
            GstBuffer* buffer = gst_buffer_new_memdup(audio.data.data() + at, size);
            GST_BUFFER_PTS(buffer) =
                pts + gst_util_uint64_scale(at - begin, GST_SECOND, bytesPerSecond);
            GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(size, GST_SECOND, bytesPerSecond);
            if (at == begin && discontFirst) GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DISCONT);
            ASSERT_EQ(gst_harness_push(h, buffer), GST_FLOW_OK);
        }
    }

    BusLog Finish() {
        EXPECT_TRUE(gst_harness_push_event(h, gst_event_new_eos()));
        BusLog log;
        DrainBus(bus, log);
        return log;
    }

    bool live = true;  // as the harness answers by default
    WavAudio wav;
    GstHarness* h = nullptr;
    GstBus* bus = nullptr;
};

void PrintTo(const StretchCase& c, std::ostream* os) { *os << c.name; }

enum class Source { kLive, kFile };

class Stretches : public StretchHarness, public ::testing::WithParamInterface<std::tuple<StretchCase, Source>> {
protected:
    void SetUp() override {
        live = std::get<1>(GetParam()) == Source::kLive;
        StretchHarness::SetUp();
    }
};

TEST_P(Stretches, BreakSplitsTheAnalysisWhereItShould) {
    const StretchCase& c = std::get<0>(GetParam());
    const GstClockTime resume = 5 * GST_SECOND;
    PushAudio(wav, 0, 3000, 0, true);
    const bool discont = c.how == Break::kDiscont || c.how == Break::kFlushThenDiscont ||
                         c.how == Break::kTwoFlushes;
    if (c.how == Break::kFlushThenDiscont || c.how == Break::kFlushOnly) Flush(resume);
    if (c.how == Break::kTwoFlushes) {
        Flush(4 * GST_SECOND);
        Flush(resume);
    }
    if (c.how == Break::kGap) {
        ASSERT_TRUE(gst_harness_push_event(h, gst_event_new_gap(3 * GST_SECOND, 2 * GST_SECOND)));
    }
    if (c.how == Break::kNullState) {
        ASSERT_EQ(gst_element_set_state(h->element, GST_STATE_NULL), GST_STATE_CHANGE_SUCCESS);
        StartStream(resume);
    }
    // With no break the stretch simply goes on where the first part ended.
    PushAudio(wav, 5000, -1, c.how == Break::kNone ? 3 * GST_SECOND : resume, discont);

    const BusLog log = Finish();
    const Report whole = ReadReportCsv(SignalPath(kSignal, ".report.csv"));
    const std::vector<std::size_t> fileSeconds = {0, 1, 2, 5, 6, 7};
    ASSERT_EQ(log.seconds.size(), fileSeconds.size());
    Report expected;
    for (std::size_t i = 0; i < fileSeconds.size(); ++i) {
        SCOPED_TRACE("second " + std::to_string(i));
        const GstClockTime at = static_cast<GstClockTime>(c.reportSeconds[i]) * GST_SECOND;
        EXPECT_EQ(log.seconds[i].second, c.stretchIndex[i]);
        EXPECT_EQ(log.seconds[i].timestamp, at);
        EXPECT_EQ(log.seconds[i].streamTime, at);
        EXPECT_EQ(log.seconds[i].value, whole.values[fileSeconds[i]]);
        expected.times.push_back(int64_t{c.reportSeconds[i]} * 10000000);
        expected.values.push_back(whole.values[fileSeconds[i]]);
    }
    ASSERT_EQ(log.reports.size(), 1u);
    EXPECT_EQ(log.reports[0].times, expected.times);
    EXPECT_EQ(log.reports[0].values, expected.values);
}

const std::vector<int> kSplit = {0, 1, 2, 5, 6, 7};
const std::vector<int> kSplitIndex = {0, 1, 2, 0, 1, 2};

std::string BreakAndSourceName(const ::testing::TestParamInfo<std::tuple<StretchCase, Source>>& param) {
    return std::string(std::get<0>(param.param).name) +
           (std::get<1>(param.param) == Source::kLive ? "_Live" : "_OnWorkers");
}

INSTANTIATE_TEST_SUITE_P(
    Breaks, Stretches,
    ::testing::Combine(
        ::testing::Values(StretchCase{"None", Break::kNone, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}},
                          StretchCase{"Discont", Break::kDiscont, kSplit, kSplitIndex},
                          StretchCase{"FlushThenDiscont", Break::kFlushThenDiscont, kSplit, kSplitIndex},
                          StretchCase{"FlushOnly", Break::kFlushOnly, kSplit, kSplitIndex},
                          StretchCase{"TwoFlushes", Break::kTwoFlushes, kSplit, kSplitIndex},
                          StretchCase{"NullState", Break::kNullState, kSplit, kSplitIndex},
                          StretchCase{"Gap", Break::kGap, kSplit, kSplitIndex}),
        ::testing::Values(Source::kLive, Source::kFile)),
    BreakAndSourceName);

TEST_F(StretchHarness, StretchThatCompletesNoSecondLeavesNoSegment) {
    // Half a second (as a pipeline prerolls), then a seek back to the start.
    PushAudio(wav, 0, 500, 0, true);
    Flush(0);
    PushAudio(wav, 0, -1, 0, true);
    const BusLog log = Finish();
    const Report whole = ReadReportCsv(SignalPath(kSignal, ".report.csv"));
    ASSERT_EQ(log.reports.size(), 1u);
    EXPECT_EQ(log.reports[0].times, whole.times);
    EXPECT_EQ(log.reports[0].values, whole.values);
}

TEST_F(StretchHarness, TheSameFormatAgainKeepsTheStretchGoing) {
    PushAudio(wav, 0, 2500, 0, true);
    SetCaps(wav);
    PushAudio(wav, 2500, -1, 2500 * GST_MSECOND, false);
    const BusLog log = Finish();
    const Report whole = ReadReportCsv(SignalPath(kSignal, ".report.csv"));
    ASSERT_EQ(log.reports.size(), 1u);
    EXPECT_EQ(log.reports[0].times, whole.times);
    EXPECT_EQ(log.reports[0].values, whole.values);
}

TEST_F(StretchHarness, NewFormatStartsANewStretch) {
    // 2.5 s at 44100, then the same words at 48000 from 2.5 s on, no flag set:
    // the seconds measured on the old format end with it.
    PushAudio(wav, 0, 2500, 0, true);
    const WavAudio other = ReadWav(SignalPath("speech-48000-mono", ".wav"));
    SetCaps(other);
    PushAudio(other, 0, -1, 2500 * GST_MSECOND, false);
    const BusLog log = Finish();

    const Report first = ReadReportCsv(SignalPath(kSignal, ".report.csv"));
    const Report second = ReadReportCsv(SignalPath("speech-48000-mono", ".report.csv"));
    Report expected;
    for (std::size_t i = 0; i < 2; ++i) {
        expected.times.push_back(first.times[i]);
        expected.values.push_back(first.values[i]);
    }
    for (std::size_t i = 0; i < second.values.size(); ++i) {
        expected.times.push_back(second.times[i] + 20000000);  // from second 2 on
        expected.values.push_back(second.values[i]);
    }
    ASSERT_EQ(log.reports.size(), 1u);
    EXPECT_EQ(log.reports[0].times, expected.times);
    EXPECT_EQ(log.reports[0].values, expected.values);
}

// Threads of this process, as Linux lists them. GStreamer's own pooled
// threads may end at any time, so only changes beyond them are telling.
int ProcessThreads() {
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return -1;
    int count = 0;
    while (const dirent* entry = readdir(tasks))
        if (entry->d_name[0] != '.') ++count;
    closedir(tasks);
    return count;
}

// A live stream's messages come as it plays: each second's is on the bus by
// the time the buffer that completes it has gone on, and no thread starts.
TEST_F(StretchHarness, ALiveStreamPostsEverySecondWithTheBufferThatCompletesIt) {
    g_object_set(h->element, "threads", 4u, nullptr);
    const int threadsBefore = ProcessThreads();
    const std::size_t secondBytes = 44100 * 2;
    const std::size_t step = 4410 * 2;  // 0.1 s
    BusLog log;
    for (std::size_t at = 0; at + step <= wav.data.size(); at += step) {
        GstBuffer* buffer = gst_buffer_new_memdup(wav.data.data() + at, step);
        GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(at, GST_SECOND, secondBytes);
        ASSERT_EQ(gst_harness_push(h, buffer), GST_FLOW_OK);
        DrainBus(bus, log);
        ASSERT_EQ(log.seconds.size(), (at + step) / secondBytes) << "after " << at + step << " bytes";
    }
    EXPECT_LE(ProcessThreads(), threadsBefore);
    EXPECT_EQ(Finish().seconds.size(), 0u);
}

class FileStretchHarness : public StretchHarness {
protected:
    void SetUp() override {
        live = false;
        StretchHarness::SetUp();
    }
};

// A stream that is not live is analysed on the workers asked for; its
// messages may trail the buffers, but every one is out, in order, before end
// of stream goes on.
TEST_F(FileStretchHarness, IsAnalysedOnWorkersAndFinishedBeforeTheEndOfStream) {
    cpu_set_t cpus;
    const bool severalCpus = sched_getaffinity(0, sizeof(cpus), &cpus) == 0 && CPU_COUNT(&cpus) >= 2;
    const int threadsBefore = ProcessThreads();
    PushAudio(wav, 0, 2500, 0, true);
    const int threadsAtWork = ProcessThreads();
    // Three workers asked for, as many as there are CPUs.
    if (severalCpus) {
        EXPECT_GT(threadsAtWork, threadsBefore);
    }
    PushAudio(wav, 2500, -1, 2500 * GST_MSECOND, false);
    ASSERT_TRUE(gst_harness_push_event(h, gst_event_new_eos()));
    BusLog log;
    DrainBus(bus, log);
    const Report whole = ReadReportCsv(SignalPath(kSignal, ".report.csv"));
    ASSERT_EQ(log.seconds.size(), whole.values.size());
    for (std::size_t i = 0; i < log.seconds.size(); ++i) {
        EXPECT_EQ(log.seconds[i].second, static_cast<int>(i));
        EXPECT_EQ(log.seconds[i].value, whole.values[i]);
    }
    // The end of stream went downstream after them.
    bool eosDownstream = false;
    while (GstEvent* event = gst_harness_try_pull_event(h)) {
        eosDownstream = eosDownstream || GST_EVENT_TYPE(event) == GST_EVENT_EOS;
        gst_event_unref(event);
    }
    EXPECT_TRUE(eosDownstream);
    // Stopping lets the workers go.
    gst_harness_teardown(h);
    h = gst_harness_new("harkwave");
    if (severalCpus) {
        EXPECT_LT(ProcessThreads(), threadsAtWork);
    }
}

}  // namespace
