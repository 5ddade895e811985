// What a damaged result file reads as is said, line by line: a number with
// text after it in its field, a field without a number, a class other than
// 1 to 3, a confidence outside 0 to 1, a sixth field. The reading itself
// stays as the format defines it.
#include "results/result_file_warnings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "results/result_file_reader.h"
#include "results/result_file_writer.h"

namespace {

std::vector<std::string> WarningsOf(const std::string& text, std::vector<Segment>* store = nullptr) {
    std::vector<Segment> read;
    size_t at = 0;
    const ResultFileNotes notes = ReadResultText(
        [&](char* buffer, size_t capacity) -> int64_t {
            const size_t n = std::min(capacity, text.size() - at);
            std::copy(text.begin() + static_cast<std::ptrdiff_t>(at), text.begin() + static_cast<std::ptrdiff_t>(at + n),
                      buffer);
            at += n;
            return static_cast<int64_t>(n);
        },
        read);
    if (store) *store = read;
    return ResultFileWarnings(notes);
}

std::string OneSecond(const std::string& record) { return "1\n10\n11\n" + record + "\n"; }

TEST(ResultFileWarnings, NameTheLineAndWhatItReadsAs) {
    struct Case {
        const char* label;
        std::string text;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"a clean file", "1\n10\n12\n0,2,2,1,0.99\n0,2,2,1,0.99\n", {}},
        {"blanks before a number", OneSecond(" 0, 1,\t1, 1, 0.99"), {}},
        {"a blank after a number", OneSecond("0,1,1,1,0.9 "),
         {"line 4: field 5 (confidence) '0.9 ' has text after its number; read as 0.9"}},
        {"a confidence of exactly 0 and 1", "1\n0\n2\n0,2,2,1,0\n0,2,2,3,1\n", {}},
        {"class 5", OneSecond("0,1,1,5,0.04"), {"line 4: field 4 (class) reads 5; a class is 1, 2 or 3"}},
        {"class -1", OneSecond("0,1,1,-1,0.5"), {"line 4: field 4 (class) reads -1; a class is 1, 2 or 3"}},
        {"class 0", OneSecond("0,1,1,0,0.5"), {"line 4: field 4 (class) reads 0; a class is 1, 2 or 3"}},
        {"confidence 9.92", OneSecond("0,1,1,1,9.92"),
         {"line 4: field 5 (confidence) reads 9.92; a confidence is 0 to 1"}},
        {"a negative confidence", OneSecond("0,1,1,1,-0.5"),
         {"line 4: field 5 (confidence) reads -0.5; a confidence is 0 to 1"}},
        {"0x92", OneSecond("0,1,1,1,0x92"),
         {"line 4: field 5 (confidence) '0x92' has text after its number; read as 0"}},
        {"nan", OneSecond("0,1,1,1,nan"), {"line 4: field 5 (confidence) 'nan' is not a number; read as 0"}},
        {"an exponent without digits", OneSecond("0,1,1,1,0.5e"),
         {"line 4: field 5 (confidence) '0.5e' has text after its number; read as 0.5"}},
        {"a class with a fraction", OneSecond("0,1,1,2.5,0.5"),
         {"line 4: field 4 (class) '2.5' has text after its number; read as 2"}},
        {"a run field that is text", OneSecond("zero,1,1,1,0.5"),
         {"line 4: field 1 (run start) 'zero' is not a number; read as 0"}},
        {"a sixth field", OneSecond("0,1,1,1,0,99"),
         {"line 4: more than five fields; the ones after the fifth are ignored"}},
        {"a start second with text", "1\n10s\n11\n0,1,1,1,0.5\n",
         {"line 2: the start second '10s' has text after its number; read as 10"}},
        {"a segment count with text", "1x\n10\n11\n0,1,1,1,0.5\n",
         {"line 1: the segment count '1x' has text after its number; read as 1"}},
        {"the second record", "1\n10\n12\n0,2,2,1,0.99\n0,2,2,7,0.99\n",
         {"line 5: field 4 (class) reads 7; a class is 1, 2 or 3"}},
        {"a long field is quoted in part", OneSecond("0,1,1,1,0.5" + std::string(40, 'x')),
         {"line 4: field 5 (confidence) '0.5xxxxxxxxxxxxxxxxxxxxx...' has text after its number; read as 0.5"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WarningsOf(c.text), c.warnings) << c.label;
    }
}

TEST(ResultFileWarnings, KeepTheFirstLinesAndCountTheRest) {
    std::string text = "1\n0\n30\n";
    for (int i = 0; i < 30; ++i) text += "0,1,1,9,0.5\n";
    const std::vector<std::string> warnings = WarningsOf(text);
    ASSERT_EQ(warnings.size(), kMaxResultLineNotes + 1);
    EXPECT_EQ(warnings.front(), "line 4: field 4 (class) reads 9; a class is 1, 2 or 3");
    EXPECT_EQ(warnings.back(), "10 more things read otherwise than written further on");
}

// Every single-byte change of a written file into a byte that neither a
// number nor the layout holds either leaves the store as it was or is warned
// about. (A digit, a sign, a comma or a blank before a number can make
// another valid file.)
TEST(ResultFileWarnings, NoSingleByteDamageChangesTheStoreSilently) {
    std::vector<Segment> stored(2, Segment(0, 0));
    stored[0] = Segment(10, 13);
    stored[0].results = {{1, 0, 2, 2, 0.99}, {1, 0, 2, 2, 0.875}, {3, 2, 3, 1, 0.5}};
    stored[1] = Segment(20, 22);
    stored[1].results = {{2, 0, 2, 2, 0.25}, {2, 0, 2, 2, 1.0}};
    const std::string text = FormatResultFile(stored);
    std::vector<Segment> clean;
    ASSERT_TRUE(WarningsOf(text, &clean).empty());
    for (size_t at = 0; at < text.size(); ++at) {
        for (const char replacement : {'x', ';', '#', 'O'}) {
            if (text[at] == replacement) continue;
            std::string damaged = text;
            damaged[at] = replacement;
            std::vector<Segment> store;
            const std::vector<std::string> warnings = WarningsOf(damaged, &store);
            bool same = store.size() == clean.size();
            for (size_t s = 0; same && s < store.size(); ++s) {
                same = store[s].startSecond == clean[s].startSecond && store[s].stopSecond == clean[s].stopSecond &&
                       store[s].results.size() == clean[s].results.size();
                for (size_t r = 0; same && r < store[s].results.size(); ++r) {
                    const SecondResult& a = store[s].results[r];
                    const SecondResult& b = clean[s].results[r];
                    same = a.classId == b.classId && a.runStart == b.runStart && a.runEnd == b.runEnd &&
                           a.runLength == b.runLength && a.confidence == b.confidence;
                }
            }
            EXPECT_TRUE(same || !warnings.empty())
                << "byte " << at << " ('" << text[at] << "') as '" << replacement << "'";
        }
    }
}

}  // namespace
