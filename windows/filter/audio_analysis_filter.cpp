#include "windows/filter/audio_analysis_filter.h"

#include <mmreg.h>
#include <uuids.h>

#include <cstddef>
#include <cstring>
#include <cwchar>
#include <climits>
#include <new>

#include "windows/filter/audio_analysis_input_pin.h"
#include "windows/filter/narrow_name.h"
#include "windows/filter/reported_calls.h"
#include "windows/filter/result_file_opening.h"
#include "windows/framework/pos_pass_thru.h"
#include "host/analysed_format.h"
#include "host/host_units.h"

namespace {

// Longest name, in characters, terminator not counted; its narrow form must
// fit 260 bytes with the terminator.
constexpr size_t kMaxNameLength = 260;
constexpr int kNarrowBufferBytes = 260;
// Longest result file path: 259 characters and the terminator.
constexpr size_t kMaxPathLength = 259;
// The type test reads the format block up to and including wBitsPerSample.
constexpr ULONG kFormatBytesRead = offsetof(WAVEFORMATEX, wBitsPerSample) + sizeof(WORD);
static_assert(kFormatBytesRead == 16, "the type test reads 16 bytes of WAVEFORMATEX");

// Keeps the filter alive while the host's code runs: a sink may drop the
// host's last reference.
class FilterReference {
public:
    explicit FilterReference(IUnknown* owner) : held(owner) { held->AddRef(); }
    ~FilterReference() { held->Release(); }
    FilterReference(const FilterReference&) = delete;
    FilterReference& operator=(const FilterReference&) = delete;

private:
    IUnknown* const held;
};

}  // namespace

CUnknown* WINAPI CreateAudioAnalysisFilter(LPUNKNOWN outer, HRESULT* phr) {
    auto* filter = new (std::nothrow) CAudioAnalysisFilter(outer, phr);
    if (!filter && phr) *phr = E_OUTOFMEMORY;
    return filter;
}

CAudioAnalysisFilter::CAudioAnalysisFilter(IUnknown* outer, HRESULT* phr)
    : CBaseFilter(nullptr, outer, &filterLock, CLSID_AudioAnalysisFilter), automation(this) {
    analyzer.reset(new (std::nothrow) CAudioAnalyzer());
    inputPin.reset(new (std::nothrow) CAudioAnalysisInputPin(this, &filterLock, &receiveLock, phr));
}

CAudioAnalysisFilter::~CAudioAnalysisFilter() {
    resultFile.Reset();
    analyzer.reset();
    inputPin.reset();
    positionPassThru.reset();
    storedName.reset();
}

HRESULT STDMETHODCALLTYPE CAudioAnalysisFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (IsEqualIID(riid, IID_IAudioAnalysisControl)) {
        return GetInterface(static_cast<IAudioAnalysisControl*>(this), ppv);
    }
    if (IsEqualIID(riid, __uuidof(IAudioAnalysisResults))) {
        return GetInterface(static_cast<IAudioAnalysisResults*>(this), ppv);
    }
    if (IsEqualIID(riid, __uuidof(IAudioAnalysisAutomation)) || IsEqualIID(riid, IID_IDispatch)) {
        return GetInterface(static_cast<IAudioAnalysisAutomation*>(&automation), ppv);
    }
    if (IsEqualIID(riid, IID_IMediaPosition) || IsEqualIID(riid, IID_IMediaSeeking)) {
        CAutoLock guard(&filterLock);
        if (!positionPassThru) {
            HRESULT hr = S_OK;
            IPin* pin = inputPin ? static_cast<IPin*>(inputPin.get()) : nullptr;
            std::unique_ptr<CPosPassThru> created(new (std::nothrow)
                                                      CPosPassThru(nullptr, GetOwner(), &hr, pin));
            if (!created) return E_OUTOFMEMORY;
            if (FAILED(hr)) return hr;  // none kept: a later request tries again
            positionPassThru = std::move(created);
        }
        return positionPassThru->NonDelegatingQueryInterface(riid, ppv);
    }
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

CBasePin* CAudioAnalysisFilter::GetPin(int n) { return n == 0 ? inputPin.get() : nullptr; }

bool CAudioAnalysisFilter::StreamEnded() const { return inputPin && inputPin->AtEndOfStream(); }

HRESULT CAudioAnalysisFilter::CheckInputType(const AM_MEDIA_TYPE* mt) {
    if (!mt) return E_POINTER;
    if (!analyzer) return E_INVALIDARG;
    if (!IsEqualGUID(mt->majortype, MEDIATYPE_Audio)) return E_INVALIDARG;
    if (!IsEqualGUID(mt->subtype, MEDIASUBTYPE_PCM)) return E_INVALIDARG;
    // A null block counts as none, whatever cbFormat says.
    if (!mt->pbFormat || mt->cbFormat < kFormatBytesRead) return E_INVALIDARG;

    // The block need not be aligned: read the three fields byte-wise. An
    // extensible format starts with the same fields.
    WORD bits = 0;
    WORD channels = 0;
    DWORD rate = 0;
    std::memcpy(&bits, mt->pbFormat + offsetof(WAVEFORMATEX, wBitsPerSample), sizeof bits);
    std::memcpy(&channels, mt->pbFormat + offsetof(WAVEFORMATEX, nChannels), sizeof channels);
    std::memcpy(&rate, mt->pbFormat + offsetof(WAVEFORMATEX, nSamplesPerSec), sizeof rate);
    if (bits != 16) return E_INVALIDARG;
    if (!AnalysedAsItComes(rate, channels)) return E_INVALIDARG;

    // Input frames in 20 ms: 960 at 48000, 882 at 44100.
    const int32_t framesPer20ms = InputFramesPerAnalysisFrame(static_cast<int32_t>(rate));
    CAutoLock guard(&receiveLock);
    analyzer->Configure(framesPer20ms, channels);
    // An accepted format leaves the engine inert only for want of memory:
    // connected anyway, the filter would analyse nothing and say nothing.
    configured = analyzer->Configured();
    return configured ? S_OK : E_OUTOFMEMORY;
}

HRESULT CAudioAnalysisFilter::ReceiveSample(IMediaSample* sample) {
    if (!sample) return E_POINTER;
    CAutoLock guard(&receiveLock);
    const int64_t length = sample->GetActualDataLength();
    BYTE* data = nullptr;
    const HRESULT pointerResult = sample->GetPointer(&data);
    if (configured && SUCCEEDED(pointerResult) && data) {
        analyzer->ProcessSamples(reinterpret_cast<const int16_t*>(data), length);
    }
    // Stored as the sample reports them; a sample without times writes nothing.
    sample->GetTime(&lastSampleStart, &lastSampleStop);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CAudioAnalysisFilter::SetName(LPCWSTR name) {
    if (!name) return E_POINTER;
    if (std::wcslen(name) > kMaxNameLength) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    // Checked before storing, so a failed call keeps the previous name. A
    // name whose narrow form would differ from it has none.
    if (!HasExactNarrowForm(name, GetACP(), kNarrowBufferBytes)) {
        return HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
    }
    std::unique_ptr<std::wstring> copy;
    try {
        copy.reset(new std::wstring(name));
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    CAutoLock guard(&receiveLock);
    storedName = std::move(copy);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CAudioAnalysisFilter::GetName(LPWSTR buffer) {
    if (!buffer) return E_POINTER;
    CAutoLock guard(&receiveLock);
    if (!storedName) {
        buffer[0] = L'\0';
        return S_OK;
    }
    // At most 260 characters and the terminator: the caller's 261.
    std::wmemcpy(buffer, storedName->c_str(), storedName->size() + 1);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CAudioAnalysisFilter::OpenResultFile(LPCWSTR path) {
    if (!path) return E_POINTER;
    if (!analyzer) return E_FAIL;
    if (std::wcslen(path) > kMaxPathLength) return HRESULT_FROM_WIN32(ERROR_INVALID_NAME);

    CAutoLock opening(&resultFileLock);
    OpenedResultFile opened;
    const HRESULT hr = OpenNamedResultFile(path, resultFile.Get(), &opened);
    if (FAILED(hr)) return hr;
    UniqueHandle previous;
    {
        CAutoLock guard(&receiveLock);
        analyzer->ReplaceSegments(std::move(opened.segments));
        if (!opened.alreadyHeld) {
            previous = std::move(resultFile);
            resultFile = std::move(opened.held);
        }
        ClearLastSampleTimes();
    }
    return S_OK;  // the previous file closes here, outside the lock
}

HRESULT CAudioAnalysisFilter::PrepareReport(bool needsSink, CReportedCalls* calls, IAnalysisResultSink** sink) {
    CAutoLock guard(&receiveLock);
    if (!configured || !analyzer) return S_FALSE;
    analyzer->SmoothClasses();
    analyzer->MergeSegments();
    // Without a sink the walk would make no calls: the merge is all.
    if (needsSink && !resultSink) return S_FALSE;
    if (!calls->Collect(analyzer->Segments(), sinkCookie)) return E_OUTOFMEMORY;
    *sink = resultSink;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CAudioAnalysisFilter::ReportResults() {
    CReportedCalls calls;
    IAnalysisResultSink* sink = nullptr;
    const HRESULT hr = PrepareReport(true, &calls, &sink);
    if (hr != S_OK) return FAILED(hr) ? hr : S_OK;
    FilterReference keepAlive(GetOwner());
    calls.Deliver(sink);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CAudioAnalysisFilter::GetLastSegment(Segment** segment) {
    if (!segment) return E_POINTER;
    *segment = nullptr;
    if (!analyzer) return E_FAIL;
    CAutoLock guard(&receiveLock);
    // The host reads the record in place; the store hands out only const.
    const std::vector<Segment>& store = analyzer->Segments();
    if (store.empty()) return E_FAIL;
    *segment = const_cast<Segment*>(&store.back());
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CAudioAnalysisFilter::GetSecondResults(std::vector<SecondResult>* list) {
    if (!list) return E_POINTER;
    if (!analyzer) return E_FAIL;
    CAutoLock guard(&receiveLock);
    try {
        *list = analyzer->SecondResults();
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CAudioAnalysisFilter::SetTimeRange(REFERENCE_TIME start, REFERENCE_TIME stop) {
    CAutoLock guard(&receiveLock);
    ClearLastSampleTimes();
    if (!analyzer) return E_FAIL;
    analyzer->SetTimeRange(start, stop);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CAudioAnalysisFilter::GetTimeRange(LONGLONG* startSecond,
                                                             LONGLONG* stopSecond) {
    if (!startSecond || !stopSecond) return E_POINTER;
    if (!analyzer) return E_FAIL;
    CAutoLock guard(&receiveLock);
    int64_t start = 0;
    int64_t stop = 0;
    analyzer->GetTimeRange(&start, &stop);
    *startSecond = start;
    *stopSecond = stop;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CAudioAnalysisFilter::CommitSegment() {
    CAutoLock guard(&receiveLock);
    ClearLastSampleTimes();
    if (!analyzer) return E_FAIL;
    return analyzer->CommitSegment() ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CAudioAnalysisFilter::ResetAnalysis() {
    CAutoLock guard(&receiveLock);
    ClearLastSampleTimes();
    if (!analyzer) return E_FAIL;
    analyzer->ResetAnalysis();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CAudioAnalysisFilter::GetLastSampleTime(REFERENCE_TIME* time) {
    if (!time) return E_POINTER;
    CAutoLock guard(&receiveLock);
    *time = lastSampleStop;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CAudioAnalysisFilter::SetResultSink(IAnalysisResultSink* sink, DWORD cookie) {
    CAutoLock guard(&receiveLock);
    resultSink = sink;
    sinkCookie = cookie;
    return S_OK;
}

HRESULT CAudioAnalysisFilter::ReadSecond(const SecondResult& r, LONG* classId, double* confidence,
                                         LONG* runStart, LONG* runEnd, LONG* runLength) {
    *classId = r.classId;
    *confidence = r.confidence;
    *runStart = r.runStart;
    *runEnd = r.runEnd;
    *runLength = r.runLength;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CAudioAnalysisFilter::GetSecondCount(LONG* count) {
    if (!count) return E_POINTER;
    *count = 0;
    if (!analyzer) return E_FAIL;
    CAutoLock guard(&receiveLock);
    const size_t n = analyzer->SecondResults().size();
    *count = n > static_cast<size_t>(LONG_MAX) ? LONG_MAX : static_cast<LONG>(n);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CAudioAnalysisFilter::GetSecond(LONG index, LONG* classId, double* confidence,
                                                          LONG* runStart, LONG* runEnd, LONG* runLength) {
    if (!classId || !confidence || !runStart || !runEnd || !runLength) return E_POINTER;
    if (!analyzer) return E_FAIL;
    CAutoLock guard(&receiveLock);
    const std::vector<SecondResult>& seconds = analyzer->SecondResults();
    if (index < 0 || static_cast<size_t>(index) >= seconds.size()) return E_INVALIDARG;
    return ReadSecond(seconds[static_cast<size_t>(index)], classId, confidence, runStart, runEnd, runLength);
}

HRESULT STDMETHODCALLTYPE CAudioAnalysisFilter::GetSegmentCount(LONG* count) {
    if (!count) return E_POINTER;
    *count = 0;
    if (!analyzer) return E_FAIL;
    CAutoLock guard(&receiveLock);
    const size_t n = analyzer->Segments().size();
    *count = n > static_cast<size_t>(LONG_MAX) ? LONG_MAX : static_cast<LONG>(n);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CAudioAnalysisFilter::GetSegment(LONG segment, LONGLONG* startSecond,
                                                           LONGLONG* stopSecond, LONG* secondCount) {
    if (!startSecond || !stopSecond || !secondCount) return E_POINTER;
    if (!analyzer) return E_FAIL;
    CAutoLock guard(&receiveLock);
    const std::vector<Segment>& store = analyzer->Segments();
    if (segment < 0 || static_cast<size_t>(segment) >= store.size()) return E_INVALIDARG;
    const Segment& s = store[static_cast<size_t>(segment)];
    *startSecond = s.startSecond;
    *stopSecond = s.stopSecond;
    *secondCount = s.results.size() > static_cast<size_t>(LONG_MAX) ? LONG_MAX : static_cast<LONG>(s.results.size());
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CAudioAnalysisFilter::GetSegmentSecond(LONG segment, LONG index, LONG* classId,
                                                                 double* confidence, LONG* runStart, LONG* runEnd,
                                                                 LONG* runLength) {
    if (!classId || !confidence || !runStart || !runEnd || !runLength) return E_POINTER;
    if (!analyzer) return E_FAIL;
    CAutoLock guard(&receiveLock);
    const std::vector<Segment>& store = analyzer->Segments();
    if (segment < 0 || static_cast<size_t>(segment) >= store.size()) return E_INVALIDARG;
    const std::vector<SecondResult>& seconds = store[static_cast<size_t>(segment)].results;
    if (index < 0 || static_cast<size_t>(index) >= seconds.size()) return E_INVALIDARG;
    return ReadSecond(seconds[static_cast<size_t>(index)], classId, confidence, runStart, runEnd, runLength);
}

HRESULT STDMETHODCALLTYPE CAudioAnalysisFilter::GetReport(SAFEARRAY** times, SAFEARRAY** values) {
    if (!times || !values) return E_POINTER;
    *times = nullptr;
    *values = nullptr;
    CReportedCalls calls;
    IAnalysisResultSink* unused = nullptr;
    const HRESULT hr = PrepareReport(false, &calls, &unused);
    if (FAILED(hr)) return hr;
    const std::vector<CReportedCalls::Call>& list = calls.Calls();
    if (list.size() > static_cast<size_t>(LONG_MAX)) return E_OUTOFMEMORY;
    const auto n = static_cast<ULONG>(list.size());
    SAFEARRAY* timeArray = SafeArrayCreateVector(VT_I8, 0, n);
    SAFEARRAY* valueArray = SafeArrayCreateVector(VT_I4, 0, n);
    void* timeData = nullptr;
    void* valueData = nullptr;
    if (!timeArray || !valueArray || FAILED(SafeArrayAccessData(timeArray, &timeData))) {
        if (timeArray) SafeArrayDestroy(timeArray);
        if (valueArray) SafeArrayDestroy(valueArray);
        return E_OUTOFMEMORY;
    }
    if (FAILED(SafeArrayAccessData(valueArray, &valueData))) {
        SafeArrayUnaccessData(timeArray);
        SafeArrayDestroy(timeArray);
        SafeArrayDestroy(valueArray);
        return E_OUTOFMEMORY;
    }
    auto* timeOut = static_cast<LONGLONG*>(timeData);
    auto* valueOut = static_cast<LONG*>(valueData);
    for (size_t i = 0; i < list.size(); ++i) {
        timeOut[i] = list[i].time;
        valueOut[i] = list[i].value;
    }
    SafeArrayUnaccessData(timeArray);
    SafeArrayUnaccessData(valueArray);
    *times = timeArray;
    *values = valueArray;
    return S_OK;
}
