// The reference formats as people and other programs write them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scoring/reference_formats.h"
#include "scoring/reference_time.h"

namespace {

// One text and what parsing it must give. For a refused text the ticks member is a filler that the
// loop does not read.
struct TimeCase {
    const char* text;
    bool ok;
    int64_t ticks;
};

// A second is 10,000,000 ticks, so "0.01" is 100000 and "2.5e-1" is 2500000. The largest accepted
// text, 922337203685.4775807, is INT64_MAX ticks, and one tick more must be refused rather than
// wrap round. "1.99999999" is 19999999.9 ticks and rounds up to 20000000.
TEST(SecondsText, ReadsDecimalSecondsExactlyAsTicks) {
    const TimeCase cases[] = {
        {"0", true, 0},
        {"12", true, 120000000},
        {"1.23", true, 12300000},
        {"0.01", true, 100000},
        {".5", true, 5000000},
        {"+2.", true, 20000000},
        {"2.5e-1", true, 2500000},
        {"1E2", true, 1000000000},
        {"0.00000005", true, 1},  // half a tick rounds away from zero
        {"0.00000004999", true, 0},
        {"1.99999999", true, 20000000},
        {"-0.3", true, -3000000},
        {"922337203685.4775807", true, INT64_MAX},
        {"922337203685.4775808", false, 0},
        {"1e400", false, 0},
        {"", false, 0},
        {".", false, 0},
        {"nan", false, 0},
        {"inf", false, 0},
        {"1,5", false, 0},
        {"<NA>", false, 0},
        {"3s", false, 0},
        {"1e", false, 0},
    };
    for (const TimeCase& c : cases) {
        // No case expects -7, so finding it afterwards proves that a refused text leaves the
        // caller's value alone.
        int64_t ticks = -7;
        EXPECT_EQ(ParseSecondsText(c.text, ticks), c.ok) << c.text;
        EXPECT_EQ(ticks, c.ok ? c.ticks : -7) << c.text;
    }
}

// A segment in seconds, as a reader would write it. The test turns both times into ticks before
// comparing them.
struct Expected {
    double start;
    double end;
    const char* label;
};

// One reference text, the choice made within it, and the segments it must yield in order. In
// choice, the first member names the file wanted from an RTTM and the second names the tier wanted
// from a TextGrid.
struct FormatCase {
    const char* name;
    ReferenceFormat format;
    const char* text;
    ReferenceChoice choice;
    std::vector<Expected> segments;
};

// The cast truncates, so the added half makes it round to the nearest tick, for example 1.25 to
// 12500000. This holds for times of zero or more, which is what the expected segments use.
int64_t Ticks(double seconds) { return static_cast<int64_t>(seconds * kTicksPerSecond + 0.5); }

// The point tier stands before the interval tier, so a reader that simply took the first tier
// would fail. The middle interval has an empty text and must yield no segment, and the doubled
// quotes in the last one stand for single quotes.
const char kLongTextGrid[] =
    "File type = \"ooTextFile\"\nObject class = \"TextGrid\"\n\nxmin = 0 \nxmax = 3 \ntiers? <exists> \nsize = 2 \n"
    "item []: \n    item [1]:\n        class = \"TextTier\" \n        name = \"events\" \n        xmin = 0 \n"
    "        xmax = 3 \n        points: size = 1 \n        points [1]:\n            number = 1.5 \n"
    "            mark = \"door\" \n    item [2]:\n        class = \"IntervalTier\" \n        name = \"content\" \n"
    "        xmin = 0 \n        xmax = 3 \n        intervals: size = 3 \n        intervals [1]:\n"
    "            xmin = 0 \n            xmax = 1.25 \n            text = \"speech\" \n        intervals [2]:\n"
    "            xmin = 1.25 \n            xmax = 2 \n            text = \"\" \n        intervals [3]:\n"
    "            xmin = 2 \n            xmax = 3 \n            text = \"say \"\"hi\"\"\" \n";
// The same format with the values alone, where meaning comes from order. Tier "a" has one
// interval, music from 0 to 2, and tier "b" has noise up to 0.5 and then speech. Several tests
// below rely on these names and on "music" occurring in tier "a".
const char kShortTextGrid[] =
    "File type = \"ooTextFile\"\nObject class = \"TextGrid\"\n\n0\n2\n<exists>\n2\n\"IntervalTier\"\n\"a\"\n0\n2\n1\n"
    "0\n2\n\"music\"\n\"IntervalTier\"\n\"b\"\n0\n2\n2\n0\n0.5\n\"noise\"\n0.5\n2\n\"speech\"\n";

TEST(ReadReference, EachFormatGivesItsLabels) {
    // RTTM gives a start and a duration, so 0.50 and 1.25 end at 1.75. A SPEAKER line counts as
    // speech whoever speaks, while NON-SPEECH and SEGMENT lines bring their own label. The
    // comment, the SPKR-INFO line and the zero-length line yield nothing. In the Audacity text the
    // backslash line, the point label and the empty label drop out, but a tab inside a label
    // stays. The CSV case has a byte order mark, a header, a blank line, padded numbers and a
    // surplus field, none of which may reach the segments.
    const FormatCase cases[] = {
        {"rttm speaker, non-speech and segment lines", ReferenceFormat::kRttm,
         ";; a comment\nSPEAKER talk 1 0.50 1.25 <NA> <NA> alice <NA>\n"
         "NON-SPEECH talk 1 2 1 <NA> noise <NA> <NA>\nSEGMENT talk 1 3.0 0.5 <NA> <NA> music 0.9 <NA>\n"
         "SPKR-INFO talk 1 <NA> <NA> <NA> unknown alice <NA>\nSPEAKER talk 1 4 0 <NA> <NA> bob <NA>\n",
         {}, {{0.5, 1.75, "speech"}, {2, 3, "noise"}, {3, 3.5, "music"}}},
        {"rttm lines of the input's own file", ReferenceFormat::kRttm,
         "SPEAKER a 1 0 1 <NA> <NA> x <NA>\r\nSPEAKER b 1 5 1 <NA> <NA> y <NA>\r\n", {"b", ""}, {{5, 6, "speech"}}},
        {"rttm of one file serves any input", ReferenceFormat::kRttm, "SPEAKER a 1 0 1 <NA> <NA> x <NA>\n", {"zz", ""},
         {{0, 1, "speech"}}},
        {"textgrid long form, first interval tier", ReferenceFormat::kTextGrid, kLongTextGrid, {},
         {{0, 1.25, "speech"}, {2, 3, "say \"hi\""}}},
        {"textgrid short form, tier by name", ReferenceFormat::kTextGrid, kShortTextGrid, {"", "b"},
         {{0, 0.5, "noise"}, {0.5, 2, "speech"}}},
        {"textgrid tier by number", ReferenceFormat::kTextGrid, kShortTextGrid, {"", "1"}, {{0, 2, "music"}}},
        {"audacity labels", ReferenceFormat::kAudacity,
         "0.000000\t1.500000\tspeech\n\\\t100.0\t2000.0\n1.5\t1.5\tpoint\n2\t3\t\n3\t4\tsea shore\twaves\n", {},
         {{0, 1.5, "speech"}, {3, 4, "sea shore\twaves"}}},
        {"csv with a header and quotes", ReferenceFormat::kCsv,
         "\xEF\xBB\xBF" "start,end,label\n0, 1.5 ,speech\n\n1.5,2,\"music, loud\",extra\n2,3,\"say \"\"hi\"\"\"\n", {},
         {{0, 1.5, "speech"}, {1.5, 2, "music, loud"}, {2, 3, "say \"hi\""}}},
        {"csv without a header", ReferenceFormat::kCsv, "0,1,a\n", {}, {{0, 1, "a"}}},
    };
    for (const FormatCase& c : cases) {
        std::vector<ReferenceSegment> segments;
        std::string error;
        ASSERT_TRUE(ReadReference(c.text, c.format, c.choice, segments, error)) << c.name << ": " << error;
        // This has to stop the test on a mismatch, because the loop below indexes the expected
        // list by the size of the actual one.
        ASSERT_EQ(segments.size(), c.segments.size()) << c.name;
        for (size_t i = 0; i < segments.size(); ++i) {
            EXPECT_EQ(segments[i].start, Ticks(c.segments[i].start)) << c.name << " " << i;
            EXPECT_EQ(segments[i].end, Ticks(c.segments[i].end)) << c.name << " " << i;
            EXPECT_EQ(segments[i].label, c.segments[i].label) << c.name << " " << i;
        }
    }
}

TEST(ReadReference, TextGridInUtf16AsPraatWritesIt) {
    // One UTF-16 unit per character, "music" spelt with U+00FC.
    std::u16string wide;
    // Going through unsigned char keeps a byte above 0x7F from being sign-extended into a wrong
    // unit. The grid is plain ASCII, so each byte is one character.
    for (char c : std::string(kShortTextGrid)) wide += static_cast<char16_t>(static_cast<unsigned char>(c));
    wide.replace(wide.find(u"music"), 5, u"m\u00FCsic");
    // Both byte orders must read alike. The text starts with the byte order mark, FE FF for high
    // byte first and FF FE for low byte first, and the units follow in the same order.
    for (bool big : {false, true}) {
        std::string text = big ? "\xFE\xFF" : "\xFF\xFE";
        for (char16_t unit : wide) {
            const char high = static_cast<char>(unit >> 8);
            const char low = static_cast<char>(unit & 0xFF);
            // For ASCII characters the high byte is zero, so the pair is built from a list of
            // characters; a C string would end at that zero. The letter m becomes 00 6D or 6D 00.
            text += big ? std::string{high, low} : std::string{low, high};
        }
        std::vector<ReferenceSegment> segments;
        std::string error;
        ASSERT_TRUE(ReadReference(text, ReferenceFormat::kTextGrid, {"", "a"}, segments, error)) << error;
        ASSERT_EQ(segments.size(), 1u);
        // Labels come out as UTF-8 whatever the input encoding, so the single unit U+00FC becomes
        // the two bytes C3 BC.
        EXPECT_EQ(segments[0].label, "m\xC3\xBCsic");
    }
}

// A text that must be refused and the complete message expected for it, compared word for word.
struct ErrorCase {
    const char* name;
    ReferenceFormat format;
    const char* text;
    ReferenceChoice choice;
    const char* error;
};

TEST(ReadReference, RefusesWhatItCannotReadAndSaysWhere) {
    const ErrorCase cases[] = {
        {"negative duration", ReferenceFormat::kRttm, "SPEAKER f 1 0 1 <NA> <NA> a <NA>\nSPEAKER f 1 2 -1 <NA> <NA> a <NA>\n",
         {}, "line 2: the duration is negative"},
        {"duration not a number", ReferenceFormat::kRttm, "SPEAKER f 1 0 <NA> <NA> <NA> a <NA>\n", {},
         "line 1: the duration \"<NA>\" is not a number of seconds"},
        {"short rttm line", ReferenceFormat::kRttm, "SPEAKER f 1 0\n", {},
         "line 1: an RTTM line has at least five fields: type, file, channel, start, duration"},
        {"non-speech without subtype", ReferenceFormat::kRttm, "NON-SPEECH f 1 0 1 <NA> <NA> <NA> <NA>\n", {},
         "line 1: a NON-SPEECH line needs its subtype (field 7)"},
        {"another file's rttm", ReferenceFormat::kRttm,
         "SPEAKER a 1 0 1 <NA> <NA> x <NA>\nSPEAKER b 1 0 1 <NA> <NA> x <NA>\n", {"c", ""},
         "has lines for the files a, b but none for \"c\""},
        {"one file's rttm shared by several inputs", ReferenceFormat::kRttm, "SPEAKER a 1 0 1 <NA> <NA> x <NA>\n",
         {"c", "", false}, "has lines for the file a but none for \"c\""},
        {"end before start", ReferenceFormat::kCsv, "2,1,speech\n", {}, "line 1: the end lies before the start"},
        {"csv line too short", ReferenceFormat::kCsv, "start,end,label\n1,2\n", {}, "line 2: a label line is start,end,label"},
        {"quote not closed", ReferenceFormat::kCsv, "1,2,\"speech\n", {}, "line 1: a quoted field is not closed"},
        {"label line without tabs", ReferenceFormat::kAudacity, "1 2 speech\n", {},
         "line 1: a label line is start<TAB>end<TAB>label"},
        {"no such tier", ReferenceFormat::kTextGrid, kShortTextGrid, {"", "words"},
         "has no tier \"words\" (its tiers: \"a\", \"b\")"},
        {"a point tier", ReferenceFormat::kTextGrid, kLongTextGrid, {"", "events"},
         "its tier \"events\" holds points, not intervals"},
        {"not a textgrid", ReferenceFormat::kTextGrid, "0\t1\tspeech\n", {}, "is not a TextGrid in Praat's text form"},
        {"textgrid cut short", ReferenceFormat::kTextGrid, "File type = \"ooTextFile\"\nObject class = \"TextGrid\"\n0\n2\n<exists>\n1\n\"IntervalTier\"\n\"a\"\n0\n2\n2\n0\n1\n", {},
         "is not a TextGrid in Praat's text form"},
    };
    for (const ErrorCase& c : cases) {
        std::vector<ReferenceSegment> segments;
        std::string error;
        EXPECT_FALSE(ReadReference(c.text, c.format, c.choice, segments, error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_TRUE(segments.empty()) << c.name;
    }
}

// The line for file a is passed over, and both lines for b are kept in their order. Unlike RTTM, a
// UEM line holds an end and not a duration, so 1.5 and 2.25 become 15000000 and 22500000 ticks.
TEST(ReadUem, TakesTheStretchesOfTheInputsFile) {
    std::vector<TimeSpan> spans;
    std::string error;
    ASSERT_TRUE(ReadUem("a 1 0 10\nb 1 1.5 2.25\nb 1 4 5\n", "b", true, spans, error)) << error;
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0].start, 15000000);
    EXPECT_EQ(spans[0].end, 22500000);
    EXPECT_EQ(spans[1].start, 40000000);
    EXPECT_FALSE(ReadUem("b 1 4\n", "b", true, spans, error));
    EXPECT_EQ(error, "line 1: a UEM line has four fields: file, channel, start, end");
}

// When known is false, the format member is only a filler, and the file id is still checked.
struct PathCase {
    const char* path;
    bool known;
    ReferenceFormat format;
    const char* fileId;
};

TEST(ReferencePaths, FormatFromTheExtensionAndFileIdFromTheName) {
    // Only the last dot of the file name starts the extension, so "x.wav.labels" gives "x.wav" and
    // the dot in the folder "a.b" does not count. Case is ignored, and both slash and backslash
    // end a folder. A name whose only dot comes first has no extension and is kept whole.
    const PathCase cases[] = {
        {"refs/talk.rttm", true, ReferenceFormat::kRttm, "talk"},
        {"talk.textgrid", true, ReferenceFormat::kTextGrid, "talk"},
        {"a.b/talk.TextGrid", true, ReferenceFormat::kTextGrid, "talk"},
        {"talk.txt", true, ReferenceFormat::kAudacity, "talk"},
        {"x.wav.labels", true, ReferenceFormat::kAudacity, "x.wav"},
        {"C:\\refs\\talk.CSV", true, ReferenceFormat::kCsv, "talk"},
        {"talk.wav", false, ReferenceFormat::kCsv, "talk"},
        {".hidden", false, ReferenceFormat::kCsv, ".hidden"},
    };
    for (const PathCase& c : cases) {
        ReferenceFormat format = ReferenceFormat::kCsv;
        EXPECT_EQ(ReferenceFormatOfPath(c.path, format), c.known) << c.path;
        // The format is compared only for known extensions, so the test does not fix what an
        // unknown one leaves in it.
        if (c.known) {
            EXPECT_EQ(format, c.format) << c.path;
        }
        EXPECT_EQ(FileIdOfPath(c.path), c.fileId) << c.path;
    }
}

}  // namespace
