// The pieces of the outputs that a fault would hide in: the pairing of sink
// calls with their stored seconds, the spelling of names and numbers, class
// names, and the refusals to write over inputs, audio and other outputs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "outputs/class_names.h"
#include "outputs/feature_table.h"
#include "outputs/output_file.h"
#include "outputs/output_guard.h"
#include "outputs/report_form.h"
#include "host/report_collector.h"
#include "outputs/report_rows.h"
#include "outputs/run_writer.h"
#include "outputs/text_forms.h"
#include "results/report_segments.h"
#include "results/result_file_reader.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Builds small in-memory results and checks the report rows, texts, files and refusals that come
// out of them. MakeSegment and Record shape the segments, CollectReport turns them into rows, and
// ExpectPairedWithTheReport holds those rows against a direct ReportSegments run. The string tests
// compare what the formatters return with fixed text. The guard tests run in GuardFolder, which
// puts a RIFF file and an old result on disk first, because the refusals depend on what already
// exists there. MakeSegment takes the stop second from the record count, so four records from
// second 10 stop at 14.
Segment MakeSegment(int64_t start, std::vector<SecondResult> records) {
    Segment segment(start, start + static_cast<int64_t>(records.size()));
    segment.results = std::move(records);
    return segment;
}

// The run length is derived and may be negative: a run from 2 to 1 gets -1, which the odd-shape
// cases rely on.
SecondResult Record(int32_t runStart, int32_t runEnd, int32_t classId, double confidence) {
    SecondResult r;
    r.runStart = runStart;
    r.runEnd = runEnd;
    r.runLength = runEnd - runStart;
    r.classId = classId;
    r.confidence = confidence;
    return r;
}

// Runs the same segments down two paths, ReportSegments into a collector and CollectReport into
// rows, and expects equal times and values in equal order. Each path has its own copy, so a change
// one makes to its segments cannot reach the other. ReportedValue on the stored record must also
// give back the row's value, which fails if a row is paired with a neighbour's record.
void ExpectPairedWithTheReport(std::vector<Segment> store) {
    std::vector<Segment> copy = store;
    ReportCollector reference;
    ReportSegments(copy, &reference, 0);
    const std::vector<ReportRow> report = CollectReport(store);
    // The loop indexes both lists by one counter, so a size mismatch has to end the check here.
    ASSERT_EQ(report.size(), reference.seconds.size());
    for (size_t i = 0; i < report.size(); ++i) {
        EXPECT_EQ(report[i].time, reference.seconds[i].time) << i;
        EXPECT_EQ(report[i].value, reference.seconds[i].value) << i;
        EXPECT_EQ(ReportedValue(report[i].record), report[i].value) << i;
    }
}

TEST(ReportCollection, EveryConformanceResultFilePairsCallForCall) {
    for (const char* name : {"crlf-doubled-comma", "empty-line-ends-records", "example", "gap-and-overlap",
                             "merge-chain", "not-a-number", "short-file", "stop-before-start", "zero-count"}) {
        SCOPED_TRACE(name);
        std::vector<Segment> store;
        // The file's segments land in a store that is new for each name, so nothing carries over
        // from the file before.
        LoadResultFile((std::string(HARKWAVE_CONFORMANCE_DIR) + "/result-files/" + name + ".txt").c_str(), store);
        ExpectPairedWithTheReport(store);
    }
}

TEST(ReportCollection, KeepsTheEnginesConfidenceThatTheValueCaps) {
    // Runs of odd shape too: one ending before it starts, one reaching past the list.
    std::vector<Segment> store = {
        MakeSegment(10, {Record(0, 2, 2, 1.0), Record(0, 2, 2, 0.995), Record(2, 1, 1, 0.5), Record(3, 4, 3, 0.75)}),
        MakeSegment(20, {Record(0, 5, 1, 0.9), Record(0, 5, 1, 0.8)}),
    };
    ExpectPairedWithTheReport(store);
    const std::vector<ReportRow> report = CollectReport(store);
    // Stops before rows 0 and 1 are read from a report that is too short.
    ASSERT_GE(report.size(), 2u);
    // Class 2 values start at 100, so a confidence of 1.0 would reach 200, where class 3 starts;
    // the value stays at 199. A confidence of 0.995 also gives 199, so the exact figure can be had
    // from the row's record but not from its value.
    EXPECT_EQ(report[0].value, 199);
    EXPECT_EQ(report[0].record.confidence, 1.0);
    EXPECT_EQ(report[1].value, 199);
    EXPECT_EQ(report[1].record.confidence, 0.995);

    // The fixed seed makes a failing trial come back on the next run of the same build.
    std::mt19937 random(7);
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<Segment> shaped;
        for (int s = 0; s < 3; ++s) {
            std::vector<SecondResult> records;
            const int n = static_cast<int>(random() % 6);
            // Starts range from -1 to 3 and ends from -1 to 5, so runs can be empty, reversed,
            // negative or longer than the list of at most five records. The draws are arguments of
            // one call, whose evaluation order C++ leaves open, so another compiler may build
            // other shapes from the same seed.
            for (int k = 0; k < n; ++k)
                records.push_back(Record(static_cast<int32_t>(random() % 5) - 1, static_cast<int32_t>(random() % 7) - 1,
                                         static_cast<int32_t>(random() % 3) + 1,
                                         static_cast<double>(random() % 101) / 100.0));
            // Starts are s * 10 plus 0 to 7, so segments can overlap or leave gaps: five records
            // from second 7 stop at 12, while the next segment may start at 10.
            shaped.push_back(MakeSegment(s * 10 + static_cast<int>(random() % 8), records));
        }
        ExpectPairedWithTheReport(shaped);
    }
}

TEST(TextForms, JsonStringsAreValidUtf8Always) {
    struct Case {
        std::string text;
        std::string json;
    };
    const Case cases[] = {
        {"talk.wav", "\"talk.wav\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"line\nbreak\ttab\x01\x7f", "\"line\\nbreak\\ttab\\u0001\\u007f\""},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5\""},
        {"latin1 caf\xe9.wav", "\"latin1 caf\\ufffd.wav\""},
        {"overlong \xc0\xaf", "\"overlong \\ufffd\\ufffd\""},
        {"surrogate \xed\xa0\x80", "\"surrogate \\ufffd\\ufffd\\ufffd\""},
        {"beyond \xf4\x90\x80\x80", "\"beyond \\ufffd\\ufffd\\ufffd\\ufffd\""},
        {"cut \xe2\x82", "\"cut \\ufffd\\ufffd\""},
        {std::string("nul\0byte", 8), "\"nul\\u0000byte\""},
    };
#ifdef _WIN32
    // Narrow names are in the code page there, and come out as UTF-8.
    if (GetACP() != 1252) GTEST_SKIP() << "code page " << GetACP();
    // In code page 1252 the byte E9 is é, which is C3 A9 in UTF-8, so here it is converted rather
    // than replaced.
    EXPECT_EQ(JsonString("caf\xe9.wav"), "\"caf\xc3\xa9.wav\"");
    EXPECT_EQ(ValidUtf8("caf\xe9"), "caf\xc3\xa9");
#else
    for (const Case& c : cases) EXPECT_EQ(JsonString(c.text), c.json) << c.text;
    // ValidUtf8 returns the replacement character as its raw bytes EF BF BD, where JsonString
    // spells it as an escape.
    EXPECT_EQ(ValidUtf8("caf\xe9"), "caf\xef\xbf\xbd");
#endif
}

TEST(TextForms, CsvFieldsAndExactSeconds) {
    EXPECT_EQ(CsvField("talk.wav"), "talk.wav");
    // A comma, a quote, a line break or a leading space each cause quoting, and inner quotes are
    // doubled.
    EXPECT_EQ(CsvField("a,b.wav"), "\"a,b.wav\"");
    EXPECT_EQ(CsvField("say \"hi\".wav"), "\"say \"\"hi\"\".wav\"");
    EXPECT_EQ(CsvField("two\nlines"), "\"two\nlines\"");
    EXPECT_EQ(CsvField(" lead"), "\" lead\"");
    struct Case {
        int64_t units;
        const char* text;
    };
    // There are 10,000,000 units in a second, so 12345678 is 1.2345678. At least three decimals
    // are written, and further ones as far as they are needed. INT64_MIN is here because its
    // magnitude does not fit in int64_t, so simply negating it would overflow.
    const Case cases[] = {{0, "0.000"},          {10000000, "1.000"},        {5000000, "0.500"},
                          {12345678, "1.2345678"}, {-30000000, "-3.000"},     {1, "0.0000001"},
                          {INT64_MAX, "922337203685.4775807"}, {INT64_MIN, "-922337203685.4775808"}};
    for (const Case& c : cases) EXPECT_EQ(DecimalSeconds(c.units), c.text) << c.units;
    // The shortest text that reads back as the same double: this neighbour of 0.8 needs 16 digits,
    // while 0.92 needs two.
    EXPECT_EQ(ShortestDouble(0.7999999999999999), "0.7999999999999999");
    EXPECT_EQ(ShortestDouble(0.92), "0.92");
    // JSON has no spelling for NaN, so it becomes null.
    EXPECT_EQ(JsonNumber(std::numeric_limits<double>::quiet_NaN()), "null");
}

TEST(TextForms, ShortNamesAreFileNamesUnlessTwoAreEqual) {
    struct Case {
        std::vector<std::string> paths;
        std::vector<std::string> names;
    };
    // Equal names grow by parent folders until they differ: day/x.wav is still shared by the two
    // years, so both go up to 2024 and 2025. A name that was already unique stays short beside
    // them, as y.wav does. Backslashes separate folders too and come out as slashes.
    const Case cases[] = {
        {{"/home/me/talks/a.wav", "/home/me/b.wav"}, {"a.wav", "b.wav"}},
        {{"/data/set1/x.wav", "/data/set2/x.wav", "/data/y.wav"}, {"set1/x.wav", "set2/x.wav", "y.wav"}},
        {{"rec/2024/day/x.wav", "rec/2025/day/x.wav"}, {"2024/day/x.wav", "2025/day/x.wav"}},
        {{"a/x.wav", "x.wav"}, {"a/x.wav", "x.wav"}},
        {{"C:\\rec\\one\\x.wav", "C:\\rec\\two\\x.wav"}, {"one/x.wav", "two/x.wav"}},
        {{"(standard input)", "talk.wav"}, {"(standard input)", "talk.wav"}},
        {{"x.wav"}, {"x.wav"}},
    };
    for (const Case& c : cases) EXPECT_EQ(ShortNames(c.paths), c.names) << c.paths[0];
}

TEST(RunWriter, APageSaysWhichInputsBrowsersCannotPlayInPeoplesWords) {
    struct Case {
        const char* container;
        const char* kind;
        const char* note;
    };
    // A container with a kind is described by that kind in the plural; with an empty kind the note
    // falls back to the container's own name.
    const Case cases[] = {
        {"MOD", "tracker module", "Browsers cannot play tracker modules"},
        {"W64", "", "Browsers cannot play W64 files"},
        {"RF64", "", "Browsers cannot play RF64 files"},
    };
    RunWriter writer(RunOutputOptions{});
    for (const Case& c : cases) {
        InputResult input;
        input.name = input.path = "x";
        input.fromAudio = true;
        input.source.container = c.container;
        input.source.kind = c.kind;
        std::string page;
        std::string error;
        // The page is formatted into a string, so its note can be searched for without reading a
        // file back.
        ASSERT_TRUE(writer.FormatKind(OutputKind::kHtml, input, page, error, "x.html")) << error;
        EXPECT_NE(page.find(c.note), std::string::npos) << c.container;
    }
}

TEST(ClassNames, ParsesThreeDistinctNames) {
    ClassNames names;
    std::string error;
    // Before a list is parsed, Name gives the bare number and Label puts "class " in front of it.
    // Ids outside 1 to 3 keep this form after parsing as well.
    EXPECT_EQ(names.Name(1), "1");
    EXPECT_EQ(names.Label(2), "class 2");
    ASSERT_TRUE(ClassNames::Parse("speech,music,quiet room", names, error)) << error;
    EXPECT_EQ(names.Name(1), "speech");
    EXPECT_EQ(names.Name(3), "quiet room");
    EXPECT_EQ(names.Label(2), "music");
    EXPECT_EQ(names.Name(7), "7");  // a result file may hold any class
    EXPECT_EQ(names.Label(-1), "class -1");
    // Refused are too few or too many names, an empty name in any of the three places, a repeated
    // name, and a tab inside a name.
    for (const char* bad : {"", "a,b", "a,b,c,d", "a,,c", ",b,c", "a,b,", "a,a,c", "a,b\tx,c"}) {
        // A new object per list, so the last check sees the default names unless the refused parse
        // altered them.
        ClassNames kept;
        EXPECT_FALSE(ClassNames::Parse(bad, kept, error)) << bad;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(kept.Name(1), "1") << "a refused list changes nothing";
    }
}

TEST(FeatureTable, OneHeaderAndAFileColumnForSeveralInputs) {
    // The seven values stand in the order of the header's feature columns, from meanZeroCrossings
    // to aperiodicRatio.
    SecondFeatures f{{1.5, 2, 0.1, 1, 100, 0, 0.25}};
    SecondResult r;
    r.classId = 2;
    r.confidence = 0.7;
    std::string one;
    // The first flag chooses JSON over CSV, the second adds the file column.
    FeatureTable single(false, false);
    single.BeginInput("a.wav", one);
    single.Row(0, f, r, one);
    single.EndInput(one);
    single.End(one);
    // Doubles are written with up to 17 significant digits, enough to read back the same value, so
    // 0.1 appears as 0.10000000000000001.
    EXPECT_EQ(one,
              "second,meanZeroCrossings,meanThresholdCrossings,meanPeriodicity,agreementRatio,meanMagnitude,"
              "quietRatio,aperiodicRatio,classId,confidence\n"
              "0,1.5,2,0.10000000000000001,1,100,0,0.25,2,0.69999999999999996\n");
    std::string several;
    FeatureTable table(false, true);
    // The second name holds a comma, so its file field has to be quoted or the row would gain a
    // column.
    for (const char* name : {"a.wav", "b,c.wav"}) {
        table.BeginInput(name, several);
        table.Row(3, f, r, several);
        table.EndInput(several);
    }
    EXPECT_EQ(several.find("file,second,meanZeroCrossings"), 0u);
    // The search starts at 1 to pass over the header at position 0; a hit after that would be a
    // second header.
    EXPECT_EQ(several.find("file,second", 1), std::string::npos) << "one header for the run";
    EXPECT_NE(several.find("\na.wav,3,1.5,"), std::string::npos);
    EXPECT_NE(several.find("\n\"b,c.wav\",3,1.5,"), std::string::npos);
    std::string json;
    FeatureTable document(true, false);
    // End without a BeginInput must still produce a complete document, so the opening cannot be
    // left to the first input.
    document.End(json);
    EXPECT_EQ(json, "{\"files\":[]}\n");
}

// Every form gives the same text whether it leaves in inChunks chunks or whole.
TEST(ReportForms, ChunkedTextEqualsTheWholeText) {
    std::vector<Segment> store = {MakeSegment(3, {Record(0, 2, 1, 0.5), Record(0, 2, 1, 1.0), Record(2, 3, 3, 0.75)})};
    // Adds 200 one-second runs, with classes cycling through 1 to 3, to make the text long enough
    // to leave in many pieces.
    for (int k = 0; k < 200; ++k) store[0].results.push_back(Record(3 + k, 4 + k, 1 + k % 3, 0.01 * (k % 100)));
    // MakeSegment set the stop for three records; with 203 of them it has to move to 3 + 203 =
    // 206.
    store[0].stopSecond = store[0].startSecond + static_cast<int64_t>(store[0].results.size());
    InputResult input;
    // Quotes and a comma in the name bring the escaping of the CSV and JSON forms into the
    // comparison.
    input.name = "a \"b\", c.wav";
    input.report = CollectReport(store);
    FormOptions options;
    std::string error;
    ASSERT_TRUE(ClassNames::Parse("x,y,z", options.names, error));
    options.severalInputs = true;
    for (ReportForm form : {ReportForm::kSummary, ReportForm::kCsv, ReportForm::kSeconds, ReportForm::kRuns,
                            ReportForm::kRttm, ReportForm::kTextGrid, ReportForm::kJson, ReportForm::kJsonl}) {
        ChunkedText whole;
        std::string chunked;
        size_t chunks = 0;
        // The lambda holds references to chunked and chunks, so both must be declared before this
        // object and outlive it.
        ChunkedText inChunks([&](const std::string& piece) {
            chunked += piece;
            ++chunks;
        }, 7);
        // Both outputs get the same calls from a writer of their own, so state left in one writer
        // cannot affect the other.
        for (ChunkedText* out : {&whole, &inChunks}) {
            std::unique_ptr<FormWriter> writer = MakeFormWriter(form, options);
            writer->Begin(*out);
            writer->Add(input, *out);
            writer->Add(input, *out);
            writer->End(*out);
            // Hands over what is still held back; without it the joined pieces could lack the end
            // of the text.
            out->Flush();
        }
        // Two empty texts would be equal as well, so the comparison counts for something only with
        // this check and the one on the number of pieces.
        EXPECT_FALSE(whole.Text().empty()) << static_cast<int>(form);
        EXPECT_EQ(chunked, whole.Text()) << static_cast<int>(form);
        EXPECT_GT(chunks, 10u) << static_cast<int>(form);
    }
}

TEST(OutputGuard, KnowsAudioByItsFirstBytes) {
    struct Case {
        std::string bytes;
        bool audio;
    };
    // A plain literal turns into a string that ends at its first zero byte, so the FORM case is
    // those four letters alone; the cases built with a length keep their zeros. Some literals are
    // split because a letter such as A or f would be read as part of the hex escape before it.
    // UTF-16 text starts FF FE, whose top eleven bits are set as in an MPEG frame, so that pattern
    // alone must not count as audio.
    const Case cases[] = {
        {"RIFF\x24\x00\x00\x00WAVEfmt ", true},
        {"RF64\xff\xff\xff\xffWAVEds64", true},
        {"FORM\x00\x00\x00\x10" "AIFF", true},
        {"fLaC\x00\x00\x00\x22", true},
        {"OggS\x00\x02", true},
        {"ID3\x04\x00\x00", true},
        {std::string("\xff\xfb\x90\x64", 4), true},   // MPEG-1 layer III frame
        {std::string("\xff\xf1\x50\x80", 4), true},   // ADTS
        {std::string("\x00\x00\x00\x20" "ftypM4A ", 12), true},
        {"\x1a\x45\xdf\xa3\x01", true},
        {"1\n10\n12\n0,2,2,1,0.99\n", false},
        {"<svg xmlns", false},
        {"time,value\n", false},
        {std::string("\xff\xfe<\x00s\x00", 6), false},  // UTF-16 text
        {"", false},
        {"RIF", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StartsLikeAudio(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()), c.audio)
            << c.bytes;
}

// Gives each test its own folder with talk.wav and old.result in it. Tests add to made the names
// of files that the code under test creates, because TearDown removes just the listed names and
// rmdir fails on a folder that is not empty.
class GuardFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // Two random numbers in the name keep test processes running at the same time out of each
        // other's folders.
        std::random_device random;
        dir = ::testing::TempDir() + "harkwave-guard-" + std::to_string(random()) + std::to_string(random());
#ifdef _WIN32
        ASSERT_EQ(std::system(("mkdir \"" + dir + "\"").c_str()), 0);
#else
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
#endif
        Put("talk.wav", "RIFF\x24\x00\x00\x00WAVEfmt ");
        Put("old.result", "1\n0\n1\n0,1,1,1,0.5\n");
    }
    void TearDown() override {
        // Files go before the folder. For a symbolic link, remove deletes the link and not what it
        // points to.
        for (const std::string& name : made) std::remove((dir + "/" + name).c_str());
#ifndef _WIN32
        rmdir(dir.c_str());
#endif
    }
    // Binary mode keeps the bytes as given, with no newline translation on Windows. A failed open
    // ends Put alone, and the name is then not listed for removal.
    void Put(const std::string& name, const std::string& bytes) {
        std::FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        made.push_back(name);
    }
    std::string At(const std::string& name) const { return dir + "/" + name; }

    std::string dir;
    std::vector<std::string> made;
};

TEST_F(GuardFolder, RefusesInputsAudioAndSharedPaths) {
    struct Case {
        std::vector<std::string> inputs;
        std::vector<PlannedOutput> outputs;
        const char* refusal;  // null: accepted
    };
    // Paths are compared by place, so /./ and // do not hide a match, even for same.out, which
    // does not exist yet. As an input "-" is standard input, so talk.wav in that case is refused
    // for its content and not as an input. One output may go to standard output, but not two.
    const std::vector<Case> cases = {
        {{At("talk.wav")}, {{At("talk.result"), "--save"}, {At("talk.svg"), "--plot"}}, nullptr},
        {{At("talk.wav")}, {{At("old.result"), "--save"}}, nullptr},  // replacing an old result is the point
        {{At("old.result")}, {{dir + "/./old.result", "--labels"}}, "over an input of this run"},
        {{"-"}, {{At("talk.wav"), "--plot"}}, "over an existing audio file"},
        {{At("x.wav")}, {{At("same.out"), "--save"}, {dir + "//same.out", "--labels"}}, "--save is written to the same file"},
        {{At("x.wav")}, {{At("old.result"), "--save"}, {At("old.result"), "--labels"}}, "the same file"},
        {{At("x.wav")}, {{"-", "the report"}, {"-", "--save"}}, "standard output too"},
        {{At("x.wav")}, {{"-", "--labels"}, {At("a.svg"), "--plot"}}, nullptr},
    };
    for (const Case& c : cases) {
        std::string error;
        const bool ok = CheckPlannedOutputs(c.inputs, c.outputs, error);
        if (c.refusal == nullptr) {
            EXPECT_TRUE(ok) << error;
        } else {
            EXPECT_FALSE(ok) << c.outputs.back().path;
            // The refusal text is a fragment of the message, so the wording around it may change.
            EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
        }
    }
}

// Every host writes through this one path: a recording is never replaced.
TEST_F(GuardFolder, TheWritePathOfEveryHostNeverReplacesAudio) {
    std::string error;
    EXPECT_FALSE(WriteOutputFile(At("talk.wav"), "1\n0\n1\n0,1,1,1,0.5\n", error));
    EXPECT_EQ(error, kRefusedAudioReason);
    std::vector<Segment> store(1, Segment(0, 1));
    store[0].results.push_back(SecondResult{1, 0, 1, 1, 0.5});
    // Cleared so that the next comparison cannot pass on the message left by the first refusal.
    error.clear();
    EXPECT_EQ(SaveResultFile(At("talk.wav"), store, error), ResultFileSave::kNotWritten);
    EXPECT_EQ(error, kRefusedAudioReason);
    // Refusing is not enough: opening the recording for writing would already have emptied it, so
    // its first bytes are read back.
    std::FILE* f = std::fopen(At("talk.wav").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Four bytes are read into five zeroed ones, which leaves the terminator that the string
    // comparison needs.
    char head[5] = {};
    EXPECT_EQ(std::fread(head, 1, 4, f), 4u);
    std::fclose(f);
    EXPECT_STREQ(head, "RIFF");
    // A result file is replaced, a new file made, an unstorable store refused.
    EXPECT_EQ(SaveResultFile(At("old.result"), store, error), ResultFileSave::kSaved) << error;
    EXPECT_EQ(SaveResultFile(At("new.result"), store, error), ResultFileSave::kSaved) << error;
    made.push_back("new.result");
    // Second 8589934592 does not fit in 32 bits. The result must be kNotStorable, distinct from
    // the kNotWritten of a refused path.
    std::vector<Segment> distant(1, Segment(int64_t{1} << 33, (int64_t{1} << 33) + 1));
    distant[0].results.push_back(SecondResult{1, 0, 1, 1, 0.5});
    EXPECT_EQ(SaveResultFile(At("far.result"), distant, error), ResultFileSave::kNotStorable);
}

#ifndef _WIN32
TEST_F(GuardFolder, ComparesFilesNotSpellings) {
    ASSERT_EQ(symlink((dir + "/old.result").c_str(), (dir + "/link.result").c_str()), 0);
    made.push_back("link.result");
    std::string error;
    // The output's name differs from the input's, so the match has to come from following the
    // link.
    EXPECT_FALSE(CheckPlannedOutputs({At("old.result")}, {{At("link.result"), "--save"}}, error));
    EXPECT_NE(error.find("input of this run"), std::string::npos) << error;
    // Not yet existing: the folder is resolved, so a link to the folder is the same place.
    ASSERT_EQ(symlink(dir.c_str(), (dir + "/self").c_str()), 0);
    made.push_back("self");
    // With no inputs, the refusal can come only from the two outputs naming one place, since
    // dir/self/new.txt is dir/new.txt.
    EXPECT_FALSE(CheckPlannedOutputs({}, {{At("new.txt"), "--save"}, {At("self/new.txt"), "--plot"}}, error));
    // Same folder but different file names: comparing the folders alone would refuse this wrongly.
    EXPECT_TRUE(CheckPlannedOutputs({}, {{At("new.txt"), "--save"}, {At("self/other.txt"), "--plot"}}, error))
        << error;
}
#endif

}  // namespace
