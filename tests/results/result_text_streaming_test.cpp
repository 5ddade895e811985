// The reader streams: pieces of any size give the same store, what a line
// holds beyond its numbers is never kept, and a reading says what was odd.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "results/result_file_reader.h"
#include "results/result_numbers.h"
#include "tests/results/test_records.h"

using namespace std::string_literals;

namespace {

// A text handed out `step` bytes at a time.
ResultTextRead InSteps(const std::string& text, size_t step) {
    // The position is shared, so copies of the callable continue the same reading instead of
    // starting over. The text is held by reference and must outlive the callable.
    auto position = std::make_shared<size_t>(0);
    return [&text, step, position](char* buffer, size_t capacity) -> int64_t {
        // Once the text is used up this is 0, and returning 0 tells the reader that the text has
        // ended.
        const size_t n = std::min({step, capacity, text.size() - *position});
        std::memcpy(buffer, text.data() + *position, n);
        *position += n;
        return static_cast<int64_t>(n);
    };
}

// Chosen so that small pieces cut through every kind of joint: CR LF pairs, empty lines, numbers,
// exponents and NUL bytes. Some texts end in a CR with no LF after it, where the reader learns
// only at the end of the text that no LF follows.
const std::string kTexts[] = {
    "1\n10\n12\n0,2,2,1,0.99\n0,2,2,1,0.99\n",
    "1\r\n10\r\n12\r\n0,2,2,1,0.99\r\n0,2,2,1,0.99\r\n",
    "2\r\n0\r\n5\r\n0,2,2,1,0.75\r\n\r\n20\r\n22\r\n0,2,2,2,0.9\r\n0,2,2,2,0.9\r",
    "1\n0\n6\n1,2\n,,,,\n \n ,5,6,7,0.5\n\r\r\n4,4,4,4\n",
    " +1 segment\n10 s\n 12\n 0, 2,\t2, 1,0.990\n0,2,2,1,0.99\r\r\n",
    "1\n10\n12\n0\0,2\0,2,1,0.99\n0,2,2,1,0.99"s,
    "3\n4\n9\n0,2,2,3,0.8\n",
    "2\n4",
    "3\n8\n3\n5\n5\n30\n31\n0,1,1,3,0.99\n",
    "1\n0\n2\n1,1,1,1,1e-400\n1,1,1,1,-12.5e+2x\n",
    "\r",
    "1\r\n0\r\n1\r\n0,1,1,2,0.75\r",
};

}  // namespace

TEST(ResultTextStreaming, PiecesOfAnySizeGiveTheWholeTextsStore) {
    for (const std::string& text : kTexts) {
        std::vector<Segment> whole;
        ParseResultFile(text, whole);
        // At step 1 each byte arrives alone, so nothing can be recognised by looking ahead within
        // a piece. The other steps move the cuts to different places in the same line.
        for (size_t step : {1, 2, 3, 5, 7}) {
            std::vector<Segment> streamed = {MakeSegment(1, 2)};
            ReadResultText(InSteps(text, step), streamed);
            EXPECT_EQ(streamed, whole) << "step " << step << ": " << text;
        }
    }
}

TEST(ResultTextStreaming, AnEndlessLineIsReadInBoundedMemory) {
#if defined(__GLIBC__)
    // 64 MiB of blanks and digits in one count line, then 64 MiB in one record
    // line, given in blocks as a file would be. The heap in use is sampled at
    // every block: what the reader kept of a line between blocks shows there.
    const size_t lineBytes = size_t{64} << 20;
    const std::string text =
        std::string(lineBytes - 2, ' ') + "1\n5\n6\n0,1,1,3," + std::string(lineBytes, '0') + "25\n";
    // Taken after the text is built, so its 128 MiB do not count. Large blocks that malloc maps
    // separately appear in hblkhd and not in uordblks, so both are needed.
    const size_t before = mallinfo2().uordblks + mallinfo2().hblkhd;
    size_t peak = 0;
    ResultTextRead blocks = InSteps(text, size_t{1} << 20);
    std::vector<Segment> store;
    ReadResultText(
        [&](char* buffer, size_t capacity) {
            const struct mallinfo2 heap = mallinfo2();
            peak = std::max(peak, heap.uordblks + heap.hblkhd);
            return blocks(buffer, capacity);
        },
        store);
    // The limit is 1 MiB against lines of 64 MiB, so keeping even a small part of a line between
    // blocks would exceed it. The values prove that the long lines were still read to their ends:
    // the 1 and the 25 come last.
    EXPECT_LT(peak - before, size_t{1} << 20);
    EXPECT_EQ(store, (std::vector<Segment>{MakeSegment(5, 6, {Record(0, 1, 1, 3, 25.0)})}));
#else
    GTEST_SKIP() << "heap statistics are glibc's";
#endif
}

TEST(ResultTextStreaming, LongDecimalsRoundAsTheirWholeText) {
    // 1 + 2^-53 lies halfway between two doubles: a nonzero digit far past
    // any kept digit decides the rounding, and its absence rounds to even.
    const std::string halfway = "1.00000000000000011102230246251565404236316680908203125";
    // Several texts leave the range of a double until the exponent is applied: 400 nines with
    // e-400 are just under 1, and 7 at decimal place 3001 with e3010 is 7e9. The last one is zero
    // despite its 2000 digits.
    const std::string cases[] = {
        halfway,
        halfway + std::string(5000, '0'),
        halfway + std::string(5000, '0') + "1",
        "0." + std::string(3000, '0') + "7e3010",
        std::string(400, '9') + "e-400",
        "-" + std::string(2000, '3') + "." + std::string(2000, '3') + "e-1995",
        "1" + std::string(300, '0') + "e-80",
        std::string(1000, '0') + "." + std::string(1000, '0'),
    };
    for (const std::string& text : cases) {
        double expected = 0.0;
        const char* begin = text.data() + (text[0] == '-' ? 1 : 0);
        // from_chars leaves its target unchanged when a result is out of range, so it serves as
        // the reference just for values a double can hold. The overflowing and vanishing ones are
        // checked with literals further down.
        std::from_chars(begin, text.data() + text.size(), expected);
        if (text[0] == '-') expected = -expected;
        EXPECT_EQ(ReadResultDecimal(text), expected) << text.substr(0, 80);
        // Split anywhere, the record's confidence is the same.
        for (size_t step : {1, 3, 64}) {
            std::vector<Segment> store;
            const std::string file = "1\n0\n1\n0,1,1,1," + text + "\n";
            ReadResultText(InSteps(file, step), store);
            ASSERT_EQ(store.size(), 1u);
            ASSERT_EQ(store[0].results.size(), 1u);
            EXPECT_EQ(store[0].results[0].confidence, expected) << step << " " << text.substr(0, 80);
        }
    }
    // Guards the cases themselves: the plain halfway text rounds to 1, the one with the distant
    // digit to the next double above 1. Were they equal, the comparison would not show whether
    // that digit counted.
    EXPECT_NE(ReadResultDecimal(halfway + std::string(5000, '0') + "1"), ReadResultDecimal(halfway));
    // Beyond the range of a double, the power of the first nonzero digit decides.
    EXPECT_EQ(ReadResultDecimal("1" + std::string(400, '0') + "e-80"), HUGE_VAL);
    // The first nonzero digit is at 10 to the -401st and the exponent lowers it to -701, far below
    // the smallest double. The result is zero but keeps its minus sign.
    EXPECT_EQ(ReadResultDecimal("-0." + std::string(400, '0') + "1e-300"), 0.0);
    EXPECT_TRUE(std::signbit(ReadResultDecimal("-0." + std::string(400, '0') + "1e-300")));
}

TEST(ResultTextStreaming, SaysWhatWasOdd) {
    struct Case {
        std::string text;
        ResultFileNotes notes;
    };
    // Starts from default notes and sets just what a case expects, so each row also demands that
    // the other notes stay at their defaults.
    auto notes = [](auto change) {
        ResultFileNotes n;
        change(n);
        return n;
    };
    // Missing records are counted against the span: 4 to 9 announces five and has one, so four are
    // missing, whether an empty line or the end of the text cut them off. In the row with x, the
    // start reads as 0, so 0 to 2 takes two record lines and the first lacks fields. Blank lines
    // after the end are not odd. With a capped count, the missing segments are counted from the
    // cap and not from the announced number.
    const Case cases[] = {
        {"1\n10\n12\n0,2,2,1,0.99\n0,2,2,1,0.99\n", ResultFileNotes()},
        {"0\n", ResultFileNotes()},
        {"", notes([](ResultFileNotes& n) { n.countMissing = true; })},
        {"segments\n1\n", notes([](ResultFileNotes& n) {
             n.countMissing = true;
             n.textAfterEnd = true;
         })},
        {"3\n4\n9\n0,2,2,3,0.8\n", notes([](ResultFileNotes& n) {
             n.recordsMissing = 4;
             n.segmentsMissing = 2;
         })},
        {"1\nx\n2\n0,1,1\n0,1,1,1,0.5\n", notes([](ResultFileNotes& n) {
             n.linesNotNumbers = 1;
             n.shortRecords = 1;
         })},
        {"1\n0\n5\n0,1,1,1,0.5\n\n", notes([](ResultFileNotes& n) { n.recordsMissing = 4; })},
        {"1\n0\n1\n0,1,1,1,0.5\nmore\n", notes([](ResultFileNotes& n) { n.textAfterEnd = true; })},
        {"1\n0\n1\n0,1,1,1,0.5\n \r\n\t\n", ResultFileNotes()},
        {"RIFF\x24\x08\0\0WAVEfmt "s, notes([](ResultFileNotes& n) {
             n.binary = true;
             n.countMissing = true;
         })},
        {"2147483647\n", notes([](ResultFileNotes& n) {
             n.segmentsCapped = true;
             n.segmentsMissing = 1000000;
         })},
    };
    // Text after the last segment can be noticed only by reading on, which this option asks for.
    ResultReadOptions look;
    look.lookPastEnd = true;
    for (const Case& c : cases) {
        std::vector<Segment> store;
        // Pieces of three bytes make sure that the notes do not depend on a line arriving whole.
        const ResultFileNotes got = ReadResultText(InSteps(c.text, 3), store, look);
        EXPECT_EQ(got.readError, c.notes.readError) << c.text;
        EXPECT_EQ(got.binary, c.notes.binary) << c.text;
        EXPECT_EQ(got.countMissing, c.notes.countMissing) << c.text;
        EXPECT_EQ(got.segmentsCapped, c.notes.segmentsCapped) << c.text;
        EXPECT_EQ(got.segmentsMissing, c.notes.segmentsMissing) << c.text;
        EXPECT_EQ(got.recordsMissing, c.notes.recordsMissing) << c.text;
        EXPECT_EQ(got.linesNotNumbers, c.notes.linesNotNumbers) << c.text;
        EXPECT_EQ(got.shortRecords, c.notes.shortRecords) << c.text;
        EXPECT_EQ(got.textAfterEnd, c.notes.textAfterEnd) << c.text;
    }
}

TEST(ResultTextStreaming, StopsAtBinaryBytesWhenAskedAndOnAReadError) {
    // An endless run of NUL bytes, as a device gives them.
    ResultReadOptions stop;
    stop.stopAtBinary = true;
    size_t handedOut = 0;
    std::vector<Segment> store;
    const ResultFileNotes zeros = ReadResultText(
        [&handedOut](char* buffer, size_t capacity) -> int64_t {
            // This source never ends and never fails, so the test finishes only because the reader
            // stops by itself. The check on handedOut allows it at most 1 MiB before it does.
            std::memset(buffer, 0, capacity);
            handedOut += capacity;
            return static_cast<int64_t>(capacity);
        },
        store, stop);
    EXPECT_TRUE(zeros.binary);
    EXPECT_LE(handedOut, size_t{1} << 20);

    int calls = 0;
    // The count announces two segments but the text holds one, so the reader has to ask again and
    // meets the -1.
    const std::string start = "2\n0\n1\n0,1,1,1,0.5\n";
    const ResultFileNotes failed = ReadResultText(
        [&](char* buffer, size_t) -> int64_t {
            if (calls++ > 0) return -1;
            std::memcpy(buffer, start.data(), start.size());
            return static_cast<int64_t>(start.size());
        },
        store);
    EXPECT_TRUE(failed.readError);
    // What was read before the error is kept, and it has replaced what the earlier reading left in
    // the store.
    EXPECT_EQ(store.front(), MakeSegment(0, 1, {Record(0, 1, 1, 1, 0.5)}));
}
