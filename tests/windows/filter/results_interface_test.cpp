// IAudioAnalysisResults on the filter object: the per-second list, the
// segment store, the time range and the report through automation types,
// equal to what the control interface and the sink give.
#include <gtest/gtest.h>
#include <windows.h>
#include <oleauto.h>

#include <string>

#include "harkwave_results.h"
#include "tests/windows/filter/test_support.h"

namespace {

const std::vector<uint8_t>& Music() {
    static const std::vector<uint8_t> data = ReadWav(SignalPath("music-44100-stereo.wav")).data;
    return data;
}

// The fields start at -1 so that a value which a call failed to write stands out in the
// comparison.
struct Second {
    LONG classId = -1, runStart = -1, runEnd = -1, runLength = -1;
    double confidence = -1;
};

// The confidence is compared exactly, without a tolerance: both interfaces should hand out the
// same stored double, not one computed again.
bool Same(const Second& s, const SecondResult& r) {
    return s.classId == r.classId && s.runStart == r.runStart && s.runEnd == r.runEnd &&
           s.runLength == r.runLength && s.confidence == r.confidence;
}

// Copies the elements out; the array still belongs to the caller, who destroys it. T must match
// the array's element type, as the cast is unchecked. The upper bound is inclusive, so bounds 0
// and 2 give 3 elements, and an empty array with bounds 0 and -1 gives none.
template <typename T>
std::vector<T> Elements(SAFEARRAY* array) {
    std::vector<T> out;
    if (!array) return out;
    LONG low = 0, high = -1;
    SafeArrayGetLBound(array, 1, &low);
    SafeArrayGetUBound(array, 1, &high);
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data))) return out;
    out.assign(static_cast<T*>(data), static_cast<T*>(data) + (high - low + 1));
    // SafeArrayAccessData locks the array, and SafeArrayDestroy refuses a locked one, so the
    // access must end before the caller can free it.
    SafeArrayUnaccessData(array);
    return out;
}

class ResultsInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        ASSERT_EQ(filter.base->QueryInterface(__uuidof(IAudioAnalysisResults), reinterpret_cast<void**>(&results)),
                  S_OK);
    }
    void TearDown() override {
        // The pointer is null if the query in SetUp failed. It is released here, while the filter
        // member still exists.
        if (results) results->Release();
        CoUninitialize();
    }
    TestFilter filter;
    IAudioAnalysisResults* results = nullptr;
};

TEST_F(ResultsInterfaceTest, OneIdentityWithTheControlInterface) {
    IUnknown* a = nullptr;
    IUnknown* b = nullptr;
    ASSERT_EQ(results->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a)), S_OK);
    ASSERT_EQ(filter.control->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b)), S_OK);
    // Both queries added a reference, hence the two releases that follow even though the pointers
    // are equal.
    EXPECT_EQ(a, b);
    a->Release();
    b->Release();
    IAudioAnalysisControl* back = nullptr;
    ASSERT_EQ(results->QueryInterface(IID_IAudioAnalysisControl, reinterpret_cast<void**>(&back)), S_OK);
    EXPECT_EQ(back, filter.control.Get());
    back->Release();
}

TEST_F(ResultsInterfaceTest, SecondsSegmentsAndRangeAsTheControlInterfaceHasThem) {
    TestMediaType type = TestMediaType::Pcm(44100, 2, 16);
    // Accepting the type sets the format for the samples, so it has to come before they are fed.
    // No connection is made.
    ASSERT_EQ(filter.pin->QueryAccept(&type.mt), S_OK);
    FeedThroughPin(filter.input.Get(), Music(), 17640);
    std::vector<SecondResult> seconds;
    ASSERT_EQ(filter.control->GetSecondResults(&seconds), S_OK);
    ASSERT_FALSE(seconds.empty());
    LONG count = -1;
    ASSERT_EQ(results->GetSecondCount(&count), S_OK);
    ASSERT_EQ(static_cast<size_t>(count), seconds.size());
    for (LONG i = 0; i < count; ++i) {
        Second s;
        ASSERT_EQ(results->GetSecond(i, &s.classId, &s.confidence, &s.runStart, &s.runEnd, &s.runLength), S_OK);
        EXPECT_TRUE(Same(s, seconds[static_cast<size_t>(i)])) << i;
    }
    Second s;
    // Both edges are tried: one below the first index and one past the last, which is count
    // itself.
    for (LONG outside : {-1L, count}) {
        EXPECT_EQ(results->GetSecond(outside, &s.classId, &s.confidence, &s.runStart, &s.runEnd, &s.runLength),
                  E_INVALIDARG);
    }
    // Index 0 is valid because the list was checked not to be empty, so the refusal is for the
    // null pointer.
    EXPECT_EQ(results->GetSecond(0, nullptr, &s.confidence, &s.runStart, &s.runEnd, &s.runLength), E_POINTER);

    // The control interface takes the range in units of 100 nanoseconds, 10000000 to the second,
    // while GetTimeRange below answers in whole seconds. With a count of 30 the range 200000000 to
    // 500000000 comes back as 20 to 50.
    ASSERT_EQ(filter.control->SetTimeRange(20 * 10000000LL, (20 + count) * 10000000LL), S_OK);
    // The range is set before the commit, and the committed segment is then read through both
    // interfaces and compared.
    ASSERT_EQ(filter.control->CommitSegment(), S_OK);
    LONGLONG start = -1, stop = -1;
    ASSERT_EQ(results->GetTimeRange(&start, &stop), S_OK);
    EXPECT_EQ(start, 20);
    EXPECT_EQ(stop, 20 + count);
    Segment* last = nullptr;
    ASSERT_EQ(filter.control->GetLastSegment(&last), S_OK);
    LONG segments = -1;
    ASSERT_EQ(results->GetSegmentCount(&segments), S_OK);
    ASSERT_EQ(segments, 1);
    LONG inSegment = -1;
    ASSERT_EQ(results->GetSegment(0, &start, &stop, &inSegment), S_OK);
    EXPECT_EQ(start, last->startSecond);
    EXPECT_EQ(stop, last->stopSecond);
    ASSERT_EQ(static_cast<size_t>(inSegment), last->results.size());
    for (LONG i = 0; i < inSegment; ++i) {
        ASSERT_EQ(results->GetSegmentSecond(0, i, &s.classId, &s.confidence, &s.runStart, &s.runEnd, &s.runLength),
                  S_OK);
        EXPECT_TRUE(Same(s, last->results[static_cast<size_t>(i)])) << i;
    }
    // The store holds one segment, so index 1 is already outside. The two calls after it try a
    // second just past the end and a negative segment.
    EXPECT_EQ(results->GetSegment(1, &start, &stop, &inSegment), E_INVALIDARG);
    EXPECT_EQ(results->GetSegmentSecond(0, inSegment, &s.classId, &s.confidence, &s.runStart, &s.runEnd,
                                        &s.runLength),
              E_INVALIDARG);
    EXPECT_EQ(results->GetSegmentSecond(-1, 0, &s.classId, &s.confidence, &s.runStart, &s.runEnd, &s.runLength),
              E_INVALIDARG);
}

TEST_F(ResultsInterfaceTest, ReportArraysAreTheSinkCalls) {
    SAFEARRAY* times = nullptr;
    SAFEARRAY* values = nullptr;
    const std::string file = std::string(HARKWAVE_CONFORMANCE_DIR) + "/result-files/merge-chain.txt";
    const std::string folder = MakeTempFolder("arrays");
    const std::string path = folder + "\\chain.txt";
    WriteFileBytes(path, ReadFileBytes(file));
    ASSERT_EQ(filter.control->OpenResultFile(std::wstring(path.begin(), path.end()).c_str()), S_OK);
    // Before a type was accepted: empty, and the store stays unmerged.
    ASSERT_EQ(results->GetReport(&times, &values), S_OK);
    EXPECT_TRUE(Elements<LONGLONG>(times).empty());
    EXPECT_TRUE(Elements<LONG>(values).empty());
    // An empty report still hands out arrays that the caller must destroy. The next GetReport
    // overwrites both pointers, so they are freed before it.
    SafeArrayDestroy(times);
    SafeArrayDestroy(values);
    LONG segments = 0;
    ASSERT_EQ(results->GetSegmentCount(&segments), S_OK);
    EXPECT_EQ(segments, 3);

    TestMediaType type = TestMediaType::Pcm(48000, 1, 16);
    ASSERT_EQ(filter.pin->QueryAccept(&type.mt), S_OK);
    // With a type accepted, asking for the report changes the store: the three segments counted
    // above become one.
    ASSERT_EQ(results->GetReport(&times, &values), S_OK);
    const std::vector<LONGLONG> t = Elements<LONGLONG>(times);
    const std::vector<LONG> v = Elements<LONG>(values);
    SafeArrayDestroy(times);
    SafeArrayDestroy(values);
    ASSERT_EQ(results->GetSegmentCount(&segments), S_OK);
    EXPECT_EQ(segments, 1);  // merged, as a report merges

    RecordingSink sink;
    // The sink receives its report after the arrays were taken, so both describe the store in its
    // merged form.
    ASSERT_EQ(filter.control->SetResultSink(&sink, 8), S_OK);
    ASSERT_EQ(filter.control->ReportResults(), S_OK);
    // The sizes are asserted before the loop, since the same index is used on all three lists. The
    // check for a non-empty list keeps two empty reports from passing as equal.
    ASSERT_EQ(t.size(), sink.calls.size());
    ASSERT_EQ(v.size(), sink.calls.size());
    EXPECT_FALSE(t.empty());
    for (size_t i = 0; i < t.size(); ++i) {
        EXPECT_EQ(t[i], sink.calls[i].time) << i;
        EXPECT_EQ(v[i], sink.calls[i].value) << i;
    }
    EXPECT_EQ(results->GetReport(nullptr, &values), E_POINTER);
    DeleteFileA(path.c_str());
    RemoveDirectoryA(folder.c_str());
}

}  // namespace
