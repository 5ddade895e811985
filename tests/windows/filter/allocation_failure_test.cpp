// A filter whose analyzer or pin could not be allocated: the control methods
// answer as documented and nothing touches the missing object. The nothrow
// allocation is made to fail once for the object's size. An engine that
// cannot set up its buffers for a format refuses the connection.
#include <gtest/gtest.h>
#include <control.h>
#include <vfwmsgs.h>

#include <cstdlib>
#include <new>

#include "analysis/audio_analyzer.h"
#include "windows/filter/audio_analysis_input_pin.h"
#include "harkwave_results.h"
#include "tests/windows/filter/test_support.h"

namespace {
// Byte size of the nothrow allocation to fail next; 0 means disarmed. Only the size is matched, so
// an object of equal size allocated earlier would take the failure instead.
size_t failNextNothrowOfSize = 0;
}  // namespace

// Replaces the nothrow form for the whole test program. It disarms itself before returning null,
// so one arming fails one allocation, and a test that reads 0 back knows the failure happened. A
// null return makes the new expression skip the constructor and yield null.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (size != 0 && size == failNextNothrowOfSize) {
        failNextNothrowOfSize = 0;
        return nullptr;
    }
    // malloc(0) may return null, which would pass for a failed allocation, so at least one byte is
    // requested.
    return std::malloc(size ? size : 1);
}
// Called only when a constructor throws after a nothrow new; an ordinary delete expression uses
// the forms further down.
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {
// Fails the next throwing allocation of whatever size, so it has to be armed right before the call
// under test.
bool failNextAllocation = false;
}  // namespace

// GCC takes the replaced pair for a mismatch; malloc and free are the pair.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
    if (failNextAllocation) {
        // Cleared before the throw, so that allocations made while the exception is handled
        // succeed again.
        failNextAllocation = false;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
// Compilers may pick the sized form for a delete expression, so it too must hand the memory back
// to free.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

class AllocationFailureTest : public ::testing::Test {
protected:
    void SetUp() override { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    void TearDown() override {
        // A test that ends early on a failed assertion may leave the size armed, which would then
        // hit a later test.
        failNextNothrowOfSize = 0;
        CoUninitialize();
    }
};

TEST_F(AllocationFailureTest, WithoutAnAnalyzer) {
    // Armed before the filter is constructed, because the analyzer is allocated during that
    // construction.
    failNextNothrowOfSize = sizeof(CAudioAnalyzer);
    TestFilter filter;
    ASSERT_EQ(failNextNothrowOfSize, 0u);  // the analyzer's allocation did fail
    ASSERT_TRUE(filter.control);

    TestMediaType type = TestMediaType::Pcm(44100, 2, 16);
    EXPECT_EQ(filter.object->CheckInputType(&type.mt), E_INVALIDARG);
    EXPECT_EQ(filter.pin->QueryAccept(&type.mt), S_FALSE);
    FakeOutputPin upstream;
    EXPECT_EQ(ConnectUpstream(filter, upstream, type), VFW_E_TYPE_NOT_ACCEPTED);

    SamplePool pool(64, 1);
    const uint8_t bytes[8] = {};
    // The stop time, 77, is what GetLastSampleTime returns below: the filter tracks it even with
    // no analyzer to take the data.
    ComPtr<IMediaSample> sample = pool.Make(bytes, 8, 1, 77, true);
    EXPECT_EQ(filter.input->Receive(sample.Get()), S_OK);
    REFERENCE_TIME t = 0;
    EXPECT_EQ(filter.control->GetLastSampleTime(&t), S_OK);
    EXPECT_EQ(t, 77);

    EXPECT_EQ(filter.control->SetTimeRange(0, 1), E_FAIL);
    EXPECT_EQ(filter.control->GetLastSampleTime(&t), S_OK);
    EXPECT_EQ(t, 0);  // cleared all the same
    LONGLONG a = 0, b = 0;
    EXPECT_EQ(filter.control->GetTimeRange(&a, &b), E_FAIL);
    EXPECT_EQ(filter.control->CommitSegment(), E_FAIL);
    EXPECT_EQ(filter.control->ResetAnalysis(), E_FAIL);
    // A non-null start value shows that the failing call itself clears the caller's pointer.
    Segment* segment = reinterpret_cast<Segment*>(1);
    EXPECT_EQ(filter.control->GetLastSegment(&segment), E_FAIL);
    EXPECT_EQ(segment, nullptr);
    std::vector<SecondResult> seconds;
    EXPECT_EQ(filter.control->GetSecondResults(&seconds), E_FAIL);
    EXPECT_EQ(filter.control->OpenResultFile(L"C:\\never-created.txt"), E_FAIL);
    // The call has to fail before it creates anything on disk.
    EXPECT_EQ(GetFileAttributesA("C:\\never-created.txt"), INVALID_FILE_ATTRIBUTES);
    RecordingSink sink;
    // Sink and name can still be set without the analyzer; a report then succeeds but makes no
    // calls to the sink.
    EXPECT_EQ(filter.control->SetResultSink(&sink, 1), S_OK);
    EXPECT_EQ(filter.control->ReportResults(), S_OK);
    EXPECT_TRUE(sink.calls.empty());
    wchar_t name[261];
    EXPECT_EQ(filter.control->SetName(L"still named"), S_OK);
    EXPECT_EQ(filter.control->GetName(name), S_OK);
    EXPECT_STREQ(name, L"still named");

    // The automation interface answers as the control interface does.
    IAudioAnalysisResults* results = nullptr;
    ASSERT_EQ(filter.base->QueryInterface(__uuidof(IAudioAnalysisResults), reinterpret_cast<void**>(&results)), S_OK);
    // Starts at 5 so that the zero below proves the output is written even on failure.
    LONG count = 5;
    EXPECT_EQ(results->GetSecondCount(&count), E_FAIL);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(results->GetSegmentCount(&count), E_FAIL);
    LONG l = 0;
    double d = 0;
    EXPECT_EQ(results->GetSecond(0, &l, &d, &l, &l, &l), E_FAIL);
    EXPECT_EQ(results->GetSegment(0, &a, &b, &l), E_FAIL);
    EXPECT_EQ(results->GetSegmentSecond(0, 0, &l, &d, &l, &l, &l), E_FAIL);
    EXPECT_EQ(results->GetTimeRange(&a, &b), E_FAIL);
    EXPECT_EQ(results->GetLastSampleTime(&t), S_OK);
    SAFEARRAY* times = nullptr;
    SAFEARRAY* values = nullptr;
    // Success with nothing to report still hands out an array, one of zero elements, and the
    // caller destroys both arrays.
    EXPECT_EQ(results->GetReport(&times, &values), S_OK);  // as ReportResults: nothing reported
    ASSERT_NE(times, nullptr);
    EXPECT_EQ(times->rgsabound[0].cElements, 0u);
    SafeArrayDestroy(times);
    SafeArrayDestroy(values);
    results->Release();
}

TEST_F(AllocationFailureTest, WithoutAPin) {
    failNextNothrowOfSize = sizeof(CAudioAnalysisInputPin);
    HRESULT hr = S_OK;
    CUnknown* created = CreateAudioAnalysisFilter(nullptr, &hr);
    ASSERT_EQ(failNextNothrowOfSize, 0u);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(hr, S_OK);  // the filter is handed out all the same
    // This temporary reference holds the object during the query. Once it is released, base alone
    // keeps the filter alive, and the raw pointer taken below is valid only as long as base is.
    created->NonDelegatingAddRef();
    ComPtr<IBaseFilter> base;
    ASSERT_EQ(created->NonDelegatingQueryInterface(IID_IBaseFilter, base.PutVoid()), S_OK);
    created->NonDelegatingRelease();

    auto* filter = static_cast<CAudioAnalysisFilter*>(created);
    // The count stays 1 although the pin is null, so code that walks the pins has to check each
    // pointer. The enumerator and FindPin below must both pass over the missing one.
    EXPECT_EQ(filter->GetPinCount(), 1);
    EXPECT_EQ(filter->GetPin(0), nullptr);
    ComPtr<IEnumPins> pins;
    ASSERT_EQ(base->EnumPins(pins.Put()), S_OK);
    IPin* pin = nullptr;
    ULONG fetched = 5;
    EXPECT_EQ(pins->Next(1, &pin, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    ComPtr<IPin> found;
    EXPECT_EQ(base->FindPin(L"Input", found.Put()), VFW_E_NOT_FOUND);

    // Taken before the query, so that an object created for seeking and not released on the
    // failure path would show as a higher count.
    const LONG objects = CUnknown::ObjectsActive();
    ComPtr<IMediaSeeking> seeking;
    EXPECT_EQ(base.As(IID_IMediaSeeking, &seeking), E_POINTER);
    EXPECT_FALSE(seeking);
    EXPECT_EQ(CUnknown::ObjectsActive(), objects);  // no pass-through left behind
    ComPtr<IMediaPosition> position;
    EXPECT_EQ(base.As(IID_IMediaPosition, &position), E_POINTER);
    // State changes must also work with no pin to forward them to.
    EXPECT_EQ(base->Run(0), S_OK);
    EXPECT_EQ(base->Stop(), S_OK);
}

TEST_F(AllocationFailureTest, AnEngineThatCannotSetUpRefusesTheFormat) {
    TestFilter filter;
    TestMediaType type = TestMediaType::Pcm(48000, 2, 16);
    // Armed only after the filter and media type exist, since their own allocations would
    // otherwise use up the failure. The exception must not escape CheckInputType but come back as
    // E_OUTOFMEMORY.
    failNextAllocation = true;
    EXPECT_EQ(filter.object->CheckInputType(&type.mt), E_OUTOFMEMORY);
    EXPECT_FALSE(failNextAllocation);  // the engine's allocation did fail
    // With memory again, the same format is taken.
    EXPECT_EQ(filter.object->CheckInputType(&type.mt), S_OK);
}

TEST_F(AllocationFailureTest, FilterItselfReportsOutOfMemory) {
    failNextNothrowOfSize = sizeof(CAudioAnalysisFilter);
    HRESULT hr = S_OK;
    EXPECT_EQ(CreateAudioAnalysisFilter(nullptr, &hr), nullptr);
    EXPECT_EQ(hr, E_OUTOFMEMORY);
    // The first call used up the setting, so it is armed again. This time the caller passes no
    // HRESULT, and the failure path must not write through the null pointer.
    failNextNothrowOfSize = sizeof(CAudioAnalysisFilter);
    EXPECT_EQ(CreateAudioAnalysisFilter(nullptr, nullptr), nullptr);
}

}  // namespace
