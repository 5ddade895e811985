// The element as GStreamer's standard player's audio filter, on files that
// need conversion: a 22050 Hz MP3 and a 6-channel WAV, made here.
#include <gtest/gtest.h>

#include <string>

#include "tests/gstreamer/gst_test_support.h"

namespace {

// Each case encodes the speech signal to a temporary file, plays that file through playbin with
// harkwave as the audio filter, then decodes the same file in a plain pipeline and compares the
// two runs. The plain run serves as the reference, so no expected values need to be kept for the
// converted audio. An error in any of the three pipelines ends the case before results are
// compared.
std::string Quoted(const std::string& path) { return "\"" + path + "\""; }
std::string FirstError(const BusLog& log) { return log.errors.empty() ? "" : log.errors.front(); }

struct PlayedFile {
    const char* name;
    const char* file;
    const char* encoding;  // from the speech signal
    const char* demuxing;  // in front of the element outside the player
};

// googletest finds this overload by argument-dependent lookup; without it a failing case would
// show the struct as raw bytes.
void PrintTo(const PlayedFile& f, std::ostream* os) { *os << f.name; }

class Playbin : public ::testing::TestWithParam<PlayedFile> {
protected:
    static void SetUpTestSuite() { InitGstreamerWithPlugin(); }
};

TEST_P(Playbin, PlaysToTheEndWithTheElementAsItsAudioFilter) {
    const PlayedFile& p = GetParam();
    TempDir dir;
    const std::string file = dir.File(p.file);
    const BusLog made = RunPipeline("filesrc location=" + Quoted(SignalPath("speech-44100-mono", ".wav")) +
                                    " ! wavparse ! " + p.encoding + " ! filesink location=" + Quoted(file));
    ASSERT_TRUE(made.errors.empty()) << FirstError(made);

    // The URI is a newly allocated string. RunPipeline gets a std::string built from it, so it can
    // be freed as soon as that call returns, ahead of assertions that may leave the test early.
    gchar* uri = gst_filename_to_uri(file.c_str(), nullptr);
    ASSERT_NE(uri, nullptr);
    // With sync=false the sink does not wait for the clock, so the file runs through faster than
    // real time.
    const BusLog played = RunPipeline(std::string("playbin uri=") + Quoted(uri) +
                                      " audio-filter=harkwave audio-sink=\"fakesink sync=false\"");
    g_free(uri);
    ASSERT_TRUE(played.errors.empty()) << FirstError(played);
    ASSERT_TRUE(played.eos);

    // The same file decoded in a plain pipeline in front of the element.
    const BusLog plain =
        RunPipeline("filesrc location=" + Quoted(file) + " ! " + p.demuxing + " ! harkwave ! fakesink");
    ASSERT_TRUE(plain.errors.empty()) << FirstError(plain);

    // 8.36 s of speech: eight seconds, one a second.
    ASSERT_EQ(played.seconds.size(), 8u);
    // Equal sizes make plain.seconds[i] valid for each i in the loop.
    ASSERT_EQ(plain.seconds.size(), played.seconds.size());
    for (std::size_t i = 0; i < played.seconds.size(); ++i) {
        SCOPED_TRACE("second " + std::to_string(i));
        // Stream time is in nanoseconds and starts at zero: the entry at i = 3 must carry
        // 3000000000.
        EXPECT_EQ(played.seconds[i].streamTime, i * GST_SECOND);
        EXPECT_EQ(played.seconds[i].value, plain.seconds[i].value);
        EXPECT_EQ(played.seconds[i].confidence, plain.seconds[i].confidence);
    }
    ASSERT_EQ(played.reports.size(), 1u);
    ASSERT_EQ(plain.reports.size(), 1u);
    EXPECT_EQ(played.reports[0].times, plain.reports[0].times);
    EXPECT_EQ(played.reports[0].values, plain.reports[0].values);
}

// The last argument turns name into the test's suffix, so names must be unique and free of spaces
// and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Files, Playbin,
    ::testing::Values(PlayedFile{"Mp3At22050Hz", "speech.mp3",
                                 "audioconvert ! audioresample ! audio/x-raw,rate=22050 ! lamemp3enc",
                                 "decodebin"},
                      PlayedFile{"WavWithSixChannels", "speech-6ch.wav",
                                 "audioconvert ! audio/x-raw,channels=6,channel-mask=(bitmask)0x3f ! wavenc",
                                 "wavparse"}),
    [](const ::testing::TestParamInfo<PlayedFile>& param) { return std::string(param.param.name); });

}  // namespace
