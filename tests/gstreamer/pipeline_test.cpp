// The element in pipelines of the system's own elements: conformance signals,
// negotiation, encoded files, seeking and the result file.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <string>

#include "analysis/audio_analyzer.h"
#include "host/report_collector.h"
#include "tests/gstreamer/gst_test_support.h"

namespace {

// Names a test instance after the name field of its case. gtest takes letters, digits and
// underscores there and wants the names unique, so the tables below have to keep to that.
template <typename Case>
std::string ParamName(const ::testing::TestParamInfo<Case>& param) {
    return param.param.name;
}

// Base of the tests without a parameter. The fixtures with one derive from TestWithParam instead
// and repeat the same set-up, so the plugin is set up more than once in a process.
class GstTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitGstreamerWithPlugin(); }
};

// Keeps a path with spaces together as one property value in a gst-launch description; the path
// itself goes in without escaping.
std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// Text for a failed assertion; front() of an empty vector would be undefined, hence the check.
std::string FirstError(const BusLog& log) { return log.errors.empty() ? "" : log.errors.front(); }

// Binary mode keeps the bytes as they are for an exact comparison. A file that does not open gives
// an empty string, not an error, so a caller has to check for that itself.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Loads a result file with the engine and collects what it reports, in the same Report form as the
// bus messages and the CSV reader give, so that the three can be compared directly.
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

// ---------------------------------------------------------------------------
// Conformance signals through filesrc ! wavparse: every second as the engine
// computes it, the report as the standard host cycle gives it.

class ConformanceSignal : public ::testing::TestWithParam<const char*> {
protected:
    static void SetUpTestSuite() { InitGstreamerWithPlugin(); }
};

// Holds one run against the stored CSV files in three ways: the message of each second, the report
// message and the result file. Doubles are compared without a tolerance, so a mere rounding
// difference in the analysis fails here.
TEST_P(ConformanceSignal, SecondsAndReportEqualTheEngineBitForBit) {
    const std::string name = GetParam();
    // Has to live to the end of the test: the result file is reread after the pipeline is gone,
    // and the destructor deletes it.
    TempDir dir;
    const std::string resultFile = dir.File("result.txt");
    const BusLog log = RunPipeline("filesrc location=" + Quoted(SignalPath(name, ".wav")) +
                                   " ! wavparse ! harkwave features=true result-file=" +
                                   Quoted(resultFile) + " ! fakesink");
    ASSERT_TRUE(log.errors.empty()) << FirstError(log);
    ASSERT_TRUE(log.eos);

    const std::vector<ExpectedSecond> expected = ReadFeaturesCsv(SignalPath(name, ".features.csv"));
    const Report expectedReport = ReadReportCsv(SignalPath(name, ".report.csv"));
    // Asserted, not expected, since the loop below indexes the three lists with the same i.
    ASSERT_EQ(log.seconds.size(), expected.size());
    ASSERT_EQ(expectedReport.values.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("second " + std::to_string(i));
        const SecondMessage& m = log.seconds[i];
        EXPECT_EQ(m.second, static_cast<int>(i));
        // The file plays from its start without a seek, so the three clocks agree: second 3 has 3
        // * GST_SECOND in each.
        EXPECT_EQ(m.timestamp, i * GST_SECOND);
        EXPECT_EQ(m.streamTime, i * GST_SECOND);
        EXPECT_EQ(m.runningTime, i * GST_SECOND);
        EXPECT_EQ(m.classId, expected[i].classId);
        EXPECT_EQ(m.confidence, expected[i].confidence);
        // Without features the array keeps its zeros, and the comparison below would report wrong
        // numbers instead of missing ones.
        ASSERT_TRUE(m.hasFeatures);
        for (int f = 0; f < 7; ++f) EXPECT_EQ(m.features[f], expected[i].features[f]) << "feature " << f;
        // One stretch, nothing to smooth: the report carries each second's own value.
        EXPECT_EQ(m.value, expectedReport.values[i]);
    }

    ASSERT_EQ(log.reports.size(), 1u);
    EXPECT_EQ(log.reports[0].times, expectedReport.times);
    EXPECT_EQ(log.reports[0].values, expectedReport.values);

    // The file written by the element goes through the engine's loader here, so writer and reader
    // have to agree on it as well.
    const Report reread = ReportOfResultFile(resultFile);
    EXPECT_EQ(reread.times, expectedReport.times);
    EXPECT_EQ(reread.values, expectedReport.values);
}

// gtest takes no hyphens in an instance name, so mix-48000-mono becomes mix_48000_mono. The change
// is made on a copy, since the parameter also names the signal's files.
std::string SignalTestName(const ::testing::TestParamInfo<const char*>& info) {
    std::string s = info.param;
    for (char& c : s)
        if (c == '-') c = '_';
    return s;
}

INSTANTIATE_TEST_SUITE_P(Signals, ConformanceSignal,
                         ::testing::Values("mix-48000-mono", "music-44100-stereo", "noise-48000-mono",
                                           "speech-44100-mono", "speech-48000-mono",
                                           "tone-44100-stereo"),
                         SignalTestName);

// Leaves the features property at its default, unlike the conformance run. The count of 8 is
// asserted first because the loop would pass on an empty list.
TEST_F(GstTest, FeaturesAreOnlyInTheMessagesWhenAskedFor) {
    const BusLog log = RunPipeline("filesrc location=" +
                                   Quoted(SignalPath("speech-48000-mono", ".wav")) +
                                   " ! wavparse ! harkwave ! fakesink");
    ASSERT_TRUE(log.errors.empty()) << FirstError(log);
    ASSERT_EQ(log.seconds.size(), 8u);
    for (const SecondMessage& m : log.seconds) EXPECT_FALSE(m.hasFeatures);
}

// ---------------------------------------------------------------------------
// Every raw format: the element takes it, passes it on untouched and analyses
// a copy converted the standard way (no dither, the standard resampler) to
// 44100 Hz for rates of the 11025 family, else 48000 Hz, and to mono for more
// than two channels.

struct SourceFormat {
    // Becomes the gtest instance name through ParamName, so it may hold letters, digits and
    // underscores.
    const char* name;
    const char* caps;  // what the element gets
    // The standard elements that make the engine's copy of it: the converter
    // mixes and resamples in 32-bit integers (integer input) or 64-bit floats
    // (float input), and quantizes last.
    const char* conversion;
};

// Fixes just the sample format; rate and channel count stay those of the input. It therefore suits
// the U8 case, which is at 44100 Hz and mono already.
constexpr const char* kToS16Mono44100 =
    "audioconvert dithering=none noise-shaping=none ! audio/x-raw,format=S16LE";

// gtest finds this by argument-dependent lookup when it prints a parameter; without it a failure
// would show the struct as raw bytes.
void PrintTo(const SourceFormat& f, std::ostream* os) { *os << f.caps; }

class AnyRawFormat : public ::testing::TestWithParam<SourceFormat> {
protected:
    static void SetUpTestSuite() { InitGstreamerWithPlugin(); }
    // 8.36 s of speech in the given format.
    static std::string Source() {
        // Dithering and noise shaping are off because the tests build this source anew for each
        // run and compare the runs exactly; dither noise would make their samples differ.
        return "filesrc location=" + Quoted(SignalPath("speech-44100-mono", ".wav")) +
               " ! wavparse ! audioconvert dithering=none noise-shaping=none ! audioresample ! capsfilter caps=\"" +
               GetParam().caps + "\"";
    }
};

// Plays the same source twice, once straight into the element, which converts for itself, and once
// through the standard elements, which hand it audio the engine takes as it is. Messages and
// reports of both runs must be equal, so a change to the element's conversion, even to the order
// of its steps, shows up here.
TEST_P(AnyRawFormat, IsAnalysedAsTheStandardConversionOfIt) {
    const BusLog own = RunPipeline(Source() + " ! harkwave features=true ! fakesink");
    ASSERT_TRUE(own.errors.empty()) << FirstError(own);
    ASSERT_TRUE(own.eos);
    const BusLog outside =
        RunPipeline(Source() + " ! " + GetParam().conversion + " ! harkwave features=true ! fakesink");
    ASSERT_TRUE(outside.errors.empty()) << FirstError(outside);

    // 8.36 s hold eight whole seconds; the 0.36 s left over give no message.
    ASSERT_EQ(own.seconds.size(), 8u);
    ASSERT_EQ(outside.seconds.size(), own.seconds.size());
    for (std::size_t i = 0; i < own.seconds.size(); ++i) {
        SCOPED_TRACE("second " + std::to_string(i));
        EXPECT_EQ(own.seconds[i].timestamp, i * GST_SECOND);
        EXPECT_EQ(own.seconds[i].classId, outside.seconds[i].classId);
        EXPECT_EQ(own.seconds[i].confidence, outside.seconds[i].confidence);
        EXPECT_EQ(own.seconds[i].features, outside.seconds[i].features);
    }
    ASSERT_EQ(own.reports.size(), 1u);
    ASSERT_EQ(outside.reports.size(), 1u);
    EXPECT_EQ(own.reports[0].times, outside.reports[0].times);
    EXPECT_EQ(own.reports[0].values, outside.reports[0].values);
}

// The resampler holds the newest samples back; at the end of the stream they
// are pushed out, so that a second that ends in them is analysed all the
// same: the seconds are those of the standard resampling element, and the
// last one too, which that element loses (it ends a few frames short).
TEST(ResampledStreamEnd, AnalysesWhatTheResamplerStillHolds) {
    // These tests have no fixture to set the plugin up, so they do it themselves.
    InitGstreamerWithPlugin();
    // 8 s of 22050 Hz audio and a few samples more: the eighth second ends
    // within the resampler's delay.
    for (int extra : {0, 16, 48, 96, 400}) {
        SCOPED_TRACE("extra samples: " + std::to_string(extra));
        // 176400 is 8 * 22050, so the eight seconds and the extra samples come in one buffer. With
        // 16 extra samples, less than a millisecond follows the end of the eighth second.
        const std::string source = "audiotestsrc wave=sine freq=330 num-buffers=1 samplesperbuffer=" +
                                   std::to_string(176400 + extra) +
                                   " ! audio/x-raw,format=S16LE,rate=22050,channels=1";
        const BusLog own = RunPipeline(source + " ! harkwave ! fakesink");
        const BusLog outside = RunPipeline(source + " ! audioresample ! audio/x-raw,rate=44100 ! harkwave ! fakesink");
        ASSERT_TRUE(own.errors.empty()) << FirstError(own);
        ASSERT_TRUE(outside.errors.empty()) << FirstError(outside);
        ASSERT_EQ(own.reports.size(), 1u);
        ASSERT_EQ(outside.reports.size(), 1u);
        const std::vector<int64_t>& times = own.reports[0].times;
        const std::vector<int32_t>& values = own.reports[0].values;
        ASSERT_EQ(times.size(), 8u);
        // The outside run may lack the last second, so 7 or 8 seconds are compared. Taking the
        // smaller size also keeps std::equal from reading past the end of the shorter list.
        const size_t common = std::min(times.size(), outside.reports[0].times.size());
        ASSERT_GE(common, 7u);
        EXPECT_TRUE(std::equal(times.begin(), times.begin() + common, outside.reports[0].times.begin()));
        EXPECT_TRUE(std::equal(values.begin(), values.begin() + common, outside.reports[0].values.begin()));
    }
}

// Resampled input gives as many seconds as the command line gives for the
// same audio: the frames of the whole input, converted, to the last one.
TEST(ResampledStreamEnd, GivesEveryWholeSecondOfTheInput) {
    InitGstreamerWithPlugin();
    struct Case { int rate; int seconds; };
    for (const Case c : {Case{8000, 10}, Case{22050, 3}, Case{32000, 5}, Case{11025, 7}, Case{96000, 2}}) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz");
        // One buffer holds one second, since samplesperbuffer equals the rate, so num-buffers is
        // also the number of seconds expected. The input ends exactly on a second: 10 s at 8000 Hz
        // are 480000 frames at 48000 Hz, and with a single one missing just nine whole seconds
        // would be left.
        const std::string source = "audiotestsrc wave=sine freq=330 num-buffers=" + std::to_string(c.seconds) +
                                   " samplesperbuffer=" + std::to_string(c.rate) +
                                   " ! audio/x-raw,format=S16LE,rate=" + std::to_string(c.rate) + ",channels=1";
        const BusLog own = RunPipeline(source + " ! harkwave ! fakesink");
        ASSERT_TRUE(own.errors.empty()) << FirstError(own);
        ASSERT_EQ(own.reports.size(), 1u);
        EXPECT_EQ(own.reports[0].times.size(), static_cast<size_t>(c.seconds));
    }
}

// Writes the stream to one file behind the element and to another without it, then compares the
// bytes. This covers formats the element has to convert for its analysis, where the converted copy
// must not get into the output.
TEST_P(AnyRawFormat, PassesEveryBufferOnUntouched) {
    TempDir dir;
    const BusLog through = RunPipeline(Source() + " ! harkwave ! filesink location=" + Quoted(dir.File("through")));
    ASSERT_TRUE(through.errors.empty()) << FirstError(through);
    const BusLog direct = RunPipeline(Source() + " ! filesink location=" + Quoted(dir.File("direct")));
    ASSERT_TRUE(direct.errors.empty()) << FirstError(direct);
    const std::string a = ReadWholeFile(dir.File("through"));
    // Two empty files would be equal too, so one of them has to hold something.
    EXPECT_FALSE(a.empty());
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both audio files when they differ.
    EXPECT_TRUE(a == ReadWholeFile(dir.File("direct")));
}

// The conversion strings mix channels first, resample next and go to S16LE last, leaving out steps
// a format does not need: S16LE at 22050 Hz is just resampled. Two channels stay two, while three
// or six become one. Caps with more than two channels need a channel mask with one bit for each
// channel: 0x3f has six bits set, 0x7 has three.
INSTANTIATE_TEST_SUITE_P(
    Formats, AnyRawFormat,
    ::testing::Values(
        SourceFormat{"U8", "audio/x-raw,format=U8,rate=44100,channels=1", kToS16Mono44100},
        SourceFormat{"S16LE_22050Hz", "audio/x-raw,format=S16LE,rate=22050,channels=1",
                     "audioresample ! audio/x-raw,rate=44100"},
        SourceFormat{"S16BE_stereo", "audio/x-raw,format=S16BE,rate=48000,channels=2",
                     "audioconvert dithering=none noise-shaping=none ! audio/x-raw,format=S16LE"},
        SourceFormat{"F32LE_planar", "audio/x-raw,format=F32LE,rate=48000,channels=2,layout=non-interleaved",
                     "audioconvert dithering=none noise-shaping=none ! audio/x-raw,format=S16LE,layout=interleaved"},
        SourceFormat{"F32LE_planar_32000Hz", "audio/x-raw,format=F32LE,rate=32000,channels=2,layout=non-interleaved",
                     "audioconvert ! audio/x-raw,format=F64LE,layout=interleaved ! audioresample ! "
                     "audio/x-raw,rate=48000 ! audioconvert dithering=none noise-shaping=none ! "
                     "audio/x-raw,format=S16LE"},
        SourceFormat{"S16LE_6ch", "audio/x-raw,format=S16LE,rate=44100,channels=6,channel-mask=(bitmask)0x3f",
                     "audioconvert dithering=none noise-shaping=none ! audio/x-raw,channels=1"},
        SourceFormat{"S32LE_3ch", "audio/x-raw,format=S32LE,rate=48000,channels=3,channel-mask=(bitmask)0x7",
                     "audioconvert dithering=none noise-shaping=none ! audio/x-raw,format=S16LE,channels=1"},
        SourceFormat{"S24LE_96000Hz_6ch", "audio/x-raw,format=S24LE,rate=96000,channels=6,channel-mask=(bitmask)0x3f",
                     "audioconvert ! audio/x-raw,format=S32LE,channels=1 ! audioresample ! audio/x-raw,rate=48000 ! "
                     "audioconvert dithering=none noise-shaping=none ! audio/x-raw,format=S16LE"},
        SourceFormat{"S32LE_88200Hz_3ch", "audio/x-raw,format=S32LE,rate=88200,channels=3,channel-mask=(bitmask)0x7",
                     "audioconvert ! audio/x-raw,format=S32LE,channels=1 ! audioresample ! audio/x-raw,rate=44100 ! "
                     "audioconvert dithering=none noise-shaping=none ! audio/x-raw,format=S16LE"}),
    ParamName<SourceFormat>);

// ---------------------------------------------------------------------------
// Files made here by GStreamer's own encoders, decoded in front of the element.

BusLog EncodeThenAnalyse(const std::string& encoder, const std::string& encoded) {
    // RunPipeline comes back at the end of the stream or on an error, so the encoded file is
    // finished before the second pipeline opens it.
    const BusLog made = RunPipeline("filesrc location=" +
                                    Quoted(SignalPath("speech-44100-mono", ".wav")) +
                                    " ! wavparse ! audioconvert ! " + encoder +
                                    " ! filesink location=" + Quoted(encoded));
    // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and do not
    // compile in a function that returns a BusLog.
    EXPECT_TRUE(made.errors.empty()) << FirstError(made);
    // decodebin picks demuxer and decoder by the content, so the same description plays the FLAC
    // and the Ogg file.
    return RunPipeline("filesrc location=" + Quoted(encoded) +
                       " ! decodebin ! audioconvert ! audioresample ! harkwave ! fakesink");
}

// FLAC is lossless, so the decoded samples, and with them the report, must match those stored for
// the WAV file.
TEST_F(GstTest, FlacFileGivesTheSameReportAsTheWav) {
    TempDir dir;
    const BusLog log = EncodeThenAnalyse("flacenc", dir.File("speech.flac"));
    ASSERT_TRUE(log.errors.empty()) << FirstError(log);
    const Report expected = ReadReportCsv(SignalPath("speech-44100-mono", ".report.csv"));
    ASSERT_EQ(log.reports.size(), 1u);
    EXPECT_EQ(log.reports[0].times, expected.times);
    EXPECT_EQ(log.reports[0].values, expected.values);
}

TEST_F(GstTest, OggVorbisFileAnalysesEndToEnd) {
    TempDir dir;
    const BusLog log = EncodeThenAnalyse("vorbisenc ! oggmux", dir.File("speech.ogg"));
    ASSERT_TRUE(log.errors.empty()) << FirstError(log);
    // 8.36 s of speech: eight whole seconds, lossy, so only their form is known.
    ASSERT_EQ(log.seconds.size(), 8u);
    ASSERT_EQ(log.reports.size(), 1u);
    ASSERT_EQ(log.reports[0].times.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(log.seconds[i].timestamp, i * GST_SECOND);
        // The message timestamp is in nanoseconds and the report time in units of 100 ns: second 3
        // is 3000000000 in one and 30000000 in the other.
        EXPECT_EQ(log.reports[0].times[i], static_cast<int64_t>(i) * 10000000);
        EXPECT_EQ(log.reports[0].values[i], log.seconds[i].value);
        EXPECT_GE(log.seconds[i].value, 0);
        EXPECT_LE(log.seconds[i].value, 299);
        // The hundreds of a value carry the class, counted from 0 where classId counts from 1: a
        // value of 250 gives 250 / 100 = 2 and so belongs to classId 3.
        EXPECT_EQ(log.seconds[i].value / 100, log.seconds[i].classId - 1);
    }
}

// ---------------------------------------------------------------------------
// A seek in the middle: the first stretch is 0 to 3.5 s (a segment seek, so it
// ends at a known place), then a flushing seek to 5 s starts the second.

BusLog PlayWithTwoSeeks(const std::string& source, const std::string& element, bool& seekedAgain) {
    // Serves as the result for the caller and as the guard in the message handler, which must seek
    // one time only.
    seekedAgain = false;
    return RunPipeline(
        source + " ! " + element + " ! fakesink",
        [](GstElement* pipeline) {
            // Made in PAUSED, before playing starts, so the first stretch has its stop position
            // from the outset. A failed ASSERT here leaves the lambda, not the test.
            ASSERT_TRUE(gst_element_seek(pipeline, 1.0, GST_FORMAT_TIME,
                                         static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_SEGMENT |
                                                                   GST_SEEK_FLAG_ACCURATE),
                                         GST_SEEK_TYPE_SET, 0, GST_SEEK_TYPE_SET, 3500 * GST_MSECOND));
        },
        [&seekedAgain](GstElement* pipeline, GstMessage* message) {
            // A segment seek ends with SEGMENT_DONE in place of EOS, which keeps RunPipeline going
            // at the end of the first stretch and gives the handler its cue.
            if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_SEGMENT_DONE || seekedAgain) return;
            seekedAgain = true;
            // Without the SEGMENT flag the second stretch ends in a normal EOS, and that is what
            // lets RunPipeline return.
            EXPECT_TRUE(gst_element_seek(pipeline, 1.0, GST_FORMAT_TIME,
                                         static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                         GST_SEEK_TYPE_SET, 5 * GST_SECOND, GST_SEEK_TYPE_SET,
                                         GST_CLOCK_TIME_NONE));
        });
}

// Stops after wavparse, so callers can append a conversion or the element itself.
std::string SpeechFile() { return "filesrc location=" + Quoted(SignalPath("speech-44100-mono", ".wav")) + " ! wavparse"; }

// Stopping at 3.5 s leaves half a second that must give no message and must not run into the audio
// from 5 s on. The stored whole-file report supplies the values to expect.
TEST_F(GstTest, SeekEndsOneStretchAndStartsAnotherAtTheNewPosition) {
    bool seekedAgain = false;
    const BusLog log = PlayWithTwoSeeks(SpeechFile(), "harkwave", seekedAgain);
    ASSERT_TRUE(seekedAgain);
    ASSERT_TRUE(log.errors.empty()) << FirstError(log);
    ASSERT_TRUE(log.eos);

    // Seconds 0-2 and 5-7 of the file, each as the whole-file analysis gives it:
    // both stretches start on a whole second.
    const Report whole = ReadReportCsv(SignalPath("speech-44100-mono", ".report.csv"));
    // The three lists run in parallel, one entry for each message. Message 3 is file second 5: its
    // streamTime is 5 s, while its index and its running time are back at 0, since the stretch is
    // new and a flushing seek restarts the running time.
    const std::vector<std::size_t> fileSeconds = {0, 1, 2, 5, 6, 7};
    const std::vector<int> stretchIndex = {0, 1, 2, 0, 1, 2};
    const std::vector<GstClockTime> runningSeconds = {0, 1, 2, 0, 1, 2};
    ASSERT_EQ(log.seconds.size(), fileSeconds.size());
    // Both stretches come in one report at the end, three seconds from each.
    ASSERT_EQ(log.reports.size(), 1u);
    Report expected;
    for (std::size_t i = 0; i < fileSeconds.size(); ++i) {
        SCOPED_TRACE("message " + std::to_string(i));
        const SecondMessage& m = log.seconds[i];
        EXPECT_EQ(m.second, stretchIndex[i]);
        EXPECT_EQ(m.streamTime, fileSeconds[i] * GST_SECOND);
        EXPECT_EQ(m.runningTime, runningSeconds[i] * GST_SECOND);
        EXPECT_EQ(m.value, whole.values[fileSeconds[i]]);
        expected.times.push_back(whole.times[fileSeconds[i]]);
        expected.values.push_back(whole.values[fileSeconds[i]]);
    }
    EXPECT_EQ(log.reports[0].times, expected.times);
    EXPECT_EQ(log.reports[0].values, expected.values);
}

// ---------------------------------------------------------------------------
// A file is analysed on several threads (it is not live): the messages are
// those one thread gives, field for field and in the same order, to the end
// of a stream that ends inside a second, across seeks and through the
// element's own conversion.

struct ThreadedCase {
    const char* name;
    // Holds its own string, unlike the literals of SourceFormat, since the descriptions are put
    // together at run time.
    std::string source;
    // Plays the source through PlayWithTwoSeeks instead of from start to end.
    bool seeks;
};

// Shows a case by its name in gtest's output instead of as raw bytes.
void PrintTo(const ThreadedCase& c, std::ostream* os) { *os << c.name; }

// Compares a run with the one-thread run, position by position, so messages in another order fail
// as well. A failed ASSERT ends this function alone; the caller goes on with its next thread
// count.
void ExpectSameMessages(const BusLog& expected, const BusLog& got) {
    ASSERT_EQ(got.seconds.size(), expected.seconds.size());
    for (std::size_t i = 0; i < expected.seconds.size(); ++i) {
        SCOPED_TRACE("message " + std::to_string(i));
        const SecondMessage& a = expected.seconds[i];
        const SecondMessage& b = got.seconds[i];
        EXPECT_EQ(b.timestamp, a.timestamp);
        EXPECT_EQ(b.streamTime, a.streamTime);
        EXPECT_EQ(b.runningTime, a.runningTime);
        EXPECT_EQ(b.second, a.second);
        EXPECT_EQ(b.classId, a.classId);
        EXPECT_EQ(b.confidence, a.confidence);
        EXPECT_EQ(b.value, a.value);
        EXPECT_TRUE(b.hasFeatures);
        EXPECT_EQ(b.features, a.features);
    }
    ASSERT_EQ(got.reports.size(), 1u);
    ASSERT_EQ(expected.reports.size(), 1u);
    EXPECT_EQ(got.reports[0].times, expected.reports[0].times);
    EXPECT_EQ(got.reports[0].values, expected.reports[0].values);
}

// Plays one case with a chosen number of threads. GetParam supplies the source, so the runs of a
// test differ in the threads property alone.
class OnWorkers : public ::testing::TestWithParam<ThreadedCase> {
protected:
    static void SetUpTestSuite() { InitGstreamerWithPlugin(); }
    static BusLog Run(unsigned threads) {
        const ThreadedCase& c = GetParam();
        const std::string element = "harkwave features=true threads=" + std::to_string(threads);
        bool seekedAgain = false;
        BusLog log = c.seeks ? PlayWithTwoSeeks(c.source, element, seekedAgain)
                             : RunPipeline(c.source + " ! " + element + " ! fakesink");
        // Stays false in a plain run, so this one check shows that the second seek took place
        // where it was due.
        EXPECT_EQ(seekedAgain, c.seeks);
        EXPECT_TRUE(log.errors.empty()) << FirstError(log);
        EXPECT_TRUE(log.eos);
        return log;
    }
};

// Takes the run with one thread as the reference and repeats the same source with 2 and 5 threads.
TEST_P(OnWorkers, GiveTheMessagesOfOneThreadInOrder) {
    const BusLog one = Run(1);
    // Keeps two short or empty logs from passing as equal; the case with seeks gives 3 + 3 = 6
    // seconds.
    ASSERT_GE(one.seconds.size(), 5u);
    for (unsigned threads : {2u, 5u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        ExpectSameMessages(one, Run(threads));
    }
}

// Makes the same kind of source as AnyRawFormat::Source, but takes the caps as an argument, since
// the table below is filled where no test is running and GetParam cannot be used.
std::string Converted(const char* caps) {
    return SpeechFile() + " ! audioconvert dithering=none noise-shaping=none ! audioresample ! capsfilter caps=\"" +
           caps + "\"";
}

// The speech file ends 0.36 s into its ninth second, which leaves the workers an unfinished one at
// the end; the case with seeks leaves another at 3.5 s. The last two cases send the audio through
// the element's own resampling to 48000 Hz, the six-channel one through its mixing to mono as
// well.
INSTANTIATE_TEST_SUITE_P(
    Files, OnWorkers,
    ::testing::Values(
        ThreadedCase{"EndingInsideASecond", SpeechFile(), false},
        ThreadedCase{"Stereo", "filesrc location=" + Quoted(SignalPath("music-44100-stereo", ".wav")) + " ! wavparse",
                     false},
        ThreadedCase{"Seeks", SpeechFile(), true},
        ThreadedCase{"Float32000HzPlanar",
                     Converted("audio/x-raw,format=F32LE,rate=32000,channels=2,layout=non-interleaved"), false},
        ThreadedCase{"S24_96000Hz_6ch",
                     Converted("audio/x-raw,format=S24LE,rate=96000,channels=6,channel-mask=(bitmask)0x3f"), false}),
    ParamName<ThreadedCase>);

// A live source (here an appsrc that says it is live, fed as fast as it
// takes buffers): each second's message is on the bus by the time the buffer
// that completes it leaves the element, whatever the threads property says.

struct LiveWatch {
    // Atomic because the counters are changed while the pipeline streams and read from the test's
    // own thread.
    std::atomic<int> messages{0};
    std::atomic<guint64> bytesOut{0};
    std::atomic<int> late{0};  // buffers that left before their seconds' messages
};

// A sync handler runs inside the call that posts the message, on the posting thread, so the count
// is right as soon as that call returns. The name has to match in full, which leaves out
// harkwave-report. GST_BUS_PASS keeps the message on the bus, where the test later waits for the
// end.
GstBusSyncReply CountSecondMessages(GstBus*, GstMessage* message, gpointer data) {
    const GstStructure* s = gst_message_get_structure(message);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ELEMENT && s != nullptr && gst_structure_has_name(s, "harkwave"))
        ++static_cast<LiveWatch*>(data)->messages;
    return GST_BUS_PASS;
}

// Compares the seconds that have left the element, this buffer included, with the messages counted
// so far. One second of mono 16-bit audio at 44100 Hz is 88200 bytes: after nine buffers of 8820
// bytes the total is 79380 and no message is due, and the tenth makes it 88200 and calls for
// exactly one.
GstPadProbeReturn CheckSecondsPosted(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto* watch = static_cast<LiveWatch*>(data);
    const guint64 bytes = watch->bytesOut += gst_buffer_get_size(GST_PAD_PROBE_INFO_BUFFER(info));
    if (watch->messages.load() != static_cast<int>(bytes / (44100 * 2))) ++watch->late;
    return GST_PAD_PROBE_OK;
}

TEST_F(GstTest, ALiveSourceHasEachSecondPostedBeforeItsBufferGoesOn) {
    const WavAudio wav = ReadWav(SignalPath("speech-44100-mono", ".wav"));
    // Built by hand because the test needs a probe, a sync handler and a source it feeds itself.
    // threads=4 asks for workers, which must not delay the messages of a live source; sync=false
    // lets fakesink take buffers without waiting for the clock.
    GstElement* pipeline = gst_parse_launch(
        "appsrc name=src is-live=true format=time caps=audio/x-raw,format=S16LE,layout=interleaved,rate=44100,"
        "channels=1 ! harkwave name=hw threads=4 ! fakesink sync=false",
        nullptr);
    ASSERT_NE(pipeline, nullptr);
    LiveWatch watch;
    GstBus* bus = gst_element_get_bus(pipeline);
    // Handler and probe are both in place before the pipeline starts, so no message or buffer goes
    // by uncounted. They keep the address of watch, which therefore has to outlast the streaming.
    gst_bus_set_sync_handler(bus, CountSecondMessages, &watch, nullptr);
    GstElement* hw = gst_bin_get_by_name(GST_BIN(pipeline), "hw");
    GstPad* out = gst_element_get_static_pad(hw, "src");
    gst_pad_add_probe(out, GST_PAD_PROBE_TYPE_BUFFER, CheckSecondsPosted, &watch, nullptr);
    GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);

    // 0.1 s of audio, 8820 bytes. The loop pushes full steps and leaves out a shorter rest: 8.36 s
    // give 83 buffers, which still hold the eight whole seconds expected below.
    const std::size_t step = 4410 * 2;
    for (std::size_t at = 0; at + step <= wav.data.size(); at += step) {
        GstBuffer* buffer = gst_buffer_new_memdup(wav.data.data() + at, step);
        // Turns the byte offset into a time: 88200 bytes in is 1 * GST_SECOND.
        GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(at, GST_SECOND, 44100 * 2);
        GstFlowReturn flow = GST_FLOW_OK;
        g_signal_emit_by_name(src, "push-buffer", buffer, &flow);
        // The push-buffer signal, unlike gst_app_src_push_buffer, does not take over the caller's
        // reference, so it is given back here.
        gst_buffer_unref(buffer);
        ASSERT_EQ(flow, GST_FLOW_OK);
    }
    GstFlowReturn flow = GST_FLOW_OK;
    g_signal_emit_by_name(src, "end-of-stream", &flow);
    // Drops other messages while it waits, and gives null after 30 s, so a stalled pipeline fails
    // the test instead of hanging it.
    GstMessage* end = gst_bus_timed_pop_filtered(bus, 30 * GST_SECOND,
                                                 static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(GST_MESSAGE_TYPE(end), GST_MESSAGE_EOS);
    gst_message_unref(end);
    // Stops the streaming threads, so the counters no longer change when they are read below.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    EXPECT_EQ(watch.messages.load(), 8);
    EXPECT_EQ(watch.late.load(), 0);
    // The calls that fetched the source, pad, element and bus each returned a reference of their
    // own, which has to be released besides the pipeline's.
    gst_object_unref(src);
    gst_object_unref(out);
    gst_object_unref(hw);
    gst_object_unref(bus);
    gst_object_unref(pipeline);
}

// Flushing seeks to whole seconds, each issued as soon as a second or the end
// is reported, while the stream runs on its own thread and the features
// property flips: every second still equals the whole-file second it covers.

TEST_F(GstTest, SeekStormNeverBlendsTwoPlacesIntoOneSecond) {
    const std::string name = "speech-44100-mono";
    GstElement* pipeline = gst_parse_launch(("filesrc location=" + Quoted(SignalPath(name, ".wav")) +
                                             " ! wavparse ! harkwave name=hw features=true ! fakesink")
                                                .c_str(),
                                            nullptr);
    ASSERT_NE(pipeline, nullptr);
    GstElement* hw = gst_bin_get_by_name(GST_BIN(pipeline), "hw");
    GstBus* bus = gst_element_get_bus(pipeline);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);

    // Bounds the storm: after this many seeks the stream is left to run to its end.
    constexpr int kSeeks = 25;
    int seeks = 0;
    BusLog log;
    while (log.errors.empty()) {
        GstMessage* message = gst_bus_timed_pop(bus, 30 * GST_SECOND);
        if (message == nullptr) {
            ADD_FAILURE() << "the pipeline stalled after " << seeks << " seeks";
            break;
        }
        // Other messages pass through here too, so progress is judged by what Collect added to the
        // log, not by the type of message.
        const std::size_t before = log.seconds.size();
        const bool wasEos = log.eos;
        Collect(message, log);
        gst_message_unref(message);
        const bool progressed = log.seconds.size() != before || log.eos != wasEos;
        // An EOS ends the loop once the 25 seeks are made; an earlier one counts as progress and
        // sets off the next seek.
        if (log.eos && seeks == kSeeks) break;
        if (progressed && seeks < kSeeks) {
            // 3 and 8 have no common factor, so the targets run 0, 3, 6, 1, 4, 7, 2, 5 and then
            // repeat: 25 seeks reach each of these seconds at least three times.
            const GstClockTime to = static_cast<GstClockTime>(seeks * 3 % 8) * GST_SECOND;
            // Off for seeks 0, 3, 6 and so on, on for the others, and set while the stream runs. A
            // message may therefore come with features or without them, and the check below allows
            // for both.
            g_object_set(hw, "features", seeks % 3 != 0, nullptr);
            EXPECT_TRUE(gst_element_seek_simple(
                pipeline, GST_FORMAT_TIME,
                static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), to));
            ++seeks;
            // Cleared so that the next EOS shows up as a change again and keeps the loop going.
            log.eos = false;
        }
    }
    // Shut down and released before the assertions that follow, since a failing ASSERT returns at
    // once and would leave the pipeline running.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(bus);
    gst_object_unref(hw);
    gst_object_unref(pipeline);
    ASSERT_TRUE(log.errors.empty()) << FirstError(log);
    EXPECT_EQ(seeks, kSeeks);

    const std::vector<ExpectedSecond> expected = ReadFeaturesCsv(SignalPath(name, ".features.csv"));
    const Report whole = ReadReportCsv(SignalPath(name, ".report.csv"));
    ASSERT_FALSE(log.seconds.empty());
    for (const SecondMessage& m : log.seconds) {
        // The seeks go to whole seconds, so a message must cover one second of the file exactly. A
        // remainder would mean a second pieced together across a seek, and the division below
        // would hide it.
        ASSERT_EQ(m.streamTime % GST_SECOND, 0u);
        const std::size_t at = m.streamTime / GST_SECOND;
        ASSERT_LT(at, expected.size());
        SCOPED_TRACE("second at " + std::to_string(at));
        EXPECT_EQ(m.classId, expected[at].classId);
        EXPECT_EQ(m.confidence, expected[at].confidence);
        if (m.hasFeatures) {
            EXPECT_EQ(m.features, expected[at].features);
        }
    }
    ASSERT_FALSE(log.reports.empty());
    // The stream may reach its end between two seeks, so there can be several reports. Each is
    // checked by itself and may hold just some of the file's seconds.
    for (const Report& report : log.reports) {
        ASSERT_EQ(report.times.size(), report.values.size());
        // However often a second was played, the store holds it once.
        std::vector<int64_t> times = report.times;
        // adjacent_find sees equal neighbours only, so a sorted copy is searched; the order within
        // the report is not checked here.
        std::sort(times.begin(), times.end());
        EXPECT_TRUE(std::adjacent_find(times.begin(), times.end()) == times.end());
        for (std::size_t i = 0; i < report.times.size(); ++i) {
            // From units of 100 ns to an index into the whole-file report: 50000000 / 10000000 =
            // 5.
            const std::size_t at = static_cast<std::size_t>(report.times[i] / 10000000);
            ASSERT_LT(at, whole.values.size());
            EXPECT_EQ(report.values[i], whole.values[at]) << "at second " << at;
        }
    }
}

// ---------------------------------------------------------------------------

TEST_F(GstTest, ResultFileThatCannotBeWrittenIsAnError) {
    TempDir dir;
    // The folder in this path is not created, so the file cannot be opened for writing.
    const std::string unwritable = dir.File("no-such-folder/result.txt");
    // 25 buffers of 4410 samples are 110250 samples, or 2.5 s at 44100 Hz, which makes two whole
    // seconds.
    const BusLog log = RunPipeline(
        "audiotestsrc num-buffers=25 samplesperbuffer=4410 ! "
        "audio/x-raw,format=S16LE,rate=44100,channels=1 ! harkwave name=hw result-file=" +
        Quoted(unwritable) + " ! fakesink");
    // The failed write must not cost the report: it is posted with both seconds, beside the one
    // error.
    ASSERT_EQ(log.reports.size(), 1u);
    EXPECT_EQ(log.reports[0].times.size(), 2u);
    ASSERT_EQ(log.errors.size(), 1u);
    // rfind from position 0 tests for a prefix. Errors are logged with their source in front, so
    // this shows that the element itself posted it.
    EXPECT_EQ(log.errors[0].rfind("hw: ", 0), 0u) << log.errors[0];
    EXPECT_NE(log.errors[0].find(unwritable), std::string::npos) << log.errors[0];
}

}  // namespace
