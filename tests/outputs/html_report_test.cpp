/*
 * Checks the HTML report as text, along with the audio that can be linked from it or embedded in
 * it. MakeInput builds a predictable result, FormatHtmlReport turns it into a page, and DataBlock
 * cuts out the JSON that the page carries, so the tests can compare exact pieces of it. The other
 * tests cover the helpers around the page: relative links to audio files, the choice of formats a
 * browser plays, Base64, and the embedder. The embedder takes PCM bytes through Add, and Finish
 * then returns a data URL, or an empty string with the reason in Error.
 */
#include "outputs/html_report.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "outputs/embedded_audio.h"
#include "host/host_units.h"

namespace {

// An input of `seconds` seconds whose class changes every `runLength` seconds.
InputResult MakeInput(size_t seconds, size_t runLength) {
    InputResult input;
    input.name = "talk.wav";
    input.fromAudio = true;
    // The audio is 0.4 seconds longer than the rows cover, as when a last partial second gets no
    // row.
    input.audioSeconds = static_cast<double>(seconds) + 0.4;
    for (size_t s = 0; s < seconds; ++s) {
        SecondResult r;
        // Evaluated from left to right, this gives classes 1, 2, 3 and then 1 again, one per run:
        // with a runLength of 2, seconds 0 to 4 get 1, 1, 2, 2, 3. The runLength must not be 0.
        r.classId = static_cast<int32_t>(s / runLength % 3 + 1);
        r.confidence = 0.5 + 0.49 * static_cast<double>(s % 97) / 97.0;
        ReportRow row;
        row.time = static_cast<int64_t>(s) * kUnitsPerSecond;
        // The class picks the hundred and the confidence the rest. Second 2 with a runLength of 2
        // is class 2 at about 0.51, so its value is 151. The confidence stays below 0.99, so a
        // value never reaches the next hundred.
        row.value = (r.classId - 1) * 100 + static_cast<int32_t>(r.confidence * 100);
        row.record = r;
        input.report.push_back(row);
        SecondFeatures f;
        // Feature k of second s is 1 / (s + k + 3), so the first feature runs 1/3, 1/4, 1/5, which
        // NumbersReadBackExactly looks for.
        for (size_t k = 0; k < f.size(); ++k) f[k] = 1.0 / static_cast<double>(s + k + 3);
        input.features.push_back(f);
    }
    return input;
}

std::string DataBlock(const std::string& page) {
    // The page must hold this tag exactly as spelt here. The block ends at the first closing
    // script tag after it, as it does for a browser.
    const std::string open = "<script type=\"application/json\" id=\"report-data\">";
    const size_t begin = page.find(open) + open.size();
    return page.substr(begin, page.find("</script>", begin) - begin);
}

}  // namespace

TEST(HtmlReport, NeedsNothingFromTheNetwork) {
    const std::string page = FormatHtmlReport(MakeInput(30, 7), HtmlReportOptions());
    for (const char* reference : {"http:", "https:", "//cdn", "@import", "url(", "<link rel=\"stylesheet\"",
                                  "<script src"}) {
        EXPECT_EQ(page.find(reference), std::string::npos) << reference;
    }
    EXPECT_EQ(page.find('@' + std::string("JS@")), std::string::npos);  // every part was filled in
}

TEST(HtmlReport, NamesCannotBreakOutOfThePage) {
    InputResult input = MakeInput(3, 1);
    input.name = "</script><script>alert(1)</script>\xff\xfe.wav";
    HtmlReportOptions options;
    options.classNames = {"speech", "</script>", "a\"b"};
    const std::string page = FormatHtmlReport(input, options);
    const std::string data = DataBlock(page);
    // With every '<' escaped in the JSON, no text in it can close the script element or open
    // another.
    EXPECT_EQ(data.find('<'), std::string::npos);
#ifdef _WIN32
    // Names are in the system's code page there (1252 under Wine): taken to UTF-8.
    EXPECT_NE(data.find("\xc3\xbf\xc3\xbe.wav"), std::string::npos);
#else
    EXPECT_NE(data.find("\\ufffd\\ufffd.wav"), std::string::npos);  // bytes that are not UTF-8
#endif
    // The class names come after the file name, so finding the third also shows that the block was
    // not cut off by a closing tag in the earlier names.
    EXPECT_NE(data.find("\"a\\\"b\""), std::string::npos);
    EXPECT_EQ(page.find("<title></script>"), std::string::npos);
}

TEST(HtmlReport, MarksInANameStayText) {
    // Each name spells one of the page's fill-in marks; none may be filled.
    for (const char* name : {"@DATA@.wav", "@CSS@.wav", "@JS@ @TITLE@.wav", "a@b@VERSION@.wav"}) {
        // Filling the marks one after another over the whole page would also replace those that
        // came in with the name, so the page has to be filled without looking at inserted text
        // again.
        InputResult input = MakeInput(4, 2);
        input.name = name;
        HtmlReportOptions options;
        options.version = "9.9";
        const std::string page = FormatHtmlReport(input, options);
        // Equal positions mean that the first title element holds the name unchanged; a changed
        // title would make the first search return npos.
        EXPECT_EQ(page.find("<title>" + std::string(name) + " \xc2\xb7 harkwave</title>"), page.find("<title>"))
            << name;
        const std::string data = DataBlock(page);
        // A search backwards that starts at position 0 can only match there, so this tests what
        // the block begins with.
        EXPECT_EQ(data.rfind("{\"name\":\"" + std::string(name) + "\",", 0), 0u) << name << ": " << data.substr(0, 60);
        EXPECT_NE(data.find("\"classId\":[1,1,2,2]"), std::string::npos) << name;
        // The style sheet and the script each stand once, in their own elements.
        const std::string style = "color-scheme: light dark";
        EXPECT_EQ(page.find(style), page.rfind(style)) << name;
        EXPECT_LT(page.find("<style>"), page.find(style)) << name;
        EXPECT_NE(page.find("<meta name=\"generator\" content=\"harkwave 9.9\">"), std::string::npos) << name;
    }
}

TEST(HtmlReport, NumbersReadBackExactly) {
    const InputResult input = MakeInput(5, 2);
    const std::string data = DataBlock(FormatHtmlReport(input, HtmlReportOptions()));
    // 1/3 has no short decimal: the shortest text that reads back is 17 digits.
    EXPECT_NE(data.find("\"meanZeroCrossings\":[0.3333333333333333,0.25,0.2,"), std::string::npos);
    EXPECT_NE(data.find("\"second\":[0,1,2,3,4]"), std::string::npos);
    EXPECT_NE(data.find("\"classId\":[1,1,2,2,3]"), std::string::npos);
}

TEST(HtmlReport, AnHourStaysUnderAMegabyte) {
    InputResult hour = MakeInput(3600, 11);
    // One level for each 0.05 seconds: 3600 / 0.05 = 72000.
    hour.levels.resize(72000);  // its waveform
    for (size_t i = 0; i < hour.levels.size(); ++i) hour.levels[i] = static_cast<uint8_t>(i * 7919 % 251);
    const std::string page = FormatHtmlReport(hour, HtmlReportOptions());
    EXPECT_NE(page.find("\"levels\":{\"step\":0.05,"), std::string::npos);
    EXPECT_LT(page.size(), size_t{1} << 20);
}

TEST(HtmlReport, AudioIsReferencedRelativeToThePage) {
    struct Case {
        const char* page;
        const char* audio;
        const char* url;
    };
    const Case cases[] = {
        {"/data/out/r.html", "/data/out/x.wav", "x.wav"},
        {"/data/out/r.html", "/data/in/my talk #1.wav", "../in/my%20talk%20%231.wav"},
        {"/data/r.html", "/data/in/sub/\xc3\xa9t\xc3\xa9.mp3", "in/sub/%C3%A9t%C3%A9.mp3"},
        {"/data/a/b/r.html", "/data/x?.wav", "../../x%3F.wav"},
    };
    // The shared directories are dropped and each remaining one of the page becomes "../": from
    // /data/out to /data/in is one step up. A space, '#', '?' and the bytes of non-ASCII letters
    // are percent-encoded, since '#' and '?' would otherwise end the path in a URL.
    for (const Case& c : cases) EXPECT_EQ(RelativeFileUrl(c.page, c.audio), c.url) << c.audio;
}

TEST(HtmlReport, KnowsWhichContainersBrowsersPlay) {
    const std::pair<const char*, const char*> playable[] = {
        {"WAV", "pcm_s16le"}, {"WAV", "pcm_f32le"}, {"MP3", "mp3"}, {"Ogg", "vorbis"}, {"FLAC", "flac"}, {"WebM", "opus"}};
    for (const auto& p : playable) EXPECT_TRUE(BrowserPlays(p.first, p.second)) << p.first << " " << p.second;
    // Container and codec count together: pcm_s16le plays in WAV but not in RF64, W64 or raw, and
    // WAV does not play with A-law or ADPCM inside.
    const std::pair<const char*, const char*> unplayable[] = {
        {"RF64", "pcm_s16le"}, {"W64", "pcm_s16le"}, {"CAF", "alac"}, {"WavPack", "wavpack"}, {"raw", "pcm_s16le"},
        {"WAV", "pcm_alaw"}, {"WAV", "adpcm_ms"}, {"", ""}};
    for (const auto& p : unplayable) EXPECT_FALSE(BrowserPlays(p.first, p.second)) << p.first << " " << p.second;
}

TEST(EmbeddedAudio, Base64FollowsTheStandard) {
    // The last vector has its length given because it holds a zero byte. Its bytes ff fe 00 split
    // into the 6-bit values 63, 63, 56 and 0, which are "//4A"; reading them as signed would give
    // other digits.
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"}, {std::string("\xff\xfe\x00", 3), "//4A"}};
    for (const auto& v : vectors) EXPECT_EQ(Base64(v.first), v.second) << v.first;
}

TEST(EmbeddedAudio, IsOpusInOgg) {
    if (!AudioEmbeddingAvailable()) GTEST_SKIP() << "built without FFmpeg's encoder";
    // Two seconds of a 440 Hz tone, stereo at 44100 Hz, handed out in odd pieces.
    std::vector<int16_t> pcm(2 * 44100 * 2);
    for (size_t i = 0; i < pcm.size() / 2; ++i)
        pcm[2 * i] = pcm[2 * i + 1] = static_cast<int16_t>(8000 * std::sin(2 * 3.141592653589793 * 440 * static_cast<double>(i) / 44100.0));
    AudioEmbedder embedder(44100, 2);
    // 3001 is no multiple of the 4-byte frame, so pieces end inside frames and samples, and the
    // embedder has to keep the rest for the next call.
    for (size_t position = 0; position < pcm.size() * 2; position += 3001)
        embedder.Add(reinterpret_cast<const char*>(pcm.data()) + position, std::min<size_t>(3001, pcm.size() * 2 - position));
    const std::string url = embedder.Finish();
    const std::string error = embedder.Error();
    ASSERT_FALSE(url.empty()) << error;
    const std::string prefix = "data:audio/ogg;base64,";
    ASSERT_EQ(url.compare(0, prefix.size(), prefix), 0);
    // Decoded, the bytes are an Ogg stream of Opus.
    std::string bytes;
    uint32_t bits = 0;
    int count = 0;
    for (char c : url.substr(prefix.size())) {
        const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const char* at = std::strchr(digits, c);
        if (c == '=' || at == nullptr) break;
        // Each digit adds 6 bits, and a byte is taken as soon as 8 are waiting. "T2" gives 19 * 64
        // + 54 = 1270; shifted right by the 4 bits left over that is 79, the letter O. Older bits
        // run out at the top and are masked off.
        bits = bits << 6 | static_cast<uint32_t>(at - digits);
        if ((count += 6) >= 8) bytes += static_cast<char>(bits >> (count -= 8) & 0xFF);
    }
    EXPECT_EQ(bytes.compare(0, 4, "OggS"), 0);
    EXPECT_NE(bytes.find("OpusHead"), std::string::npos);
    // About 48 kbit/s: a few dozen kilobytes for two seconds, not the 350 KB of PCM.
    EXPECT_LT(url.size(), size_t{40000});

    // The same audio again gives the same copy, so a page can be made again and compared.
    AudioEmbedder again(44100, 2);
    // Given in one call instead of pieces, so the result may depend neither on how the bytes were
    // split nor on anything that changes between runs, such as a random Ogg stream number.
    again.Add(pcm.data(), pcm.size() * 2);
    EXPECT_EQ(again.Finish(), url);
}
