// A minimal Harkwave host in C++ (any compiler): plays a WAV file through the
// registered filter in a graph of the system's filter graph manager and
// prints the report as "time,value" lines, from IAudioAnalysisResults.
//   host.exe FILE.wav
#include <windows.h>
#include <control.h>
#include <wrl/client.h>

#include <cstdio>

#include <harkwave/harkwave_interfaces.h>

using Microsoft::WRL::ComPtr;

namespace {

// Returns 1 so that a caller can print the error and leave with a failing exit status in one
// statement.
int Fail(const char* what, HRESULT hr) {
    std::fprintf(stderr, "host: %s failed (0x%08lX)\n", what, static_cast<unsigned long>(hr));
    return 1;
}

// A BSTR owned by its object.
class Text {
public:
    explicit Text(const wchar_t* text) : value(SysAllocString(text)) {}
    ~Text() { SysFreeString(value); }
    // A copy would hold the same BSTR, and the second destructor would free it again.
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    BSTR Get() const { return value; }

private:
    BSTR value;
};

// From NewGraph on, hr carries the first failure down the chain: each guarded step is skipped once
// one has failed, and a single check reports it.
int Analyse(const wchar_t* file) {
    ComPtr<IAudioAnalysisAutomation> filter;
    HRESULT hr = CoCreateInstance(CLSID_AudioAnalysisFilter, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IAudioAnalysisAutomation, reinterpret_cast<void**>(filter.GetAddressOf()));
    if (FAILED(hr)) return Fail("creating the filter (is harkwave.dll registered?)", hr);
    Text name(L"Harkwave");
    Text path(file);
    ComPtr<IDispatch> graph;
    ComPtr<IMediaControl> control;
    double duration = 0;
    VARIANT_BOOL ended = VARIANT_FALSE;
    VARIANT_BOOL stored = VARIANT_FALSE;
    hr = filter->NewGraph(name.Get(), &graph);
    if (SUCCEEDED(hr)) hr = graph.As(&control);
    if (SUCCEEDED(hr)) hr = control->RenderFile(path.Get());
    // Read once the file is rendered and before Run, so the time range spans 0 to the duration
    // when playback starts.
    if (SUCCEEDED(hr)) hr = filter->get_StreamDuration(&duration);
    if (SUCCEEDED(hr)) hr = filter->SetTimeRange(0, duration);
    if (SUCCEEDED(hr)) hr = control->Run();
    if (SUCCEEDED(hr)) hr = filter->WaitForStreamEnd(3600, &ended);
    // Runs even after a failed step, as long as control was obtained. Its result is dropped so
    // that hr keeps the earlier error.
    if (control) control->Stop();
    // A wait can succeed without the stream having ended, so that case is turned into a failure
    // here.
    if (SUCCEEDED(hr) && ended != VARIANT_TRUE) hr = E_FAIL;
    if (SUCCEEDED(hr)) hr = filter->CommitSegment(&stored);
    if (SUCCEEDED(hr)) hr = filter->ResetAnalysis();
    if (FAILED(hr)) return Fail("playing the file", hr);

    // The same seconds through the results interface: two arrays.
    ComPtr<IAudioAnalysisResults> results;
    SAFEARRAY* times = nullptr;
    SAFEARRAY* values = nullptr;
    hr = filter.As(&results);
    if (SUCCEEDED(hr)) hr = results->GetReport(&times, &values);
    if (FAILED(hr)) return Fail("reading the report", hr);
    // Stays -1 if the bound can't be read, so the loop prints no rows. The bound is inclusive:
    // three elements indexed from 0 give 2.
    LONG last = -1;
    SafeArrayGetUBound(times, 1, &last);
    std::printf("time,value\n");
    for (LONG i = 0; i <= last; ++i) {
        // SafeArrayGetElement copies a whole element into the buffer, so these types must match
        // the arrays' element sizes.
        LONGLONG time = 0;
        LONG value = 0;
        SafeArrayGetElement(times, &i, &time);
        SafeArrayGetElement(values, &i, &value);
        std::printf("%lld,%ld\n", static_cast<long long>(time), static_cast<long>(value));
    }
    SafeArrayDestroy(times);
    SafeArrayDestroy(values);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: host FILE.wav\n");
        return 2;
    }
    // A failed CoInitializeEx must not be paired with CoUninitialize, hence the early return.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    // The COM pointers are locals of Analyse, so they are released before CoUninitialize runs.
    const int status = Analyse(argv[1]);
    CoUninitialize();
    return status;
}
