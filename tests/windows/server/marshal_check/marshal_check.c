/* Whether the registered server of this program's bitness serves a host
 * fully: the filter is created by its ProgID, and its results and automation
 * interfaces are marshalled to another apartment through the registered type
 * library and answer there. Prints one line per check; exits 0 when all held.
 *   marshal_check.exe */
#define COBJMACROS
#include <windows.h>
#include <stdio.h>

#include "harkwave_interfaces.h"

typedef struct {
    IStream* results;
    IStream* automation;
    HRESULT resultsCall;
    HRESULT automationCall;
} Marshalled;

/* In a multithreaded apartment: unmarshal both and call one method of each. */
static DWORD WINAPI CallFromAnotherApartment(void* argument) {
    Marshalled* m = (Marshalled*)argument;
    IAudioAnalysisResults* results = NULL;
    IAudioAnalysisAutomation* automation = NULL;
    LONG count = -1;
    BSTR name = NULL;
    CoInitializeEx(NULL, COINIT_MULTITHREADED);
    m->resultsCall = CoGetInterfaceAndReleaseStream(m->results, &IID_IAudioAnalysisResults, (void**)&results);
    if (SUCCEEDED(m->resultsCall)) m->resultsCall = IAudioAnalysisResults_GetSegmentCount(results, &count);
    m->automationCall =
        CoGetInterfaceAndReleaseStream(m->automation, &IID_IAudioAnalysisAutomation, (void**)&automation);
    if (SUCCEEDED(m->automationCall)) m->automationCall = IAudioAnalysisAutomation_get_Name(automation, &name);
    SysFreeString(name);
    if (results) IAudioAnalysisResults_Release(results);
    if (automation) IAudioAnalysisAutomation_Release(automation);
    CoUninitialize();
    return 0;
}

/* Waits for the thread while this apartment's messages flow (the calls come in as messages). */
static void WaitPumping(HANDLE thread) {
    for (;;) {
        MSG message;
        if (MsgWaitForMultipleObjects(1, &thread, FALSE, 30000, QS_ALLINPUT) != WAIT_OBJECT_0 + 1) return;
        while (PeekMessageW(&message, NULL, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
}

int main(void) {
    CLSID clsid;
    IUnknown* filter = NULL;
    Marshalled m = {NULL, NULL, E_FAIL, E_FAIL};
    HANDLE thread;
    HRESULT hr;
    int failed = 0;
    CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);
    hr = CLSIDFromProgID(L"Harkwave.AudioAnalysisFilter", &clsid);
    if (SUCCEEDED(hr)) hr = CoCreateInstance(&clsid, NULL, CLSCTX_INPROC_SERVER, &IID_IUnknown, (void**)&filter);
    printf("created by ProgID: 0x%08lX\n", (unsigned long)hr);
    if (FAILED(hr)) return 1;
    CoMarshalInterThreadInterfaceInStream(&IID_IAudioAnalysisResults, filter, &m.results);
    CoMarshalInterThreadInterfaceInStream(&IID_IAudioAnalysisAutomation, filter, &m.automation);
    thread = CreateThread(NULL, 0, CallFromAnotherApartment, &m, 0, NULL);
    if (thread) {
        WaitPumping(thread);
        CloseHandle(thread);
    }
    printf("IAudioAnalysisResults marshalled: 0x%08lX\n", (unsigned long)m.resultsCall);
    printf("IAudioAnalysisAutomation marshalled: 0x%08lX\n", (unsigned long)m.automationCall);
    failed = FAILED(m.resultsCall) || FAILED(m.automationCall);
    IUnknown_Release(filter);
    CoUninitialize();
    return failed;
}
