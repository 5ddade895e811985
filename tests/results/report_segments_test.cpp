#include "results/report_segments.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include <gtest/gtest.h>

#include "tests/results/recording_receiver.h"
#include "results/run_labels.h"
#include "tests/results/test_records.h"

namespace {

constexpr int64_t kSecond = 10000000;
constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int32_t kInt32Min = std::numeric_limits<int32_t>::min();

// Uses a fresh receiver for each report, so calls from an earlier report never mix in. The store
// is not const because it stays merged afterwards.
std::vector<ReceivedCall> Report(std::vector<Segment>& store, uint32_t cookie = 7) {
    RecordingReceiver receiver;
    ReportSegments(store, &receiver, cookie);
    return receiver.calls;
}

}  // namespace

TEST(ReportedValue, CarriesClassAndTruncatedConfidence) {
    struct Case {
        int32_t classId;
        double confidence;
        int32_t value;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The value is (class - 1) * 100 plus the truncated confidence * 100: class 3 at 0.8 gives 200
    // + 80 = 280. Exactly 1.0 counts as 99, which keeps it out of the next class's hundred, while
    // the next double above it gives 100. NaN adds 0. The confidence part saturates before the
    // class part is added, hence kInt32Max - 200 for class -1 at infinity; the sum then saturates
    // as well.
    const Case cases[] = {
        {1, 1.0, 99},       {1, 0.99, 99},      {2, 0.92, 192},     {2, 0.9, 190},
        {3, 0.8, 280},      {1, 0.75, 75},      {3, 0.7, 270},      {3, 0.5, 250},
        {2, 0.0, 100},      {1, 1.5, 150},      {1, 1.0000000000000002, 100},
        {1, -0.5, -50},     {0, 0.5, -50},      {-3, 0.25, -375},
        // From a file only: everything saturates instead of wrapping.
        {1, 1e300, kInt32Max},  {1, inf, kInt32Max},    {1, -inf, kInt32Min},
        {1, std::nan(""), 0},   {5, std::nan(""), 400}, {3, inf, kInt32Max},
        {-1, inf, kInt32Max - 200}, {kInt32Max, 0.5, kInt32Max}, {kInt32Min, 0.5, kInt32Min},
        {kInt32Min, inf, kInt32Min}, {21474837, 0.25, 2147483625}, {21474837, 0.5, kInt32Max},
        {-21474836, -0.5, kInt32Min}, {-21474835, 0.5, -2147483550},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReportedValue(Record(0, 1, 1, c.classId, c.confidence)), c.value)
            << "class " << c.classId << " confidence " << c.confidence;
    }
}

TEST(ReportedTime, IsTheSecondInHundredNanosecondUnits) {
    EXPECT_EQ(ReportedTime(120, 0, 0), 120 * kSecond);
    EXPECT_EQ(ReportedTime(10, 3, 2), 15 * kSecond);
    EXPECT_EQ(ReportedTime(-5, 1, 0), -4 * kSecond);
    // Beyond 32-bit seconds the time is not wrapped.
    EXPECT_EQ(ReportedTime(int64_t{1} << 32, 0, 1), ((int64_t{1} << 32) + 1) * kSecond);
    // 922337203685 seconds are 9223372036850000000 units and still fit in 64 bits; adding the run
    // start pushes the product past the limit.
    EXPECT_EQ(ReportedTime(922337203685, kInt32Max, 5), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(ReportedTime(-922337203685, kInt32Min, 0), std::numeric_limits<int64_t>::min());
}

TEST(ReportSegments, OneCallPerSecondInTimeOrder) {
    // The records start with empty runs, which the walk would skip. LabelRuns derives the runs 0
    // to 3, 3 to 4 and 4 to 5 from the classes.
    std::vector<SecondResult> list = {Record(0, 0, 0, 2, 1.0), Record(0, 0, 0, 2, 1.0), Record(0, 0, 0, 2, 1.0),
                                      Record(0, 0, 0, 3, 0.5), Record(0, 0, 0, 1, 0.99)};
    LabelRuns(list);
    std::vector<Segment> store = {MakeSegment(10, 15, list), MakeSegment(30, 31, {Record(0, 1, 1, 1, 0.75)})};
    const std::vector<ReceivedCall> expected = {
        {7, 64, 10 * kSecond, 199}, {7, 64, 11 * kSecond, 199}, {7, 64, 12 * kSecond, 199},
        {7, 64, 13 * kSecond, 250}, {7, 64, 14 * kSecond, 99},  {7, 64, 30 * kSecond, 75},
    };
    EXPECT_EQ(Report(store), expected);
    // Unchanged store, same calls.
    EXPECT_EQ(Report(store), expected);
}

TEST(ReportSegments, MergesFirstAlsoWithoutAReceiver) {
    // The segments touch at second 1 and become one. The second record's run then counts from the
    // merged start, so its runStart moves from 0 to 1.
    std::vector<Segment> store = {MakeSegment(0, 1, {Record(0, 1, 1, 1, 0.5)}),
                                  MakeSegment(1, 2, {Record(0, 1, 1, 2, 0.5)})};
    ReportSegments(store, nullptr, 0);
    ASSERT_EQ(store.size(), 1u);
    EXPECT_EQ(store[0].results[1].runStart, 1);
    EXPECT_EQ(Report(store, 3), (std::vector<ReceivedCall>{{3, 64, 0, 50}, {3, 64, kSecond, 150}}));
}

TEST(ReportSegments, AnEmptyStoreMakesNoCall) {
    std::vector<Segment> store;
    EXPECT_TRUE(Report(store).empty());
    // Calls come from records, so a span of five seconds without records makes none.
    store = {MakeSegment(4, 9)};
    EXPECT_TRUE(Report(store).empty());
}

TEST(ReportSegments, AWalkOverFileRecordsEndsAndStaysInsideTheList) {
    struct Case {
        const char* what;
        std::vector<SecondResult> list;
        std::vector<ReceivedCall> calls;
    };
    // A run's length is its end minus its start, limited to the records left; the huge run is
    // reported although its third field is 0. In the third case the run 4 to 6 covers two records:
    // the second is reported at 100 + 4 + 1 = 105 with its own value 225, and its own empty run is
    // not consulted.
    const Case cases[] = {
        {"a run shorter than 1 is skipped one record at a time",
         {Record(0, 0, 0, 1, 0.5), Record(5, 2, 0, 1, 0.5), Record(0, 1, 1, 2, 0.5)},
         {{7, 64, 100 * kSecond, 150}}},
        {"a run past the end reports the records that exist and ends the walk",
         {Record(0, 1, 1, 1, 0.5), Record(1, 9, 8, 2, 0.5), Record(0, 1, 1, 3, 0.5)},
         {{7, 64, 100 * kSecond, 50}, {7, 64, 101 * kSecond, 150}, {7, 64, 102 * kSecond, 250}}},
        {"times follow runStart, values the record reported",
         {Record(4, 6, 2, 1, 0.5), Record(0, 0, 0, 3, 0.25), Record(-2, -1, 1, 2, 0.5)},
         {{7, 64, 104 * kSecond, 50}, {7, 64, 105 * kSecond, 225}, {7, 64, 98 * kSecond, 150}}},
        {"a huge run does not wrap into a negative count",
         {Record(kInt32Min, kInt32Max, 0, 1, 0.5), Record(0, 1, 1, 2, 0.5)},
         {{7, 64, (100 + int64_t{kInt32Min}) * kSecond, 50}, {7, 64, (101 + int64_t{kInt32Min}) * kSecond, 150}}},
        {"a wrapped difference would be 1: still none", {Record(kInt32Max, kInt32Min, 0, 1, 0.5)}, {}},
    };
    for (const Case& c : cases) {
        std::vector<Segment> store = {MakeSegment(100, 103, c.list)};
        EXPECT_EQ(Report(store), c.calls) << c.what;
    }
}

namespace {

// Throws std::bad_alloc on its call number failAt (from 1), as a receiver
// whose own storage runs out.
class FailingReceiver final : public ResultReceiver {
public:
    explicit FailingReceiver(size_t failingCall) : failAt(failingCall) {}
    void AddResult(uint32_t cookie, int32_t constant, int64_t time, int32_t value) override {
        // The failing call is counted but not stored, so calls holds just the accepted ones.
        if (++count == failAt) throw std::bad_alloc();
        calls.push_back({cookie, constant, time, value});
    }
    std::vector<ReceivedCall> calls;

private:
    size_t failAt;
    size_t count = 0;
};

}  // namespace

TEST(ReportSegments, AReceiverThatThrowsGetsEverySecondAtMostOnceInOrder) {
    // Two touching segments (the merge runs) of two seconds each.
    std::vector<SecondResult> first = Classes({1, 2}), second = Classes({3, 3});
    LabelRuns(first);
    LabelRuns(second);
    for (size_t failAt : {1u, 2u, 3u, 4u}) {
        std::vector<Segment> store = {MakeSegment(0, 2, first), MakeSegment(2, 4, second)};
        FailingReceiver receiver(failAt);
        EXPECT_THROW(ReportSegments(store, &receiver, 1), std::bad_alloc) << failAt;
        ASSERT_EQ(receiver.calls.size(), failAt - 1);
        for (size_t i = 0; i < receiver.calls.size(); ++i) {
            EXPECT_EQ(receiver.calls[i].time, static_cast<int64_t>(i) * kSecond) << "fails at " << failAt;
        }
        // The merge is complete before the first call and is not undone, even when call 1 throws.
        EXPECT_EQ(store.size(), 1u);
    }
}
