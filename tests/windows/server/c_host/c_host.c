/* A host in C, built from the widl-generated harkwave_interfaces.h alone (no
 * C++ header of the project): loads harkwave.dll, plays a WAV file through
 * the system's source and WAVE parser into the filter, closes the stretch,
 * has the results reported to a sink written here in C, and checks that
 * IAudioAnalysisResults gives the same report. Prints the report as
 * "time,value" lines.
 *   c_host.exe SERVER.dll FILE.wav */
#define COBJMACROS
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <control.h>
#include <evcode.h>
#include <strmif.h>
#include <uuids.h>

#include "harkwave_interfaces.h"

/* Takes the filter from the DLL's own export, without registration, plays a file into it and
   fetches the report twice: through callbacks into Sink and as two SAFEARRAYs, which must agree
   entry by entry. Sink is a COM object laid out by hand, with the interface as its first member;
   times and values are parallel arrays with count entries in use and room for capacity. Its
   callbacks only flag a wrong call, and Run looks at the flag after ReportResults. Run needs COM
   initialised by wmain and must detach the sink before its stack frame ends. */
typedef struct {
    IAnalysisResultSink iface;
    LONG references;
    DWORD cookie;
    int wrongCall; /* a reserved entry was called, or another cookie or constant came */
    LONGLONG* times;
    LONG* values;
    size_t count, capacity;
} Sink;

/* The cast holds because iface is the first member of Sink; moving it would break the callbacks. */
static Sink* SinkOf(IAnalysisResultSink* iface) { return (Sink*)iface; }

static HRESULT STDMETHODCALLTYPE SinkQueryInterface(IAnalysisResultSink* iface, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, &IID_IUnknown) || IsEqualIID(riid, &IID_IAnalysisResultSink)) {
        *ppv = iface;
        /* The pointer handed out carries its own reference, which the caller releases. */
        IAnalysisResultSink_AddRef(iface);
        return S_OK;
    }
    *ppv = NULL;
    return E_NOINTERFACE;
}
static ULONG STDMETHODCALLTYPE SinkAddRef(IAnalysisResultSink* iface) {
    return (ULONG)InterlockedIncrement(&SinkOf(iface)->references);
}
/* Nothing is freed at zero, because the sink lives on Run's stack. */
static ULONG STDMETHODCALLTYPE SinkRelease(IAnalysisResultSink* iface) {
    return (ULONG)InterlockedDecrement(&SinkOf(iface)->references);
}
/* Fills the reserved slots of the table. A call is noted for Run to find, since the caller may
   ignore the returned code. */
static HRESULT STDMETHODCALLTYPE SinkReserved(IAnalysisResultSink* iface) {
    SinkOf(iface)->wrongCall = 1;
    return E_NOTIMPL;
}
static HRESULT STDMETHODCALLTYPE SinkAddResult(IAnalysisResultSink* iface, DWORD cookie, LONG constant,
                                               LONGLONG time, LONG value) {
    Sink* sink = SinkOf(iface);
    /* A result with the wrong cookie or constant is still stored; the flag makes Run fail
       afterwards. */
    if (cookie != sink->cookie || constant != 64) sink->wrongCall = 1;
    if (sink->count == sink->capacity) {
        /* The capacity goes from 0 to 64, then 128, 256 and so on. */
        size_t capacity = sink->capacity ? 2 * sink->capacity : 64;
        LONGLONG* times = realloc(sink->times, capacity * sizeof *times);
        LONG* values = times ? realloc(sink->values, capacity * sizeof *values) : NULL;
        /* After a successful realloc the old block is gone, so the new pointer is kept even when
           growing values fails. Capacity rises only once both arrays have grown, so a failure
           leaves count and both arrays consistent and drops only this result. */
        if (times) sink->times = times;
        if (!times || !values) return E_OUTOFMEMORY;
        sink->values = values;
        sink->capacity = capacity;
    }
    sink->times[sink->count] = time;
    sink->values[sink->count] = value;
    ++sink->count;
    return S_OK;
}

/* The order is the binary contract of the interface: three IUnknown methods, eleven reserved
   slots, then AddResult as the fifteenth entry. A slot too many or too few would send the call to
   the wrong function. */
static IAnalysisResultSinkVtbl sinkTable = {
    SinkQueryInterface, SinkAddRef,   SinkRelease,  SinkReserved, SinkReserved,
    SinkReserved,       SinkReserved, SinkReserved, SinkReserved, SinkReserved,
    SinkReserved,       SinkReserved, SinkReserved, SinkReserved, SinkAddResult,
};

/* Returns 1 so that a caller can print the error and return the exit status in one statement. */
static int Fail(const char* what, HRESULT hr) {
    fprintf(stderr, "c_host: %s failed: 0x%08lx\n", what, (unsigned long)hr);
    return 1;
}

/* Returns the pin with a reference that the caller must release, or NULL when there is no output
   pin. */
static IPin* FirstOutputPin(IBaseFilter* filter) {
    IEnumPins* pins = NULL;
    IPin* pin = NULL;
    IPin* found = NULL;
    if (FAILED(IBaseFilter_EnumPins(filter, &pins))) return NULL;
    /* The fetched count may be NULL because only one pin is asked for at a time. */
    while (!found && IEnumPins_Next(pins, 1, &pin, NULL) == S_OK) {
        PIN_DIRECTION direction;
        if (SUCCEEDED(IPin_QueryDirection(pin, &direction)) && direction == PINDIR_OUTPUT) {
            /* The reference from Next passes to the caller here; pins that do not match are
               released in the other branch. */
            found = pin;
        } else {
            IPin_Release(pin);
        }
    }
    IEnumPins_Release(pins);
    return found;
}

/* The calling convention has to match the export, or the stack would be corrupted on 32-bit x86. */
typedef HRESULT(STDAPICALLTYPE* GetClassObjectFunction)(REFCLSID, REFIID, void**);

static int Run(const wchar_t* server, const wchar_t* file) {
    HMODULE module = LoadLibraryW(server);
    FARPROC entry;
    GetClassObjectFunction getClassObject;
    IClassFactory* factory = NULL;
    IBaseFilter* filter = NULL;
    IAudioAnalysisControl* control = NULL;
    IAudioAnalysisResults* results = NULL;
    IGraphBuilder* graph = NULL;
    IBaseFilter* source = NULL;
    IPin* sourceOut = NULL;
    IPin* input = NULL;
    IMediaControl* media = NULL;
    IMediaEvent* events = NULL;
    long code = 0;
    LONGLONG stop = 0;
    /* The values follow the order of the fields: the table, one reference held by Run, cookie 77,
       no wrong call, and empty arrays. */
    Sink sink = {{&sinkTable}, 1, 77, 0, NULL, NULL, 0, 0};
    SAFEARRAY* times = NULL;
    SAFEARRAY* values = NULL;
    LONGLONG* arrayTimes = NULL;
    LONG* arrayValues = NULL;
    LONG segments = 0;
    size_t i;
    HRESULT hr;

    if (!module) return Fail("LoadLibrary", HRESULT_FROM_WIN32(GetLastError()));
    entry = GetProcAddress(module, "DllGetClassObject");
    if (!entry) return Fail("DllGetClassObject", E_FAIL);
    /* Copies the address itself, as FARPROC and the real function have different signatures. */
    memcpy(&getClassObject, &entry, sizeof getClassObject);
    hr = getClassObject(&CLSID_AudioAnalysisFilter, &IID_IClassFactory, (void**)&factory);
    if (FAILED(hr)) return Fail("DllGetClassObject", hr);
    hr = IClassFactory_CreateInstance(factory, NULL, &IID_IBaseFilter, (void**)&filter);
    /* The factory is not needed once CreateInstance has returned, so it is released before the
       result is looked at, on success and failure alike. */
    IClassFactory_Release(factory);
    if (FAILED(hr)) return Fail("CreateInstance", hr);
    hr = IBaseFilter_QueryInterface(filter, &IID_IAudioAnalysisControl, (void**)&control);
    if (FAILED(hr)) return Fail("QueryInterface(IAudioAnalysisControl)", hr);
    hr = IBaseFilter_QueryInterface(filter, &IID_IAudioAnalysisResults, (void**)&results);
    if (FAILED(hr)) return Fail("QueryInterface(IAudioAnalysisResults)", hr);

    hr = CoCreateInstance(&CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER, &IID_IGraphBuilder, (void**)&graph);
    if (FAILED(hr)) return Fail("the filter graph", hr);
    hr = IGraphBuilder_AddFilter(graph, filter, L"Harkwave");
    if (FAILED(hr)) return Fail("AddFilter", hr);
    hr = IGraphBuilder_AddSourceFilter(graph, file, L"Source", &source);
    if (FAILED(hr)) return Fail("AddSourceFilter", hr);
    sourceOut = FirstOutputPin(source);
    if (!sourceOut) return Fail("the source's output pin", E_FAIL);
    hr = IBaseFilter_FindPin(filter, L"Input", &input);
    if (FAILED(hr)) return Fail("FindPin", hr);
    /* Connect may put other filters between the two pins; that is how the WAVE parser gets in when
       the source delivers the raw file. */
    hr = IGraphBuilder_Connect(graph, sourceOut, input);
    if (FAILED(hr)) return Fail("Connect", hr);

    /* Both pointers start as NULL, so the check below covers a failure of either query. */
    IGraphBuilder_QueryInterface(graph, &IID_IMediaControl, (void**)&media);
    IGraphBuilder_QueryInterface(graph, &IID_IMediaEvent, (void**)&events);
    if (!media || !events) return Fail("the graph's control interfaces", E_NOINTERFACE);
    hr = IMediaControl_Run(media);
    if (FAILED(hr)) return Fail("Run", hr);
    hr = IMediaEvent_WaitForCompletion(events, 60000, &code);
    /* A timeout after 60 seconds gives a failure code, but S_OK can also come with an abort event,
       so the event code is checked as well. */
    if (hr != S_OK || code != EC_COMPLETE) return Fail("WaitForCompletion", hr);
    /* The graph goes on running after EC_COMPLETE until it is told to stop. */
    IMediaControl_Stop(media);

    /* The stretch: from 0 to the end of the last whole second received. */
    hr = IAudioAnalysisResults_GetLastSampleTime(results, &stop);
    if (FAILED(hr)) return Fail("GetLastSampleTime", hr);
    /* Times are in units of 100 ns, 10000000 to the second. Integer division drops the part
       second: 25300000 becomes 2 and then 20000000. */
    stop = stop / 10000000 * 10000000;
    if (FAILED(hr = IAudioAnalysisControl_SetTimeRange(control, 0, stop))) return Fail("SetTimeRange", hr);
    if (FAILED(hr = IAudioAnalysisControl_CommitSegment(control))) return Fail("CommitSegment", hr);
    if (FAILED(hr = IAudioAnalysisControl_SetResultSink(control, &sink.iface, sink.cookie)))
        return Fail("SetResultSink", hr);
    if (FAILED(hr = IAudioAnalysisControl_ReportResults(control))) return Fail("ReportResults", hr);
    if (sink.wrongCall) return Fail("the sink's calls", E_UNEXPECTED);

    /* The same report through automation types. */
    if (FAILED(hr = IAudioAnalysisResults_GetSegmentCount(results, &segments)) || segments != 1)
        return Fail("GetSegmentCount", hr);
    if (FAILED(hr = IAudioAnalysisResults_GetReport(results, &times, &values))) return Fail("GetReport", hr);
    /* Both lengths are compared with the sink's before the loop uses its count to index the
       arrays. */
    if (times->rgsabound[0].cElements != sink.count || values->rgsabound[0].cElements != sink.count)
        return Fail("GetReport's length", E_UNEXPECTED);
    SafeArrayAccessData(times, (void**)&arrayTimes);
    SafeArrayAccessData(values, (void**)&arrayValues);
    for (i = 0; i < sink.count; ++i) {
        if (arrayTimes[i] != sink.times[i] || arrayValues[i] != sink.values[i]) return Fail("GetReport", E_UNEXPECTED);
    }
    /* The arrays must be unlocked first, since SafeArrayDestroy refuses a locked array. */
    SafeArrayUnaccessData(times);
    SafeArrayUnaccessData(values);
    SafeArrayDestroy(times);
    SafeArrayDestroy(values);

    printf("time,value\n");
    for (i = 0; i < sink.count; ++i) printf("%lld,%ld\n", (long long)sink.times[i], (long)sink.values[i]);

    /* Detaches the sink while it still exists, before the filter is released and this frame ends. */
    IAudioAnalysisControl_SetResultSink(control, NULL, 0);
    IMediaEvent_Release(events);
    IMediaControl_Release(media);
    IPin_Release(input);
    IPin_Release(sourceOut);
    IBaseFilter_Release(source);
    IGraphBuilder_Release(graph);
    IAudioAnalysisResults_Release(results);
    IAudioAnalysisControl_Release(control);
    IBaseFilter_Release(filter);
    free(sink.times);
    free(sink.values);
    /* Two empty reports would agree with each other, so a run without results counts as a failure. */
    return sink.count > 0 ? 0 : Fail("the report", E_UNEXPECTED);
}

/* Exits with 2 for wrong arguments and 1 for a failed run. */
int wmain(int argc, wchar_t** argv) {
    int status;
    if (argc != 3) {
        fprintf(stderr, "usage: c_host SERVER.dll FILE.wav\n");
        return 2;
    }
    /* Run creates COM objects and releases them on success, so its call has to lie between
       CoInitializeEx and CoUninitialize. */
    if (FAILED(CoInitializeEx(NULL, COINIT_MULTITHREADED))) return 1;
    status = Run(argv[1], argv[2]);
    CoUninitialize();
    return status;
}
