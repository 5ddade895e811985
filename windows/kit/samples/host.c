/* A minimal Harkwave host in C: plays a WAV file through the registered
 * filter in a graph of the system's filter graph manager and prints the
 * report as "time,value" lines (start of each second in 100 ns units,
 * (class - 1) * 100 + confidence in percent).
 *   host.exe FILE.wav */
#define COBJMACROS
#include <windows.h>
#include <control.h>
#include <stdio.h>

#include <harkwave/harkwave_interfaces.h>

/* Returns 1 so that callers can pass the result on as the exit status. */
static int Fail(const char* what, HRESULT hr) {
    fprintf(stderr, "host: %s failed (0x%08lX)\n", what, (unsigned long)hr);
    return 1;
}

/* Each step runs only if hr still holds success, so the first failure skips the rest and is the
   one reported, while the cleanup at the end runs on every path. */
static int Analyse(IAudioAnalysisAutomation* filter, const wchar_t* file) {
    BSTR name = SysAllocString(L"Harkwave");
    BSTR path = SysAllocString(file);
    IDispatch* graph = NULL;
    IMediaControl* control = NULL;
    VARIANT report;
    VARIANT_BOOL ended = VARIANT_FALSE, stored = VARIANT_FALSE;
    double duration = 0;
    LONG rows = -1, i;
    HRESULT hr = IAudioAnalysisAutomation_NewGraph(filter, name, &graph);
    if (SUCCEEDED(hr)) hr = IDispatch_QueryInterface(graph, &IID_IMediaControl, (void**)&control);
    if (SUCCEEDED(hr)) hr = IMediaControl_RenderFile(control, path);
    if (SUCCEEDED(hr)) hr = IAudioAnalysisAutomation_get_StreamDuration(filter, &duration);
    /* The range runs from 0 to the full stream duration, which is queried after RenderFile has
       built the graph for the file. */
    if (SUCCEEDED(hr)) hr = IAudioAnalysisAutomation_SetTimeRange(filter, 0, duration);
    if (SUCCEEDED(hr)) hr = IMediaControl_Run(control);
    if (SUCCEEDED(hr)) hr = IAudioAnalysisAutomation_WaitForStreamEnd(filter, 3600, &ended);
    /* Runs after a failed step as well, so the graph is stopped before the results are read or the
       objects released. */
    if (control) IMediaControl_Stop(control);
    /* The wait can succeed as a call without the stream having ended; that counts as a failure
       here, so no partial report is printed. */
    if (SUCCEEDED(hr) && ended != VARIANT_TRUE) hr = E_FAIL;
    if (SUCCEEDED(hr)) hr = IAudioAnalysisAutomation_CommitSegment(filter, &stored);
    if (SUCCEEDED(hr)) hr = IAudioAnalysisAutomation_ResetAnalysis(filter);
    /* Initialised outside the chain because VariantClear runs even when Report was never called. */
    VariantInit(&report);
    if (SUCCEEDED(hr)) hr = IAudioAnalysisAutomation_Report(filter, &report);
    /* The upper bound is the last row index, not a count: 9 means ten rows, and -1 means none, so
       only the heading is printed. */
    if (SUCCEEDED(hr)) hr = SafeArrayGetUBound(V_ARRAY(&report), 1, &rows);
    if (SUCCEEDED(hr)) {
        printf("time,value\n");
        for (i = 0; i <= rows; ++i) {
            LONG cell[2];
            VARIANT time, value;
            VariantInit(&time);
            VariantInit(&value);
            cell[0] = i;
            cell[1] = 0;
            SafeArrayGetElement(V_ARRAY(&report), cell, &time); /* seconds, a double */
            cell[1] = 1;
            SafeArrayGetElement(V_ARRAY(&report), cell, &value); /* a long */
            /* Seconds become 100 ns units, with any fraction cut off: 1.5 gives 15000000. V_R8 and
               V_I4 read the stored value without converting it, so the cell types have to be
               exactly these. */
            printf("%lld,%ld\n", (long long)(V_R8(&time) * 10000000.0), (long)V_I4(&value));
        }
    }
    VariantClear(&report);
    if (control) IMediaControl_Release(control);
    if (graph) IDispatch_Release(graph);
    SysFreeString(name);
    SysFreeString(path);
    return FAILED(hr) ? Fail("analysing the file", hr) : 0;
}

/* Exit status: 0 for success, 1 for a failed step, 2 for wrong usage. */
int wmain(int argc, wchar_t** argv) {
    IAudioAnalysisAutomation* filter = NULL;
    HRESULT hr;
    int status;
    if (argc != 2) {
        fprintf(stderr, "usage: host FILE.wav\n");
        return 2;
    }
    if (FAILED(CoInitializeEx(NULL, COINIT_APARTMENTTHREADED))) return 1;
    hr = CoCreateInstance(&CLSID_AudioAnalysisFilter, NULL, CLSCTX_INPROC_SERVER, &IID_IAudioAnalysisAutomation,
                          (void**)&filter);
    status = FAILED(hr) ? Fail("creating the filter (is harkwave.dll registered?)", hr) : Analyse(filter, argv[1]);
    /* Has to come before CoUninitialize, which may unload the DLL that holds the filter's code. */
    if (filter) IAudioAnalysisAutomation_Release(filter);
    CoUninitialize();
    return status;
}
