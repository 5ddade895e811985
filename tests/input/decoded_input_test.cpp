// Input through FFmpeg's libraries, against the ffmpeg program itself: the
// fixtures are made from the conformance signals by `ffmpeg`, lossless ones
// must give the WAV's samples exactly, everything else exactly the samples of
// `ffmpeg -ar R -ac C -sample_fmt s16`. Also FIFOs, pipes, several audio
// streams, damaged files, and the program end to end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "input/accepted_formats.h"
#include "input/pcm_input.h"
#include "tests/input/wav_builder.h"

namespace {

const std::string kSignals = std::string(HARKWAVE_CONFORMANCE_DIR) + "/signals/";
const std::string kMusic = kSignals + "music-44100-stereo.wav";   // 44100 Hz stereo
const std::string kSpeech = kSignals + "speech-48000-mono.wav";   // 48000 Hz mono

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

bool HaveFfmpeg() {
    static const bool have = Shell("ffmpeg -hide_banner -loglevel error -version >/dev/null 2>&1");
    return have;
}

Bytes FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes CommandOutput(const std::string& command) {
    Bytes out;
    std::FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    unsigned char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.insert(out.end(), buffer, buffer + n);
    pclose(p);
    return out;
}

// Everything PcmInput gives, in pieces of an awkward size.
Bytes ReadAll(PcmInput& input) {
    Bytes out;
    Bytes buffer(10007);
    for (size_t n; (n = input.Read(buffer.data(), buffer.size())) > 0;) out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    return out;
}

struct Opened {
    bool ok = false;
    bool holdsNoAudio = false;
    std::string error;
    InputDescription description;
    Bytes pcm;
    std::string endWarning;
};

Opened OpenAndRead(const std::string& path, PcmInputOptions options = PcmInputOptions()) {
    Opened r;
    PcmInput input;
    r.ok = input.Open(path, options, r.error);
    r.holdsNoAudio = input.HoldsNoAudio();
    if (!r.ok) return r;
    r.description = input.Description();
    r.pcm = ReadAll(input);
    r.endWarning = input.EndWarning();
    return r;
}

// A folder of its own per test: CTest runs the tests in parallel.
class DecodedInput : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveFfmpeg()) GTEST_SKIP() << "the ffmpeg program is not installed";
        dir_ = std::string(HARKWAVE_TEST_OUTPUT_DIR) + "/" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ASSERT_TRUE(Shell("rm -rf " + Quote(dir_) + " && mkdir -p " + Quote(dir_)));
    }
    // Makes `name` in the test's folder with `ffmpeg -i source ARGS name`.
    std::string Make(const std::string& source, const std::string& args, const std::string& name) {
        std::string path = dir_ + "/" + name;
        std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -i " + Quote(source) + " " + args + " " +
                              Quote(path);
        EXPECT_TRUE(Shell(command)) << command;
        return path;
    }
    // What `ffmpeg -ar R -ac C -sample_fmt s16` makes of `path`.
    static Bytes FfmpegPcm(const std::string& path, int rate, int channels, const std::string& extra = "") {
        return CommandOutput("ffmpeg -nostdin -hide_banner -loglevel error -i " + Quote(path) + " " + extra + " -ar " +
                             std::to_string(rate) + " -ac " + std::to_string(channels) +
                             " -sample_fmt s16 -f s16le -");
    }
    std::string dir_;
};

// The program end to end: the conversion line, the results equal to the
// ffmpeg pipe into --raw, a damaged file among good ones, standard input.
struct Ran {
    int status = -1;
    std::string out;
    std::string err;
};

Ran Harkwave(const std::string& dir, const std::string& args, const std::string& input = "") {
    Ran r;
    std::string out = dir + "/stdout", err = dir + "/stderr";
    std::string command = (input.empty() ? "" : input + " | ") + Quote(HARKWAVE_PROGRAM) + " " + args + " >" + Quote(out) +
                          " 2>" + Quote(err);
    int status = std::system(command.c_str());
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    Bytes o = FileBytes(out), e = FileBytes(err);
    r.out.assign(o.begin(), o.end());
    r.err.assign(e.begin(), e.end());
    return r;
}

TEST_F(DecodedInput, LosslessContainersGiveTheWavSamplesExactly) {
    struct Case { const std::string& source; const char* args; const char* name; const char* container; };
    const Case cases[] = {
        {kMusic, "", "x.flac", "FLAC"},
        {kMusic, "-c:a alac", "x.m4a", "MP4"},
        {kMusic, "", "x.wv", "WavPack"},
        {kMusic, "", "x.aiff", "AIFF"},
        {kMusic, "", "x.caf", "CAF"},
        {kMusic, "", "x.w64", "W64"},
        {kMusic, "-c:a pcm_s16le", "pcm.mkv", "Matroska"},
        {kMusic, "-c:a flac", "flac.mkv", "Matroska"},
        {kSpeech, "", "speech.flac", "FLAC"},
        {kSpeech, "-c:a alac", "speech.m4a", "MP4"},
        {kSpeech, "", "speech.aiff", "AIFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Opened wav = OpenAndRead(c.source);
        ASSERT_TRUE(wav.ok) << wav.error;
        ASSERT_EQ(wav.description.container, "WAV");
        Opened other = OpenAndRead(Make(c.source, c.args, c.name));
        ASSERT_TRUE(other.ok) << other.error;
        EXPECT_EQ(other.description.container, c.container);
        EXPECT_FALSE(other.description.converted);
        EXPECT_EQ(other.description.analysed.sampleRate, wav.description.analysed.sampleRate);
        EXPECT_EQ(other.description.analysed.channels, wav.description.analysed.channels);
        EXPECT_EQ(other.description.sampleFormat, "16-bit");
        EXPECT_TRUE(other.endWarning.empty()) << other.endWarning;
        EXPECT_TRUE(other.pcm == wav.pcm) << other.pcm.size() << " bytes against the WAV's " << wav.pcm.size();
        // Without conversion allowed, these still open.
        PcmInputOptions strict;
        strict.convert = false;
        EXPECT_TRUE(OpenAndRead(dir_ + "/" + c.name, strict).ok);
        // A decoder that decodes several frames at once gives the same samples.
        PcmInputOptions threaded;
        threaded.decodeThreads = 4;
        Opened many = OpenAndRead(dir_ + "/" + c.name, threaded);
        ASSERT_TRUE(many.ok) << many.error;
        EXPECT_TRUE(many.pcm == wav.pcm) << many.pcm.size() << " bytes with 4 decoding threads";
    }
}

// A WAV of 16-bit PCM with a plain format chunk (no channel mask): the
// channels have no layout, and take the standard one.
Bytes ThreeChannelWav(const std::string& monoWav) {
    Opened mono = OpenAndRead(monoWav);
    Bytes data;
    for (size_t i = 0; i + 1 < mono.pcm.size(); i += 2) {
        int16_t s = static_cast<int16_t>(mono.pcm[i] | (mono.pcm[i + 1] << 8));
        for (int16_t v : {s, static_cast<int16_t>(s / 2), static_cast<int16_t>(-s / 3)}) Put16(data, static_cast<uint16_t>(v));
    }
    return PlainWav(FormatBody(1, 3, 48000, 16), data);
}

TEST_F(DecodedInput, OtherFormatsAreConvertedAsTheFfmpegProgramConvertsThem) {
    struct Case {
        const std::string& source;
        const char* args;
        const char* name;
        int rate;      // what the engine must get
        int channels;
        const char* line;  // the conversion line after the name
    };
    const Case cases[] = {
        {kMusic, "", "x.mp3", 44100, 2, "MP3, 44100 Hz, stereo, converted to 44100 Hz 16-bit"},
        {kSpeech, "-ar 22050", "talk.mp3", 44100, 1, "MP3, 22050 Hz, mono, converted to 44100 Hz 16-bit"},
        {kMusic, "-c:a libvorbis", "x.ogg", 44100, 2, "Ogg Vorbis, 44100 Hz, stereo, converted to 44100 Hz 16-bit"},
        {kSpeech, "-c:a libopus", "x.opus", 48000, 1, "Ogg Opus, 48000 Hz, mono, converted to 48000 Hz 16-bit"},
        {kSpeech, "-ar 22050", "x22050.wav", 44100, 1, "WAV, 22050 Hz, mono, 16-bit, converted to 44100 Hz 16-bit"},
        {kSpeech, "-ar 32000", "x32000.flac", 48000, 1, "FLAC, 32000 Hz, mono, 16-bit, converted to 48000 Hz 16-bit"},
        {kSpeech, "-ar 11025", "x11025.aiff", 44100, 1, "AIFF, 11025 Hz, mono, 16-bit, converted to 44100 Hz 16-bit"},
        {kSpeech, "-ar 8000 -c:a pcm_mulaw", "x8000.wav", 48000, 1, "WAV mu-law, 8000 Hz, mono, converted to 48000 Hz 16-bit"},
        {kMusic, "-c:a pcm_s24le", "x24.wav", 44100, 2, "WAV, 44100 Hz, stereo, 24-bit, converted to 44100 Hz 16-bit"},
        {kMusic, "-c:a pcm_s24le -rf64 always", "x24-rf64.wav", 44100, 2,
         "RF64, 44100 Hz, stereo, 24-bit, converted to 44100 Hz 16-bit"},
        {kMusic, "-ar 88200 -sample_fmt s32", "x24-88200.flac", 44100, 2,
         "FLAC, 88200 Hz, stereo, 24-bit, converted to 44100 Hz 16-bit"},
        {kMusic, "-c:a pcm_f32le", "xf.wav", 44100, 2, "WAV, 44100 Hz, stereo, 32-bit float, converted to 44100 Hz 16-bit"},
        {kMusic, "-c:a pcm_u8", "x8.wav", 44100, 2, "WAV, 44100 Hz, stereo, 8-bit, converted to 44100 Hz 16-bit"},
        {kMusic, "-af 'pan=5.1|c0=c0|c1=c1|c2=0.5*c0+0.5*c1|c3=0.1*c0|c4=c1|c5=c0'", "x6.wav", 44100, 1,
         "WAV, 44100 Hz, 6 channels, 16-bit, converted to 44100 Hz mono 16-bit"},
        {kMusic, "-af 'pan=5.1|c0=c0|c1=c1|c2=0.5*c0+0.5*c1|c3=0.1*c0|c4=c1|c5=c0' -c:a aac", "x6.m4a", 44100, 1,
         "MP4 AAC, 44100 Hz, 6 channels, converted to 44100 Hz mono 16-bit"},
        {kMusic, "-af 'pan=5.1|c0=c0|c1=c1|c2=0.5*c0+0.5*c1|c3=0.1*c0|c4=c1|c5=c0' -c:a eac3", "x6.eac3", 44100, 1,
         "E-AC-3, 44100 Hz, 6 channels, converted to 44100 Hz mono 16-bit"},
        {kSpeech, "-ac 6 -c:a flac", "x6.flac", 48000, 1, "FLAC, 48000 Hz, 6 channels, 16-bit, converted to 48000 Hz mono 16-bit"},
    };
    const std::string threeChannels = dir_ + "/three-plain.wav";
    WriteBytes(threeChannels, ThreeChannelWav(kSpeech));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = Make(c.source, c.args, c.name);
        Opened got = OpenAndRead(path);
        ASSERT_TRUE(got.ok) << got.error;
        EXPECT_TRUE(got.description.converted);
        EXPECT_EQ(got.description.analysed.sampleRate, c.rate);
        EXPECT_EQ(got.description.analysed.channels, c.channels);
        EXPECT_EQ(ConversionLine(c.name, got.description), std::string(c.name) + ": " + c.line);
        EXPECT_TRUE(got.endWarning.empty()) << got.endWarning;
        Bytes expected = FfmpegPcm(path, c.rate, c.channels);
        ASSERT_GT(expected.size(), 4u * 44100);
        EXPECT_TRUE(got.pcm == expected) << got.pcm.size() << " bytes against ffmpeg's " << expected.size();
        // And the program: the line on standard error, the features of that ffmpeg pipe.
        Ran run = Harkwave(dir_, "features " + Quote(path));
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, path + ": " + c.line + "\n");
        Ran piped = Harkwave(dir_,
                             "features --raw --rate " + std::to_string(c.rate) + " --channels " + std::to_string(c.channels) + " -",
                             "ffmpeg -nostdin -hide_banner -loglevel error -i " + Quote(path) + " -ar " + std::to_string(c.rate) +
                                 " -ac " + std::to_string(c.channels) + " -sample_fmt s16 -f s16le -");
        EXPECT_GT(run.out.size(), 200u);
        EXPECT_EQ(run.out, piped.out);
        PcmInputOptions strict;
        strict.convert = false;
        Opened refused = OpenAndRead(path, strict);
        EXPECT_FALSE(refused.ok);
        EXPECT_NE(refused.error.find("--no-convert"), std::string::npos) << refused.error;
    }
    SCOPED_TRACE("three channels, plain format chunk");
    Opened got = OpenAndRead(threeChannels);
    ASSERT_TRUE(got.ok) << got.error;
    EXPECT_EQ(got.description.analysed.channels, 1);
    EXPECT_TRUE(got.pcm == FfmpegPcm(threeChannels, 48000, 1));
}

// A build without the libraries (the Windows one) names an ffmpeg command for
// a WAV it cannot take; the file that command makes must give the very samples
// this build analyses of the original, or the two builds disagree.
TEST_F(DecodedInput, TheSuggestedConversionGivesTheSamplesThisBuildAnalyses) {
    struct Case {
        const char* name;
        std::string source;
        const char* args;
        int64_t channels;
        int64_t rate;
    };
    const Case cases[] = {
        {"16k-mono.wav", kSpeech, "-ar 16000 -c:a pcm_s16le", 1, 16000},
        {"32k-mono.wav", kSpeech, "-ar 32000 -c:a pcm_s16le", 1, 32000},
        {"8k-stereo.wav", kMusic, "-ar 8000 -c:a pcm_s16le", 2, 8000},
        {"22k-24bit.wav", kMusic, "-ar 22050 -c:a pcm_s24le", 2, 22050},
        {"6ch-48k.wav", kMusic, "-ac 6 -ar 48000 -c:a pcm_s16le", 6, 48000},
        // Not a WAV: the build without the libraries knows neither rate nor channels.
        {"mono-44k.flac", kSpeech, "-ar 44100 -sample_fmt s32", 0, 0},
        {"stereo-22k.flac", kMusic, "-ar 22050", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string original = Make(c.source, c.args, c.name);
        const Opened decoded = OpenAndRead(original);
        ASSERT_TRUE(decoded.ok) << decoded.error;
        ASSERT_TRUE(decoded.description.converted);

        std::string command = ConversionCommand(original, c.channels, c.rate);
        ASSERT_EQ(command.rfind("ffmpeg ", 0), 0u) << command;
        command.insert(7, "-nostdin -hide_banner -loglevel error -y ");
        ASSERT_TRUE(Shell(command)) << command;
        const std::string stem = original.substr(0, original.find_last_of('.'));
        const Opened converted = OpenAndRead(stem + "-pcm16.wav");
        ASSERT_TRUE(converted.ok) << converted.error;
        EXPECT_FALSE(converted.description.converted) << command;
        EXPECT_EQ(converted.description.analysed.sampleRate, decoded.description.analysed.sampleRate) << command;
        EXPECT_EQ(converted.description.analysed.channels, decoded.description.analysed.channels) << command;
        EXPECT_TRUE(converted.pcm == decoded.pcm) << command;
    }
}

TEST_F(DecodedInput, AVideoFileGivesItsFirstAudioStreamOrTheOneAsked) {
    // Video, then the music as FLAC, then the speech as MP3.
    std::string video = dir_ + "/clip.mkv";
    ASSERT_TRUE(Shell("ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc=size=64x48:rate=5:duration=5 -i " +
                    Quote(kMusic) + " -i " + Quote(kSpeech) +
                    " -map 0:v -map 1:a -map 2:a -c:v mpeg4 -c:a:0 flac -c:a:1 libmp3lame " + Quote(video)));
    Opened first = OpenAndRead(video);
    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_FALSE(first.description.converted);
    EXPECT_EQ(first.description.codec, "flac");
    EXPECT_TRUE(first.pcm == OpenAndRead(kMusic).pcm);

    PcmInputOptions second;
    second.stream = 1;
    Opened speech = OpenAndRead(video, second);
    ASSERT_TRUE(speech.ok) << speech.error;
    EXPECT_EQ(speech.description.codec, "mp3");
    EXPECT_TRUE(speech.pcm == FfmpegPcm(video, 48000, 1, "-map 0:a:1"));

    PcmInputOptions third;
    third.stream = 2;
    Opened none = OpenAndRead(video, third);
    EXPECT_FALSE(none.ok);
    EXPECT_NE(none.error.find("no audio stream 2"), std::string::npos) << none.error;

    // An MP4 clip with AAC, as cameras and phones make them.
    std::string mp4 = dir_ + "/clip.mp4";
    ASSERT_TRUE(Shell("ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc=size=64x48:rate=5:duration=5 -i " +
                    Quote(kSpeech) + " -map 0:v -map 1:a -c:v mpeg4 -c:a aac " + Quote(mp4)));
    Opened aac = OpenAndRead(mp4);
    ASSERT_TRUE(aac.ok) << aac.error;
    EXPECT_EQ(aac.description.container, "MP4");
    EXPECT_TRUE(aac.pcm == FfmpegPcm(mp4, 48000, 1));

    // A picture holds no audio.
    std::string picture = dir_ + "/cover.png";
    ASSERT_TRUE(Shell("ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc=size=64x48 -frames:v 1 " +
                    Quote(picture)));
    Opened image = OpenAndRead(picture);
    EXPECT_FALSE(image.ok);
    EXPECT_NE(image.error.find("no audio"), std::string::npos) << image.error;
    EXPECT_TRUE(image.holdsNoAudio);
    // Named as people name them, not by the libraries' demuxer ("IMAGE2", "JPEG_PIPE").
    for (const char* extension : {".png", ".jpg"}) {
        const std::string path = dir_ + "/cover" + extension;
        ASSERT_TRUE(Shell("ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc=size=64x48 -frames:v 1 " +
                          Quote(path)));
        const std::string kind = std::string(extension) == ".png" ? "PNG image" : "JPEG image";
        EXPECT_EQ(OpenAndRead(path).error, "cannot analyse: this " + kind + " holds no audio stream") << extension;
    }
    WriteBytes(dir_ + "/notes.txt", Bytes(300, 'a'));
    EXPECT_TRUE(OpenAndRead(dir_ + "/notes.txt").holdsNoAudio);
    // Audio that cannot be used is not "no audio".
    EXPECT_FALSE(none.holdsNoAudio);
}

// Writes `file` into the FIFO `fifo` on its own thread.
class FifoWriter {
public:
    FifoWriter(const std::string& fifo, const std::string& file)
        : thread_([fifo, bytes = FileBytes(file)] {
              int fd = ::open(fifo.c_str(), O_WRONLY);
              if (fd < 0) return;
              size_t done = 0;
              while (done < bytes.size()) {
                  ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
                  if (n <= 0) break;
                  done += static_cast<size_t>(n);
              }
              ::close(fd);
          }) {}
    ~FifoWriter() { thread_.join(); }

private:
    std::thread thread_;
};

TEST_F(DecodedInput, AFifoIsReadOnceAsAStream) {
    ::signal(SIGPIPE, SIG_IGN);  // a reader that gives up must not end the test
    // A stream gives what the ffmpeg program makes of the same bytes on a pipe;
    // only MP3 differs from its file then (its end is trimmed only when it can seek).
    struct Case { std::string file; int rate; int channels; bool sameAsFile; };
    const Case cases[] = {{Make(kMusic, "", "x.mp3"), 44100, 2, false},
                          {Make(kMusic, "-c:a pcm_s24le", "x24.wav"), 44100, 2, true},
                          {Make(kSpeech, "-c:a pcm_s16le", "x16.wav"), 48000, 1, true},
                          {Make(kSpeech, "", "x.flac"), 48000, 1, true},
                          {Make(kSpeech, "-c:a pcm_s16le", "x.aiff"), 48000, 1, true}};
    for (const Case& c : cases) {
        const std::string& file = c.file;
        SCOPED_TRACE(file);
        std::string fifo = dir_ + "/fifo";
        ::unlink(fifo.c_str());
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        Opened streamed;
        {
            FifoWriter writer(fifo, file);
            streamed = OpenAndRead(fifo);
        }
        ASSERT_TRUE(streamed.ok) << streamed.error;
        Opened direct = OpenAndRead(file);
        EXPECT_EQ(streamed.description.container, direct.description.container);
        Bytes piped = CommandOutput("cat " + Quote(file) + " | ffmpeg -nostdin -hide_banner -loglevel error -i - -ar " +
                                    std::to_string(c.rate) + " -ac " + std::to_string(c.channels) +
                                    " -sample_fmt s16 -f s16le -");
        EXPECT_GT(streamed.pcm.size(), 0u);
        EXPECT_TRUE(streamed.pcm == piped) << streamed.pcm.size() << " against " << piped.size();
        if (c.sameAsFile) {
            EXPECT_TRUE(streamed.pcm == direct.pcm) << streamed.pcm.size() << " against " << direct.pcm.size();
        }
    }
}

TEST_F(DecodedInput, DamagedFilesFailClearlyOrStopWhereTheDamageIs) {
    // Bytes that are no audio, with the name of one.
    Bytes noise(20000);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<unsigned char>((i * 2654435761u) >> 13);
    WriteBytes(dir_ + "/noise.mp3", noise);
    Opened bad = OpenAndRead(dir_ + "/noise.mp3");
    EXPECT_FALSE(bad.ok);
    // The header of a FLAC file and nothing after: a FLAC file, damaged.
    Bytes header = FileBytes(Make(kSpeech, "", "header.flac"));
    header.resize(8192 + 42);
    for (size_t i = 42; i < header.size(); ++i) header[i] = 0;
    WriteBytes(dir_ + "/header-only.flac", header);
    Opened headerOnly = OpenAndRead(dir_ + "/header-only.flac");
    EXPECT_FALSE(headerOnly.holdsNoAudio) << headerOnly.error;
    EXPECT_NE(bad.error.find("cannot analyse"), std::string::npos) << bad.error;

    // A FLAC file with its header intact and its frames overwritten halfway:
    // what decodes before the damage stands, and the warning says where.
    std::string flac = Make(kMusic, "", "x.flac");
    Bytes clean = OpenAndRead(flac).pcm;
    Bytes damaged = FileBytes(flac);
    for (size_t i = damaged.size() / 2; i < damaged.size(); ++i) damaged[i] = static_cast<unsigned char>(i * 37);
    WriteBytes(dir_ + "/damaged.flac", damaged);
    Opened cut = OpenAndRead(dir_ + "/damaged.flac");
    ASSERT_TRUE(cut.ok) << cut.error;
    EXPECT_NE(cut.endWarning.find("decoding stopped after"), std::string::npos) << cut.endWarning;
    ASSERT_GT(cut.pcm.size(), clean.size() / 4);
    ASSERT_LT(cut.pcm.size(), clean.size());
    EXPECT_TRUE(std::equal(cut.pcm.begin(), cut.pcm.end(), clean.begin()));

    // An MP3 cut short ends where the file ends.
    std::string mp3 = Make(kMusic, "", "x.mp3");
    Bytes whole = OpenAndRead(mp3).pcm;
    Bytes half = FileBytes(mp3);
    half.resize(half.size() / 2);
    WriteBytes(dir_ + "/half.mp3", half);
    Opened shorter = OpenAndRead(dir_ + "/half.mp3");
    ASSERT_TRUE(shorter.ok) << shorter.error;
    EXPECT_GT(shorter.pcm.size(), whole.size() / 3);
    EXPECT_LT(shorter.pcm.size(), whole.size());
}

TEST_F(DecodedInput, TheProgramAnalysesConvertedInputLikeTheFfmpegPipe) {
    std::string mp3 = Make(kSpeech, "-ar 22050", "talk.mp3");
    Ran direct = Harkwave(dir_, "features " + Quote(mp3));
    ASSERT_EQ(direct.status, 0) << direct.err;
    EXPECT_EQ(direct.err, mp3 + ": MP3, 22050 Hz, mono, converted to 44100 Hz 16-bit\n");
    Ran piped = Harkwave(dir_, "features --raw --rate 44100 --channels 1 -",
                         "ffmpeg -nostdin -hide_banner -loglevel error -i " + Quote(mp3) +
                             " -ar 44100 -ac 1 -sample_fmt s16 -f s16le -");
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_GT(direct.out.size(), 200u);
    EXPECT_EQ(direct.out, piped.out);

    // The same through standard input, and --no-convert refusing it.
    Ran stdinRun = Harkwave(dir_, "features -", "cat " + Quote(mp3));
    EXPECT_EQ(stdinRun.status, 0) << stdinRun.err;
    EXPECT_EQ(stdinRun.out, direct.out);
    EXPECT_EQ(stdinRun.err, "(standard input): MP3, 22050 Hz, mono, converted to 44100 Hz 16-bit\n");
    Ran strict = Harkwave(dir_, "analyze --no-convert " + Quote(mp3));
    EXPECT_EQ(strict.status, 1);
    EXPECT_TRUE(strict.out.empty());
    EXPECT_NE(strict.err.find("--no-convert"), std::string::npos) << strict.err;
}

TEST_F(DecodedInput, ADamagedFileFailsAndTheOthersAreStillAnalysed) {
    Bytes noise(5000, 0x5A);
    WriteBytes(dir_ + "/broken.ogg", noise);
    std::string flac = Make(kSpeech, "", "speech.flac");
    Ran r = Harkwave(dir_, "analyze --csv " + Quote(dir_ + "/broken.ogg") + " " + Quote(flac));
    EXPECT_EQ(r.status, 1);
    // Two inputs: one header for the run and the file column, the rows the WAV's.
    Bytes report = FileBytes(kSignals + "speech-48000-mono.report.csv");
    const std::string wavRows(report.begin() + static_cast<std::ptrdiff_t>(std::string("time,value\n").size()),
                              report.end());
    std::string expected = "file,time,value\n";
    for (size_t at = 0; at < wavRows.size();) {
        const size_t end = wavRows.find('\n', at) + 1;
        expected += flac + "," + wavRows.substr(at, end - at);
        at = end;
    }
    EXPECT_EQ(r.out, expected);
    EXPECT_NE(r.err.find("broken.ogg: cannot analyse"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("speech.flac"), std::string::npos) << r.err;
}

}  // namespace

namespace {

TEST_F(DecodedInput, TheProgramKeepsTheSecondsBeforeADecodingError) {
    std::string flac = Make(kMusic, "", "x.flac");
    Bytes damaged = FileBytes(flac);
    for (size_t i = damaged.size() * 3 / 5; i < damaged.size(); ++i) damaged[i] = static_cast<unsigned char>(i * 37);
    WriteBytes(dir_ + "/damaged.flac", damaged);
    Ran whole = Harkwave(dir_, "features " + Quote(flac));
    Ran cut = Harkwave(dir_, "features " + Quote(dir_ + "/damaged.flac"));
    ASSERT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(cut.status, 0) << cut.err;
    EXPECT_NE(cut.err.find("damaged.flac: warning: decoding stopped after "), std::string::npos) << cut.err;
    // Seconds do not depend on what follows them: the rows so far are the whole file's first rows.
    size_t rows = static_cast<size_t>(std::count(cut.out.begin(), cut.out.end(), '\n'));
    EXPECT_GE(rows, 3u) << cut.out;  // the header and two seconds at least
    EXPECT_LT(cut.out.size(), whole.out.size());
    EXPECT_EQ(whole.out.compare(0, cut.out.size(), cut.out), 0) << cut.out;
    Ran report = Harkwave(dir_, "analyze --csv " + Quote(dir_ + "/damaged.flac"));
    EXPECT_EQ(report.status, 0) << report.err;
    EXPECT_EQ(static_cast<size_t>(std::count(report.out.begin(), report.out.end(), '\n')), rows);
}

TEST_F(DecodedInput, FifosNamedOnTheCommandLineAreReadAsStreams) {
    std::string mp3 = Make(kSpeech, "-ar 22050", "talk.mp3");
    std::string wav24 = Make(kMusic, "-c:a pcm_s24le", "x24.wav");
    std::string flac = Make(kSpeech, "", "speech.flac");
    Ran expected = Harkwave(dir_, "features - ", "cat " + Quote(mp3));
    Ran expected24 = Harkwave(dir_, "features - ", "cat " + Quote(wav24));
    Ran expectedFlac = Harkwave(dir_, "features " + Quote(flac));
    ASSERT_EQ(expected.status, 0) << expected.err;
    std::string one = dir_ + "/one", two = dir_ + "/two";
    ASSERT_TRUE(Shell("mkfifo " + Quote(one) + " " + Quote(two)));
    // Writers in the background; the run reads the FIFOs in argument order.
    Ran r = Harkwave(dir_, "features " + Quote(one) + " " + Quote(flac) + " " + Quote(two),
                     "(cat " + Quote(mp3) + " >" + Quote(one) + " & cat " + Quote(wav24) + " >" + Quote(two) +
                         " & wait; true)");
    ASSERT_EQ(r.status, 0) << r.err;
    // One header for the run, then every input's rows with its name in the file column.
    std::string table;
    for (const auto& input : {std::make_pair(one, expected.out), std::make_pair(flac, expectedFlac.out),
                              std::make_pair(two, expected24.out)}) {
        const std::string& rows = input.second;
        const size_t body = rows.find('\n') + 1;
        if (table.empty()) table = "file," + rows.substr(0, body);
        for (size_t at = body; at < rows.size();) {
            const size_t end = rows.find('\n', at) + 1;
            table += input.first + "," + rows.substr(at, end - at);
            at = end;
        }
    }
    EXPECT_EQ(r.out, table);
    EXPECT_NE(r.err.find(one + ": MP3, 22050 Hz, mono, converted to 44100 Hz 16-bit"), std::string::npos) << r.err;
}

// A WAV file of 16-bit PCM samples at any rate and channel count.
Bytes PcmWav(uint32_t rate, uint16_t channels, const Bytes& samples) {
    return PlainWav(FormatBody(1, channels, rate, 16), samples);
}

Bytes Noise(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>((i * 2654435761u) >> 13);
    return b;
}

// The samples of a conformance signal (its data chunk follows a 44-byte header).
Bytes SignalSamples(const std::string& path) {
    Bytes file = FileBytes(path);
    return Bytes(file.begin() + 44, file.end());
}

TEST_F(DecodedInput, RatesNoAudioHasAreRefusedNamingTheRange) {
    // Each of these once took a gigabyte or more to convert.
    struct Case { uint32_t rate; uint16_t channels; size_t bytes; };
    const Case refused[] = {{1, 1, 8000}, {999, 1, 8000}, {768001, 2, 8000}, {2030043136u, 6, 36}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.rate);
        const std::string path = dir_ + "/" + std::to_string(c.rate) + ".wav";
        WriteBytes(path, PcmWav(c.rate, c.channels, Noise(c.bytes)));
        Opened r = OpenAndRead(path);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find("claims " + std::to_string(c.rate) + " Hz"), std::string::npos) << r.error;
        EXPECT_NE(r.error.find("1000 Hz to 768000 Hz"), std::string::npos) << r.error;
    }
    // The ends of the range convert as the ffmpeg program converts them.
    for (const uint32_t rate : {1000u, 768000u}) {
        SCOPED_TRACE(rate);
        const std::string path = dir_ + "/" + std::to_string(rate) + ".wav";
        WriteBytes(path, PcmWav(rate, 1, Noise(rate == 1000 ? 40000 : 400000)));
        Opened r = OpenAndRead(path);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_TRUE(r.pcm == FfmpegPcm(path, 48000, 1)) << r.pcm.size();
    }
}

TEST_F(DecodedInput, ABigEndianRifxWavGivesItsOwnSamples) {
    const Opened wav = OpenAndRead(kSpeech);
    ASSERT_TRUE(wav.ok) << wav.error;
    const std::string path = dir_ + "/speech-rifx.wav";
    WriteBytes(path, RifxWav(1, 48000, 16, SignalSamples(kSpeech)));
    Opened rifx = OpenAndRead(path);
    ASSERT_TRUE(rifx.ok) << rifx.error;
    EXPECT_EQ(rifx.description.container, "RIFX");
    EXPECT_FALSE(rifx.description.converted);
    EXPECT_TRUE(rifx.pcm == wav.pcm) << rifx.pcm.size() << " bytes against " << wav.pcm.size();
    // The program gives the same seconds, on one thread and on several
    // (which read ranges of a file themselves).
    for (const char* threads : {"1", "4"}) {
        const Ran little = Harkwave(dir_, std::string("analyze --csv --threads ") + threads + " " + Quote(kSpeech));
        const Ran big = Harkwave(dir_, std::string("analyze --csv --threads ") + threads + " " + Quote(path));
        EXPECT_EQ(big.status, 0) << big.err;
        EXPECT_EQ(big.out, little.out) << threads << " threads";
    }
    // What would need converting would be read little-endian by the
    // libraries: refused, never analysed as noise.
    WriteBytes(dir_ + "/rifx-24.wav", RifxWav(2, 96000, 24, Noise(6000)));
    Opened wide = OpenAndRead(dir_ + "/rifx-24.wav");
    EXPECT_FALSE(wide.ok);
    EXPECT_NE(wide.error.find("big-endian (RIFX)"), std::string::npos) << wide.error;
}

// An AIFF-C file of 16-bit samples stored little-endian ("sowt"), made by hand.
Bytes SowtAifc(uint16_t channels, const Bytes& samples) {
    Bytes comm;
    PutBe16(comm, channels);
    PutBe32(comm, static_cast<uint32_t>(samples.size() / (2u * channels)));
    PutBe16(comm, 16);
    const unsigned char rate48000[10] = {0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0};  // 80-bit extended
    comm.insert(comm.end(), rate48000, rate48000 + 10);
    PutId(comm, "sowt");
    comm.push_back(0);  // an empty name, padded
    comm.push_back(0);
    Bytes body;
    PutId(body, "AIFC");
    PutId(body, "FVER");
    PutBe32(body, 4);
    PutBe32(body, 0xA2805140);
    PutId(body, "COMM");
    PutBe32(body, static_cast<uint32_t>(comm.size()));
    body.insert(body.end(), comm.begin(), comm.end());
    PutId(body, "SSND");
    PutBe32(body, static_cast<uint32_t>(samples.size() + 8));
    PutBe32(body, 0);
    PutBe32(body, 0);
    body.insert(body.end(), samples.begin(), samples.end());
    Bytes file;
    PutId(file, "FORM");
    PutBe32(file, static_cast<uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

TEST_F(DecodedInput, AnAifcFileOfLittleEndianSamplesGivesThemAsStored) {
    const Opened wav = OpenAndRead(kSpeech);
    const std::string path = dir_ + "/speech-sowt.aifc";
    WriteBytes(path, SowtAifc(1, SignalSamples(kSpeech)));
    Opened aifc = OpenAndRead(path);
    ASSERT_TRUE(aifc.ok) << aifc.error;
    EXPECT_EQ(aifc.description.container, "AIFF");
    EXPECT_EQ(aifc.description.codec, "pcm_s16le");
    EXPECT_FALSE(aifc.description.converted);
    EXPECT_TRUE(aifc.pcm == wav.pcm) << aifc.pcm.size() << " bytes against " << wav.pcm.size();
}

TEST_F(DecodedInput, ACompressedStreamUnderAPcmTagIsDecodedNotReadAsSamples) {
    struct Case { const char* name; const char* args; uint32_t rate; bool swapWords; const char* codec; };
    // AC-3 in IEC 61937 bursts (a digital link's recording), and DTS words
    // as a DTS music disc stores them.
    const Case cases[] = {{"ac3", "-ar 48000 -c:a ac3 -f spdif", 48000, false, "ac3"},
                          {"dts", "-c:a dca -strict -2 -f dts", 44100, true, "dts"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes stream = FileBytes(Make(kMusic, c.args, std::string(c.name) + ".stream"));
        if (c.swapWords)
            for (size_t i = 0; i + 1 < stream.size(); i += 2) std::swap(stream[i], stream[i + 1]);
        const std::string path = dir_ + "/" + c.name + "-in.wav";
        WriteBytes(path, PcmWav(c.rate, 2, stream));
        Opened r = OpenAndRead(path);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.description.codec, c.codec);
        EXPECT_TRUE(r.pcm == FfmpegPcm(path, static_cast<int>(c.rate), 2)) << r.pcm.size();
        // Without conversion it is refused, naming what it holds.
        PcmInputOptions strict;
        strict.convert = false;
        Opened refused = OpenAndRead(path, strict);
        EXPECT_FALSE(refused.ok);
        EXPECT_NE(refused.error.find("holds"), std::string::npos) << refused.error;
    }
}

TEST_F(DecodedInput, ACompressedFileShorterThanItsContainerSaysIsNamedWithBothDurations) {
    // An MP3 cut in half: its header still says 5 s.
    Bytes mp3 = FileBytes(Make(kMusic, "", "x.mp3"));
    EXPECT_EQ(OpenAndRead(dir_ + "/x.mp3").endWarning, "");
    mp3.resize(mp3.size() / 2);
    WriteBytes(dir_ + "/half.mp3", mp3);
    Opened half = OpenAndRead(dir_ + "/half.mp3");
    ASSERT_TRUE(half.ok) << half.error;
    EXPECT_NE(half.endWarning.find("the MP3 file announces 5.0"), std::string::npos) << half.endWarning;
    EXPECT_NE(half.endWarning.find("but holds 2."), std::string::npos) << half.endWarning;
    // A FLAC file whose stream header claims 2^36 - 1 samples.
    Bytes flac = FileBytes(Make(kMusic, "", "x.flac"));
    EXPECT_EQ(OpenAndRead(dir_ + "/x.flac").endWarning, "");
    ASSERT_GT(flac.size(), 42u);
    flac[8 + 13] |= 0x0F;  // the total sample count: the low 4 bits of this byte and the next four
    for (size_t i = 8 + 14; i < 8 + 18; ++i) flac[i] = 0xFF;
    WriteBytes(dir_ + "/long.flac", flac);
    Opened claimed = OpenAndRead(dir_ + "/long.flac");
    ASSERT_TRUE(claimed.ok) << claimed.error;
    EXPECT_NE(claimed.endWarning.find("the FLAC file announces 1558"), std::string::npos) << claimed.endWarning;
    EXPECT_NE(claimed.endWarning.find("but holds 5.00 s"), std::string::npos) << claimed.endWarning;
}

TEST_F(DecodedInput, RawInputThatIsNoWholeNumberOfFramesIsWarnedAbout) {
    struct Case { size_t bytes; int channels; const char* warning; };
    const Case cases[] = {
        {4000, 2, ""},
        {4001, 2, "the raw input's 4001 bytes are not a whole number of 4-byte frames (16-bit, stereo); check "
                  "--channels; the last 1 byte was not analysed"},
        {4002, 2, "the raw input's 4002 bytes are not a whole number of 4-byte frames (16-bit, stereo); check "
                  "--channels; the last 2 bytes were not analysed"},
        {4001, 1, "the raw input's 4001 bytes are not a whole number of 2-byte frames (16-bit, mono); check "
                  "--channels; the last 1 byte was not analysed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bytes) + " bytes");
        WriteBytes(dir_ + "/x.raw", Noise(c.bytes));
        PcmInputOptions options;
        options.raw = true;
        options.rawFormat = PcmFormat{44100, c.channels};
        Opened r = OpenAndRead(dir_ + "/x.raw", options);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.endWarning, c.warning);
    }
}

}  // namespace

namespace {

const std::string kSample = std::string(HARKWAVE_SOURCE_DIR) + "/samples/harkwave-sample.wav";

// What a reader of its own gives for [from, to), read in pieces of an awkward size.
Bytes ReadRange(PcmRangeReader& reader, uint64_t from, uint64_t to) {
    Bytes out(static_cast<size_t>(to - from));
    size_t got = 0;
    while (got < out.size()) {
        const size_t n = reader.ReadAt(from + got, out.data() + got, std::min<size_t>(out.size() - got, 30011));
        got += n;
        if (n == 0) break;
    }
    out.resize(got);
    return out;
}

// A worker's own decoding of a file gives, from any offset, the very bytes of
// the decoding from the start: after its encoder delay or pre-skip is trimmed
// and up to the padding its last packet drops; forward by jumps far and near,
// and backward. Every codec that decodes in ranges, in the containers it comes in.
TEST_F(DecodedInput, ADecodingOfItsOwnGivesFromAnyOffsetTheBytesOfTheDecodingFromTheStart) {
    const struct {
        const char* name;
        const char* args;
    } kFiles[] = {
        {"cbr.mp3", "-t 20.3 -c:a libmp3lame -b:a 128k"},
        {"vbr-without-seek-table.mp3", "-t 20.3 -c:a libmp3lame -q:a 5 -write_xing 0"},
        {"tagged.mp3", "-t 20.3 -c:a libmp3lame -id3v2_version 3 -write_id3v1 1 -metadata title=Harkwave"},
        {"mono-48000.mp3", "-t 17.9 -ar 48000 -ac 1 -c:a libmp3lame"},
        {"short.mp3", "-t 2.7 -c:a libmp3lame"},
        {"vorbis.ogg", "-t 20.3 -c:a libvorbis"},
    };
    for (const auto& file : kFiles) {
        SCOPED_TRACE(file.name);
        const std::string path = Make(kSample, file.args, file.name);
        const Opened whole = OpenAndRead(path);
        ASSERT_TRUE(whole.ok) << whole.error;
        PcmInput input;
        std::string error;
        ASSERT_TRUE(input.Open(path, PcmInputOptions(), error)) << error;
        ASSERT_TRUE(input.DecodesInRanges());
        const uint64_t second = SecondBytes(input.Format());
        const uint64_t size = whole.pcm.size();
        ASSERT_GT(size, 2 * second);
        auto expect = [&](PcmRangeReader& reader, uint64_t from, uint64_t to) {
            const Bytes got = ReadRange(reader, from, to);
            const uint64_t end = std::min(to, size);
            ASSERT_EQ(got.size(), end - from) << "from " << from;
            EXPECT_TRUE(std::equal(got.begin(), got.end(), whole.pcm.begin() + static_cast<std::ptrdiff_t>(from)))
                << "from " << from << " to " << end;
        };
        std::unique_ptr<PcmRangeReader> a = input.OpenRangeReader(), b = input.OpenRangeReader();
        ASSERT_TRUE(a && b);
        const uint64_t last = (size / second) * second;  // the partial last second's start
        expect(*b, last - second / 4, size + second);    // to the end, and nothing past it
        expect(*a, 0, second / 2);
        if (size > 12 * second) {
            expect(*a, 5 * second - 4, 7 * second);   // a jump
            expect(*a, 7 * second, 8 * second);       // onward
            expect(*a, 8 * second + second / 2 + 12, 9 * second);  // near: decoded through
            expect(*a, 3 * second, 4 * second);       // back
            expect(*b, 11 * second, 12 * second);     // back, on a reader that had read the end
        } else {
            expect(*a, second, 2 * second);
        }
        EXPECT_FALSE(a->Failed());
        EXPECT_FALSE(b->Failed());
        expect(*a, last, size);
    }
}

// Where the samples of one range cannot be shown to equal those of the
// decoding from the start, no range is offered: a resampled rate (the
// resampler holds samples across any cut), a lossless codec (FLAC decodes
// with its own threads), codecs whose decoder keeps state a seam need not
// show (AAC's noise generators: a file with noise substitution once gave a
// second of other samples on four threads; Opus's energy prediction).
TEST_F(DecodedInput, NoRangesWhereConversionOrTheSourceCarriesStateAcrossACut) {
    const std::string resampled = Make(kSample, "-t 5 -ar 22050 -c:a libmp3lame", "22050.mp3");
    const std::string flac = Make(kSample, "-t 5", "lossless.flac");
    const std::string aac = Make(kSample, "-t 5 -c:a aac -aac_pns 0", "aac.m4a");
    const std::string noisy = Make(kSample, "-t 5 -c:a aac -aac_pns 1 -f adts", "noise-substituted.aac");
    const std::string opus = Make(kSample, "-t 5 -c:a libopus", "x.opus");
    for (const std::string& path : {resampled, flac, aac, noisy, opus}) {
        PcmInput input;
        std::string error;
        ASSERT_TRUE(input.Open(path, PcmInputOptions(), error)) << error;
        EXPECT_FALSE(input.DecodesInRanges()) << path;
        EXPECT_EQ(input.OpenRangeReader(), nullptr);
    }
}

}  // namespace

namespace {

// The program on several threads splices the ranges its workers decode where
// every seam is equal, and gives the features of one thread decoding the file
// from the start, bit for bit; AAC (with noise substitution or without) and
// Opus are decoded in order, with the same features again.
TEST_F(DecodedInput, TheProgramOnSeveralThreadsGivesTheFeaturesOfOneDecodingFromTheStart) {
    const struct {
        const char* name;
        const char* args;
        bool spliced;
    } kFiles[] = {
        {"music.mp3", "-t 21.5 -c:a libmp3lame", true},
        {"music.m4a", "-t 21.5 -c:a aac -aac_pns 0", false},
        {"noise-substituted.m4a", "-t 21.5 -c:a aac -aac_pns 1", false},
        {"music.ogg", "-t 21.5 -c:a libvorbis", true},
        {"music.opus", "-t 21.5 -c:a libopus", false},
    };
    for (const auto& file : kFiles) {
        SCOPED_TRACE(file.name);
        const std::string path = Make(kSample, file.args, file.name);
        const Ran one = Harkwave(dir_, "features --quiet --threads 1 " + Quote(path));
        ASSERT_EQ(one.status, 0) << one.err;
        const Ran several = Harkwave(dir_, "features --quiet --stats --threads 4 " + Quote(path));
        ASSERT_EQ(several.status, 0) << several.err;
        EXPECT_GT(one.out.size(), 1000u);
        EXPECT_EQ(several.out, one.out);
        if (file.spliced)
            EXPECT_NE(several.err.find("ranges, every seam checked"), std::string::npos) << several.err;
        else
            EXPECT_EQ(several.err.find("ranges"), std::string::npos) << several.err;
        // Standard input redirected from the file is the file.
        const Ran redirected = Harkwave(dir_, "features --quiet --stats --threads 4 - < " + Quote(path));
        ASSERT_EQ(redirected.status, 0) << redirected.err;
        EXPECT_EQ(redirected.out, one.out);
        if (file.spliced)
            EXPECT_NE(redirected.err.find("ranges, every seam checked"), std::string::npos) << redirected.err;
        else
            EXPECT_EQ(redirected.err.find("ranges"), std::string::npos) << redirected.err;
        // The report, and the length to the last sample (the end's trim): all
        // but the time the run took.
        auto withoutWallTime = [](std::string json) {
            const size_t at = json.find("\"wallSeconds\":");
            if (at != std::string::npos) json.erase(at, json.find('}', at) - at);
            return json;
        };
        const Ran analyzed = Harkwave(dir_, "analyze --quiet --json --threads 4 " + Quote(path));
        const Ran analyzedOne = Harkwave(dir_, "analyze --quiet --json --threads 1 " + Quote(path));
        EXPECT_NE(analyzedOne.out.find("\"duration\":21.5"), std::string::npos) << analyzedOne.out.substr(0, 400);
        EXPECT_EQ(withoutWallTime(analyzed.out), withoutWallTime(analyzedOne.out));
    }
}

}  // namespace

namespace {

// Ranges planned over what the header announces, for a file cut short: the
// ranges past its end find nothing, and the word on the end is the one a
// decoding from the start gives.
TEST_F(DecodedInput, ACompressedFileCutShortGivesOnSeveralThreadsWhatOneGives) {
    Bytes mp3 = FileBytes(Make(kSample, "-t 21.5 -c:a libmp3lame", "whole.mp3"));
    mp3.resize(mp3.size() * 3 / 5);
    const std::string cut = dir_ + "/cut.mp3";
    WriteBytes(cut, mp3);
    const Ran one = Harkwave(dir_, "features --threads 1 " + Quote(cut));
    const Ran several = Harkwave(dir_, "features --threads 4 " + Quote(cut));
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(several.status, 0);
    EXPECT_EQ(several.out, one.out);
    EXPECT_EQ(several.err, one.err);
    EXPECT_NE(one.err.find("the MP3 file announces 21.5"), std::string::npos) << one.err;
}

}  // namespace
