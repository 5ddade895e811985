#include "results/result_file_writer.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "results/result_file_reader.h"
#include "tests/results/temp_file.h"
#include "tests/results/test_records.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const int32_t kMax = std::numeric_limits<int32_t>::max();
const int32_t kMin = std::numeric_limits<int32_t>::min();

std::vector<Segment> Reloaded(const std::vector<Segment>& store) {
    std::vector<Segment> loaded;
    ParseResultFile(FormatResultFile(store), loaded);
    return loaded;
}

}  // namespace

TEST(ResultFileWriter, WritesTheExampleFile) {
    const std::vector<Segment> store = {
        MakeSegment(10, 12, {Record(0, 2, 2, 1, 0.99), Record(0, 2, 2, 1, 0.99)})};
    EXPECT_EQ(FormatResultFile(store), "1\n10\n12\n0,2,2,1,0.99\n0,2,2,1,0.99\n");
    EXPECT_EQ(FormatResultFile({}), "0\n");
}

TEST(ResultFileWriter, WhatItWritesLoadsBackAsTheSameStore) {
    // These stores sit at the edges of the format. A segment with fewer records than seconds needs
    // an empty line after them, or the next start would be read as a record. Infinity has to be
    // written as a decimal that overflows, because the reader takes the word inf as 0.
    const std::vector<std::vector<Segment>> stores = {
        {},
        {MakeSegment(0, 0)},
        {MakeSegment(5, 5), MakeSegment(9, 2), MakeSegment(0, 0), MakeSegment(0, 0)},
        {MakeSegment(0, 4, {Record(0, 1, 1, 3, 0.1), Record(1, 4, 3, 2, 0.3)}),  // fewer records than seconds
         MakeSegment(4, 5, {Record(0, 1, 1, 1, 1.0)})},
        {MakeSegment(0, 3, {Record(0, 0, 0, 0, 0.0), Record(0, 0, 0, 0, -0.0), Record(kMin, kMax, -1, kMin, 5e-324)})},
        {MakeSegment(kMin, kMax, {Record(0, 1, 1, 1, kInf), Record(0, 1, 1, 1, -kInf),
                                  Record(0, 1, 1, 1, 1.7976931348623157e308), Record(0, 1, 1, 1, 2.2250738585072009e-308),
                                  Record(0, 1, 1, 1, 0.1 + 0.2), Record(0, 1, 1, 1, 1.0 / 3.0)})},
        {MakeSegment(-7, -2, {Record(0, 5, 5, 2, 0.92), Record(0, 5, 5, 2, 0.92), Record(0, 5, 5, 2, 0.92),
                              Record(0, 5, 5, 2, 0.92), Record(0, 5, 5, 2, 0.92)}),
         MakeSegment(-7, -6)},
    };
    for (const std::vector<Segment>& store : stores) {
        ASSERT_TRUE(ResultFileCanHold(store)) << FormatResultFile(store);
        const std::vector<Segment> loaded = Reloaded(store);
        EXPECT_EQ(loaded, store) << FormatResultFile(store);
        // Equality treats 0.0 and -0.0 as the same, so the sign is compared separately. Both sizes
        // bound the loops because a failed EXPECT_EQ above does not stop the test.
        for (size_t s = 0; s < store.size() && s < loaded.size(); ++s) {
            for (size_t r = 0; r < store[s].results.size() && r < loaded[s].results.size(); ++r) {
                EXPECT_EQ(std::signbit(loaded[s].results[r].confidence), std::signbit(store[s].results[r].confidence));
            }
        }
    }
}

TEST(ResultFileWriter, WritesTheShortestConfidence) {
    // The sum 0.1 + 0.2 is not the double nearest to 0.3 and needs 17 digits to read back exactly,
    // while 1.0 needs just one.
    const std::string text = FormatResultFile({MakeSegment(0, 3, {Record(0, 3, 3, 2, 0.1 + 0.2), Record(0, 3, 3, 2, 1.0),
                                                                  Record(0, 3, 3, 2, 1e-7)})});
    EXPECT_EQ(text, "1\n0\n3\n0,3,3,2,0.30000000000000004\n0,3,3,2,1\n0,3,3,2,1e-07\n");
}

TEST(ResultFileWriter, RefusesStoresTheFormatCannotHold) {
    std::vector<Segment> tooMany(1000001);
    // Each store would load back differently: seconds outside 32 bits saturate, a record beyond
    // the span would be read as the next start second, NaN has no spelling the reader accepts, and
    // segments past a million are dropped.
    const std::vector<std::vector<Segment>> stores = {
        {MakeSegment(int64_t{kMax} + 1, int64_t{kMax} + 2)},
        {MakeSegment(0, int64_t{kMin} - 1)},
        {MakeSegment(0, 1, {Record(0, 1, 1, 1, 0.5), Record(0, 1, 1, 1, 0.5)})},
        {MakeSegment(3, 3, {Record(0, 1, 1, 1, 0.5)})},
        {MakeSegment(6, 4, {Record(0, 1, 1, 1, 0.5)})},  // a merge of a reversed file segment gives this
        {MakeSegment(0, 1, {Record(0, 1, 1, 1, std::nan(""))})},
        tooMany,
    };
    TempFile file("refused.txt");
    for (const std::vector<Segment>& store : stores) {
        EXPECT_FALSE(ResultFileCanHold(store));
        EXPECT_FALSE(WriteResultFile(file.path(), store));
        // The path is shared by all rows, so a file left by one refused store would also show up
        // in the later rows.
        EXPECT_EQ(std::fopen(file.path(), "rb"), nullptr) << "nothing may be written";
    }
    // One segment fewer is exactly the cap of 1000000, which is still allowed.
    tooMany.pop_back();
    EXPECT_TRUE(ResultFileCanHold(tooMany));
}

TEST(ResultFileWriter, WritesAFileThatLoadsBack) {
    // The segments are out of time order on purpose: writing must keep the order of the store.
    const std::vector<Segment> store = {MakeSegment(3, 5, {Record(0, 2, 2, 3, 0.7), Record(0, 2, 2, 3, 0.7)}),
                                        MakeSegment(1, 2, {Record(0, 1, 1, 1, 0.5)})};
    TempFile file("written.txt");
    file.Write("old contents that are longer than the new ones, which must go entirely\n\n\n\n\n\n\n\n");
    ASSERT_TRUE(WriteResultFile(file.path(), store));
    EXPECT_EQ(file.Read(), FormatResultFile(store));
    std::vector<Segment> loaded;
    LoadResultFile(file.path(), loaded);
    EXPECT_EQ(loaded, store);
}

TEST(ResultFileWriter, ReportsAFileThatCannotBeCreated) {
    EXPECT_FALSE(WriteResultFile((::testing::TempDir() + "harkwave-no-such-dir/out.txt").c_str(), {}));
    EXPECT_FALSE(WriteResultFile(nullptr, {}));
}
