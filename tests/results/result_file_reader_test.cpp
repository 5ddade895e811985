#include "results/result_file_reader.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/results/temp_file.h"
#include "tests/results/test_records.h"

using namespace std::string_literals;

namespace {

// The store starts with a segment that is in none of the texts, so a reader that appended instead
// of replacing would fail the comparison.
std::vector<Segment> Parse(const std::string& text) {
    std::vector<Segment> store = {MakeSegment(1, 2, {Record(0, 1, 1, 1, 0.5)})};  // replaced
    ParseResultFile(text, store);
    return store;
}

// The same text through a real file: block boundaries must not show.
std::vector<Segment> Load(const std::string& text) {
    TempFile file("reader.txt");
    file.Write(text);
    std::vector<Segment> store = {MakeSegment(1, 2)};
    LoadResultFile(file.path(), store);
    return store;
}

// The span 12 - 10 = 2 announces the two record lines.
const std::string kExample = "1\n10\n12\n0,2,2,1,0.99\n0,2,2,1,0.99\n";

}  // namespace

TEST(ResultFileReader, ReadsTheExampleFile) {
    const std::vector<Segment> expected = {
        MakeSegment(10, 12, {Record(0, 2, 2, 1, 0.99), Record(0, 2, 2, 1, 0.99)})};
    EXPECT_EQ(Parse(kExample), expected);
    EXPECT_EQ(Load(kExample), expected);
}

TEST(ResultFileReader, ReadsTheSameStoreFromVariantsOfALine) {
    const std::vector<Segment> expected = {
        MakeSegment(10, 12, {Record(0, 2, 2, 1, 0.99), Record(0, 2, 2, 1, 0.99)})};
    // Each text spells the same numbers differently. Runs of commas count as one separator, and a
    // number ends at the first character that cannot continue it, so 12.7 is still stop second 12.
    // The s suffix keeps the embedded NUL bytes, which would otherwise cut the literal short.
    const std::string variants[] = {
        "1\r\n10\r\n12\r\n0,2,2,1,0.99\r\n0,2,2,1,0.99\r\n",  // CRLF
        "1\n10\n12\n0,2,2,1,0.99\n0,2,2,1,0.99",              // no LF at the end
        "1\n10\n12\n0,,2,2,1,0.99\n,,0,2,2,,,1,0.99,,\n",     // doubled, leading, trailing commas
        "1\n10\n12\n0,2,2,1,0.99,7,x,\n0,2,2,1,0.99e0\n",     // extra fields, exponent
        " +1 segment\n10 s\n 12\n 0, 2,\t2, 1,0.990\n0,2,2,1,0.99\r\r\n",  // blanks, trailing text
        "1\n10\n12\n0\0,2\0,2,1,0.99\n0,2,2,1,0.99"s,         // NUL ends a number, not the line
        "1\n10,3\n12.7\n0,2,2,1,0.99\n0,2,2,1,0.99\n\n\n",   // lines after the last block are unread
    };
    for (const std::string& text : variants) {
        EXPECT_EQ(Parse(text), expected) << text;
        EXPECT_EQ(Load(text), expected) << text;
    }
}

TEST(ResultFileReader, FillsMissingFieldsWithZeros) {
    // Six record lines, none of them empty: a line of blanks or commas is still a record, of
    // zeros. One CR before the LF belongs to the line end, so the line with two CRs keeps one and
    // does not end the segment. In " ,5,6,7,0.5" the leading blank is a field of its own and reads
    // as 0.
    const std::string text = "1\n0\n6\n1,2\n,,,,\n \n ,5,6,7,0.5\n\r\r\n4,4,4,4\n";
    const std::vector<Segment> expected = {MakeSegment(
        0, 6,
        {Record(1, 2, 0, 0, 0.0), Record(0, 0, 0, 0, 0.0), Record(0, 0, 0, 0, 0.0), Record(0, 5, 6, 7, 0.5),
         Record(0, 0, 0, 0, 0.0), Record(4, 4, 4, 4, 0.0)})};
    EXPECT_EQ(Parse(text), expected);
    EXPECT_EQ(Load(text), expected);
}

TEST(ResultFileReader, ACountThatIsNotPositiveGivesAnEmptyStore) {
    // A count without digits reads as 0, so text, an empty line and an empty file end the same way
    // as a written 0 or -3.
    for (const std::string text : {"0\n1\n2\n0,1,1,1,0.5\n", "-3\n1\n2\n0,1,1,1,0.5\n", "abc\n1\n2\n", "", "\n1\n2\n",
                                   " \r\n1\n2\n"}) {
        EXPECT_TRUE(Parse(text).empty()) << text;
        EXPECT_TRUE(Load(text).empty()) << text;
    }
}

TEST(ResultFileReader, AFileThatCannotBeOpenedEmptiesTheStore) {
    std::vector<Segment> store = {MakeSegment(1, 2)};
    LoadResultFile((::testing::TempDir() + "harkwave-no-such-dir/none.txt").c_str(), store);
    EXPECT_TRUE(store.empty());
    // Refilled so that the null path has to empty the store by itself.
    store = {MakeSegment(1, 2)};
    LoadResultFile(nullptr, store);
    EXPECT_TRUE(store.empty());
}

TEST(ResultFileReader, ASegmentWithoutPositiveSpanHasNoRecordLines) {
    // The spans are 8 to 3 and 5 to 5, so the line after each stop is the next start. Taking even
    // one record line there would shift all that follows.
    const std::string text = "3\n8\n3\n5\n5\n30\n31\n0,1,1,3,0.99\n";
    const std::vector<Segment> expected = {MakeSegment(8, 3), MakeSegment(5, 5),
                                           MakeSegment(30, 31, {Record(0, 1, 1, 3, 0.99)})};
    EXPECT_EQ(Parse(text), expected);
}

TEST(ResultFileReader, AnEmptyLineEndsTheRecordsOfItsSegment) {
    // The first segment announces five records and has two. The empty line is used up as the end
    // mark, so 20 is read as the next start.
    const std::string text = "2\n0\n5\n0,2,2,1,0.75\n0,2,2,1,0.75\n\n20\n22\n0,2,2,2,0.9\n0,2,2,2,0.9\n";
    const std::vector<Segment> expected = {
        MakeSegment(0, 5, {Record(0, 2, 2, 1, 0.75), Record(0, 2, 2, 1, 0.75)}),
        MakeSegment(20, 22, {Record(0, 2, 2, 2, 0.9), Record(0, 2, 2, 2, 0.9)})};
    EXPECT_EQ(Parse(text), expected);
    // A CR alone before the LF makes the line empty too.
    EXPECT_EQ(Parse("2\r\n0\r\n5\r\n0,2,2,1,0.75\r\n0,2,2,1,0.75\r\n\r\n20\r\n22\r\n0,2,2,2,0.9\r\n0,2,2,2,0.9\r\n"),
              expected);
}

TEST(ResultFileReader, AShortFileEndsInEmptySegments) {
    const std::vector<Segment> expected = {
        MakeSegment(4, 6, {Record(0, 2, 2, 3, 0.8), Record(0, 2, 2, 3, 0.8)}), MakeSegment(0, 0)};
    EXPECT_EQ(Parse("2\n4\n6\n0,2,2,3,0.8\n0,2,2,3,0.8\n"), expected);
    // Cut inside the records and inside a block.
    EXPECT_EQ(Parse("3\n4\n9\n0,2,2,3,0.8\n"),
              (std::vector<Segment>{MakeSegment(4, 9, {Record(0, 2, 2, 3, 0.8)}), MakeSegment(0, 0), MakeSegment(0, 0)}));
    // The missing stop reads as 0, which makes the span 4 to 0 negative and leaves no records to
    // read.
    EXPECT_EQ(Parse("2\n4"), (std::vector<Segment>{MakeSegment(4, 0), MakeSegment(0, 0)}));
}

TEST(ResultFileReader, KeepsFileOrderAndTakesValuesUnchecked) {
    // Equal and earlier spans stay where they stand, and neither the run fields nor the confidence
    // is checked against the range or the segment: 5,9,1 and 2.5 go in as written.
    const std::string text = "3\n20\n21\n5,9,1,7,2.5\n-4\n-3\n0,1,1,1,0.5\n20\n21\n0,1,1,2,-1\n";
    const std::vector<Segment> expected = {MakeSegment(20, 21, {Record(5, 9, 1, 7, 2.5)}),
                                           MakeSegment(-4, -3, {Record(0, 1, 1, 1, 0.5)}),
                                           MakeSegment(20, 21, {Record(0, 1, 1, 2, -1.0)})};
    EXPECT_EQ(Parse(text), expected);
}

TEST(ResultFileReader, TheRecordCountSaturates) {
    // stop - start overflows 32 bits; saturated it is still huge, so the records run to the end.
    const std::vector<Segment> store = Parse("2\n-2147483648\n2147483647\n0,1,1,1,0.5\n0,1,1,2,0.5\n");
    ASSERT_EQ(store.size(), 2u);
    EXPECT_EQ(store[0].startSecond, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(store[0].stopSecond, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(store[0].results.size(), 2u);
    EXPECT_EQ(store[1], MakeSegment(0, 0));
    // Wrapped, this difference would be negative and read no record.
    EXPECT_EQ(Parse("1\n-2000000000\n2000000000\n0,1,1,1,0.5\n")[0].results.size(), 1u);
    // Seconds beyond 32 bits saturate as they are read.
    EXPECT_EQ(Parse("1\n99999999999\n-99999999999\n"),
              (std::vector<Segment>{MakeSegment(std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min())}));
}

TEST(ResultFileReader, AnnouncedSegmentsAreCappedAtAMillion) {
    EXPECT_EQ(Parse("2147483647\n").size(), 1000000u);
    EXPECT_EQ(Load("99999999999\n1\n2\n0,1,1,1,0.5\n").size(), 1000000u);
    // Here the text really holds more segments than the cap, two lines each because a span of 0
    // has no records. The surplus lines must not add to the store.
    std::string text = "1000002\n";
    for (int i = 0; i < 1000002; ++i) text += "0\n0\n";
    text += "1\n";
    EXPECT_EQ(Parse(text).size(), 1000000u);
}

TEST(ResultFileReader, ReadsLinesLongerThanAnyBlockWhole) {
    // A record line of about 200 KB, and CR LF pairs placed across every offset of a block edge.
    const std::string longLine = "0,1,1,2," + std::string(200000, ' ') + "0.75";
    const std::vector<Segment> expected = {MakeSegment(0, 1, {Record(0, 1, 1, 2, 0.75)})};
    EXPECT_EQ(Load("1\n0\n1\n" + longLine + "\n"), expected);
    EXPECT_EQ(Load("1\r\n0\r\n1\r\n" + longLine + "\r\n"), expected);
    // The start second is written as pad zeros after the three bytes of the count line. At pad
    // 65532 its CR is byte 65535 and its LF byte 65536, so a block of 65536 bytes splits the pair.
    // A split pair taken for two line ends would add an empty line and shift the segments; the
    // empty line after 1 to 3 is the one that really ends records.
    for (size_t pad = 65520; pad < 65540; ++pad) {
        const std::string text = "3\r\n" + std::string(pad, '0') + "\r\n1\r\n0,1,1,2,0.75\r\n1\r\n3\r\n\r\n5\r\n6\r\n";
        const std::vector<Segment> viaFile = Load(text);
        EXPECT_EQ(viaFile, Parse(text)) << pad;
        EXPECT_EQ(viaFile, (std::vector<Segment>{MakeSegment(0, 1, {Record(0, 1, 1, 2, 0.75)}), MakeSegment(1, 3),
                                                 MakeSegment(5, 6)}))
            << pad;
    }
}

TEST(ResultFileReader, LoadsAMillionSegmentsFromAFile) {
    std::string text = "1000000\n";
    for (int i = 0; i < 1000000; ++i) {
        const std::string second = std::to_string(i);
        text += second + "\n" + std::to_string(i + 1) + "\n0,1,1," + std::to_string(i % 3 + 1) + ",0.5\n";
    }
    const std::vector<Segment> store = Load(text);
    ASSERT_EQ(store.size(), 1000000u);
    // The last index is 999999, and 999999 % 3 + 1 gives class 1. Neighbouring segments touch
    // here, yet loading keeps them apart.
    EXPECT_EQ(store[999999], MakeSegment(999999, 1000000, {Record(0, 1, 1, 1, 0.5)}));
}
