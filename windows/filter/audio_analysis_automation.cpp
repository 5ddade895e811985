#include "windows/filter/audio_analysis_automation.h"

#include <oleauto.h>
#include <control.h>
#include <uuids.h>

#include <cmath>
#include <cwchar>

#include "windows/filter/audio_analysis_filter.h"
#include "windows/filter/automation_type_info.h"
#include "windows/filter/variant_rows.h"
#include "host/host_units.h"

namespace {

// The name buffer of IAudioAnalysisControl::GetName: 260 characters and the terminator.
constexpr size_t kNameBuffer = 261;
// Columns of a second's row: class, confidence, run start, run end, run length.
constexpr ULONG kSecondColumns = 5;

// A BSTR as the wide string the control interface takes: a null BSTR is the
// empty string; one with a null character inside names something else and
// is refused.
HRESULT AsWideString(BSTR text, const wchar_t** out) {
    if (!text) {
        *out = L"";
        return S_OK;
    }
    if (std::wcslen(text) != SysStringLen(text)) return E_INVALIDARG;
    *out = text;
    return S_OK;
}

// Seconds as a double to 100 ns units, to the nearest unit; E_INVALIDARG for
// what is not a finite time within the 64-bit range.
HRESULT SecondsToUnits(double seconds, REFERENCE_TIME* units) {
    const double scaled = seconds * static_cast<double>(kUnitsPerSecond);
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18) return E_INVALIDARG;
    *units = std::llround(scaled);
    return S_OK;
}

double UnitsToSeconds(LONGLONG units) { return static_cast<double>(units) / static_cast<double>(kUnitsPerSecond); }

// Two safe arrays of GetReport, destroyed with the object.
struct ReportArrays {
    SAFEARRAY* times = nullptr;
    SAFEARRAY* values = nullptr;
    ReportArrays() = default;
    ReportArrays(const ReportArrays&) = delete;
    ReportArrays& operator=(const ReportArrays&) = delete;
    ~ReportArrays() {
        if (times) SafeArrayDestroy(times);
        if (values) SafeArrayDestroy(values);
    }
};

HRESULT ArrayLength(SAFEARRAY* array, ULONG* length) {
    LONG lower = 0;
    LONG upper = -1;
    if (FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper))) return E_FAIL;
    *length = static_cast<ULONG>(upper - lower + 1);
    return S_OK;
}

}  // namespace

HRESULT STDMETHODCALLTYPE CAudioAnalysisAutomation::QueryInterface(REFIID riid, void** ppv) {
    return filter->GetOwner()->QueryInterface(riid, ppv);
}

ULONG STDMETHODCALLTYPE CAudioAnalysisAutomation::AddRef() { return filter->GetOwner()->AddRef(); }

ULONG STDMETHODCALLTYPE CAudioAnalysisAutomation::Release() { return filter->GetOwner()->Release(); }

HRESULT CAudioAnalysisAutomation::TypeInfo(ITypeInfo** info) {
    CAutoLock guard(&typeInfoLock);
    if (!typeInfo) {
        const HRESULT hr = LoadAutomationTypeInfo(typeInfo.ReleaseAndGetAddressOf());
        if (FAILED(hr)) return hr;
    }
    *info = typeInfo.Get();
    (*info)->AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CAudioAnalysisAutomation::GetTypeInfoCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CAudioAnalysisAutomation::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
    if (!info) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    return TypeInfo(info);
}

HRESULT STDMETHODCALLTYPE CAudioAnalysisAutomation::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID,
                                                                 DISPID* ids) {
    if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    Microsoft::WRL::ComPtr<ITypeInfo> info;
    const HRESULT hr = TypeInfo(info.GetAddressOf());
    if (FAILED(hr)) return hr;
    return DispGetIDsOfNames(info.Get(), names, count, ids);
}

HRESULT STDMETHODCALLTYPE CAudioAnalysisAutomation::Invoke(DISPID id, REFIID riid, LCID, WORD flags,
                                                          DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                                          UINT* badArgument) {
    if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    Microsoft::WRL::ComPtr<ITypeInfo> info;
    const HRESULT hr = TypeInfo(info.GetAddressOf());
    if (FAILED(hr)) return hr;
    return DispInvoke(static_cast<IAudioAnalysisAutomation*>(this), info.Get(), id, flags, params, result, exception,
                      badArgument);
}

HRESULT STDMETHODCALLTYPE CAudioAnalysisAutomation::get_Name(BSTR* name) {
    if (!name) return E_POINTER;
    *name = nullptr;
    wchar_t buffer[kNameBuffer] = {};
    const HRESULT hr = filter->GetName(buffer);
    if (FAILED(hr)) return hr;
    *name = SysAllocString(buffer);
    return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT STDMETHODCALLTYPE CAudioAnalysisAutomation::put_Name(BSTR name) {
    const wchar_t* text = nullptr;
    const HRESULT hr = AsWideString(name, &text);
    return FAILED(hr) ? hr : filter->SetName(text);
}

HRESULT STDMETHODCALLTYPE CAudioAnalysisAutomation::OpenResultFile(BSTR path) {
    const wchar_t* text = nullptr;
    const HRESULT hr = AsWideString(path, &text);
    return FAILED(hr) ? hr : filter->OpenResultFile(text);
}

HRESULT STDMETHODCALLTYPE CAudioAnalysisAutomation::SetTimeRange(double startSeconds, double stopSeconds) {
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    if (FAILED(SecondsToUnits(startSeconds, &start)) || FAILED(SecondsToUnits(stopSeconds, &stop))) {
        return E_INVALIDARG;
    }
    return filter->SetTimeRange(start, stop);
}

HRESULT CAudioAnalysisAutomation::RangeEnd(bool first, double* seconds) {
    if (!seconds) return E_POINTER;
    *seconds = 0;
    LONGLONG start = 0;
    LONGLONG stop = 0;
    const HRESULT hr = filter->GetTimeRange(&start, &stop);
    if (FAILED(hr)) return hr;
    *seconds = static_cast<double>(first ? start : stop);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CAudioAnalysisAutomation::get_RangeStart(double* seconds) { return RangeEnd(true, seconds); }

HRESULT STDMETHODCALLTYPE CAudioAnalysisAutomation::get_RangeStop(double* seconds) { return RangeEnd(false, seconds); }

HRESULT STDMETHODCALLTYPE CAudioAnalysisAutomation::CommitSegment(VARIANT_BOOL* stored) {
    if (!stored) return E_POINTER;
    *stored = VARIANT_FALSE;
    const HRESULT hr = filter->CommitSegment();
    if (FAILED(hr)) return hr;
    *stored = hr == S_OK ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CAudioAnalysisAutomation::ResetAnalysis() { return filter->ResetAnalysis(); }

HRESULT STDMETHODCALLTYPE CAudioAnalysisAutomation::Report(VARIANT* rows) {
    if (!rows) return E_POINTER;
    VariantInit(rows);
    ReportArrays report;
    HRESULT hr = filter->GetReport(&report.times, &report.values);
    if (FAILED(hr)) return hr;
    ULONG n = 0;
    if (FAILED(ArrayLength(report.times, &n))) return E_FAIL;
    VariantRows table(n, 2);
    if (!table.Valid()) return E_OUTOFMEMORY;
    for (ULONG i = 0; i < n; ++i) {
        LONG index = static_cast<LONG>(i);
        LONGLONG time = 0;
        LONG value = 0;
        if (FAILED(SafeArrayGetElement(report.times, &index, &time)) ||
            FAILED(SafeArrayGetElement(report.values, &index, &value))) {
            return E_FAIL;
        }
        if (!table.SetDouble(i, 0, UnitsToSeconds(time)) || !table.SetLong(i, 1, value)) return E_OUTOFMEMORY;
    }
    table.Detach(rows);
    return S_OK;
}

HRESULT CAudioAnalysisAutomation::SecondRows(LONG segment, VARIANT* rows) {
    if (!rows) return E_POINTER;
    VariantInit(rows);
    LONG count = 0;
    HRESULT hr = S_OK;
    if (segment < 0) {
        hr = filter->GetSecondCount(&count);
    } else {
        LONGLONG start = 0;
        LONGLONG stop = 0;
        hr = filter->GetSegment(segment, &start, &stop, &count);
    }
    if (FAILED(hr)) return hr;
    VariantRows table(static_cast<ULONG>(count), kSecondColumns);
    if (!table.Valid()) return E_OUTOFMEMORY;
    for (LONG i = 0; i < count; ++i) {
        LONG classId = 0;
        double confidence = 0;
        LONG runStart = 0;
        LONG runEnd = 0;
        LONG runLength = 0;
        hr = segment < 0 ? filter->GetSecond(i, &classId, &confidence, &runStart, &runEnd, &runLength)
                         : filter->GetSegmentSecond(segment, i, &classId, &confidence, &runStart, &runEnd, &runLength);
        if (FAILED(hr)) return hr;  // the list changed meanwhile
        const auto row = static_cast<ULONG>(i);
        if (!table.SetLong(row, 0, classId) || !table.SetDouble(row, 1, confidence) ||
            !table.SetLong(row, 2, runStart) || !table.SetLong(row, 3, runEnd) || !table.SetLong(row, 4, runLength)) {
            return E_OUTOFMEMORY;
        }
    }
    table.Detach(rows);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CAudioAnalysisAutomation::Seconds(VARIANT* rows) { return SecondRows(-1, rows); }

HRESULT STDMETHODCALLTYPE CAudioAnalysisAutomation::SegmentSeconds(LONG segment, VARIANT* rows) {
    if (segment < 0) return E_INVALIDARG;
    return SecondRows(segment, rows);
}

HRESULT STDMETHODCALLTYPE CAudioAnalysisAutomation::Segments(VARIANT* rows) {
    if (!rows) return E_POINTER;
    VariantInit(rows);
    LONG count = 0;
    HRESULT hr = filter->GetSegmentCount(&count);
    if (FAILED(hr)) return hr;
    VariantRows table(static_cast<ULONG>(count), 3);
    if (!table.Valid()) return E_OUTOFMEMORY;
    for (LONG i = 0; i < count; ++i) {
        LONGLONG start = 0;
        LONGLONG stop = 0;
        LONG seconds = 0;
        hr = filter->GetSegment(i, &start, &stop, &seconds);
        if (FAILED(hr)) return hr;  // the store changed meanwhile
        const auto row = static_cast<ULONG>(i);
        if (!table.SetDouble(row, 0, static_cast<double>(start)) || !table.SetDouble(row, 1, static_cast<double>(stop)) ||
            !table.SetLong(row, 2, seconds)) {
            return E_OUTOFMEMORY;
        }
    }
    table.Detach(rows);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CAudioAnalysisAutomation::get_LastSampleTime(double* seconds) {
    if (!seconds) return E_POINTER;
    *seconds = 0;
    REFERENCE_TIME time = 0;
    const HRESULT hr = filter->GetLastSampleTime(&time);
    if (FAILED(hr)) return hr;
    *seconds = UnitsToSeconds(time);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CAudioAnalysisAutomation::AddToGraph(IUnknown* graph, BSTR name) {
    if (!graph) return E_POINTER;
    const wchar_t* text = nullptr;
    HRESULT hr = AsWideString(name, &text);
    if (FAILED(hr)) return hr;
    Microsoft::WRL::ComPtr<IFilterGraph> filterGraph;
    hr = graph->QueryInterface(IID_PPV_ARGS(&filterGraph));
    if (FAILED(hr)) return hr;
    return filterGraph->AddFilter(static_cast<IBaseFilter*>(filter), text);
}

HRESULT STDMETHODCALLTYPE CAudioAnalysisAutomation::NewGraph(BSTR name, IDispatch** graph) {
    if (!graph) return E_POINTER;
    *graph = nullptr;
    // IMediaControl is the manager's dual interface; some managers answer
    // IDispatch itself with none.
    Microsoft::WRL::ComPtr<IMediaControl> created;
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&created));
    if (SUCCEEDED(hr)) hr = AddToGraph(created.Get(), name);
    if (FAILED(hr)) return hr;
    *graph = created.Detach();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CAudioAnalysisAutomation::get_StreamEnded(VARIANT_BOOL* ended) {
    if (!ended) return E_POINTER;
    *ended = filter->StreamEnded() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CAudioAnalysisAutomation::get_StreamDuration(double* seconds) {
    if (!seconds) return E_POINTER;
    *seconds = 0;
    Microsoft::WRL::ComPtr<IMediaSeeking> seeking;
    HRESULT hr = QueryInterface(IID_PPV_ARGS(&seeking));
    LONGLONG duration = 0;
    if (SUCCEEDED(hr)) hr = seeking->GetDuration(&duration);
    if (FAILED(hr)) return hr;
    *seconds = UnitsToSeconds(duration);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CAudioAnalysisAutomation::WaitForStreamEnd(double timeoutSeconds, VARIANT_BOOL* ended) {
    if (!ended) return E_POINTER;
    *ended = VARIANT_FALSE;
    if (!(timeoutSeconds >= 0) || !std::isfinite(timeoutSeconds)) return E_INVALIDARG;
    // The pin keeps a mark, not an event: looked at every few milliseconds.
    constexpr DWORD kPollMilliseconds = 5;
    const ULONGLONG limit = GetTickCount64() + static_cast<ULONGLONG>(timeoutSeconds * 1000.0);
    for (;;) {
        if (filter->StreamEnded()) {
            *ended = VARIANT_TRUE;
            return S_OK;
        }
        if (GetTickCount64() >= limit) return S_OK;
        Sleep(kPollMilliseconds);
    }
}
