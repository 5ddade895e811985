/*
 * Carries state changes from the graph to the pins and keeps the filter's clock, graph and name.
 * Stop, Pause and Run walk the pins by index, skip null and unconnected ones, and call Inactive,
 * Active or Run on the rest. These calls, the clock, graph membership and FindPin share the filter
 * lock; GetState, EnumPins and NotifyEvent do not take it.
 */
#include "windows/framework/base_filter.h"

#include <cwchar>
#include <vfwmsgs.h>
#include <new>

#include "windows/framework/base_pin.h"
#include "windows/framework/enum_pins.h"

CBaseFilter::CBaseFilter(const wchar_t* name, IUnknown* outer, CCritSec* filterLock, REFCLSID id)
    : CUnknown(name, outer), lock(filterLock), clsid(id) {}

CBaseFilter::~CBaseFilter() {
    if (clock) clock->Release();
}

HRESULT STDMETHODCALLTYPE CBaseFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    // IBaseFilter derives from IMediaFilter, which derives from IPersist, so one pointer serves
    // all three. IAMovieSetup is a separate base and needs its own cast.
    if (IsEqualIID(riid, IID_IBaseFilter) || IsEqualIID(riid, IID_IMediaFilter) ||
        IsEqualIID(riid, IID_IPersist)) {
        return GetInterface(static_cast<IBaseFilter*>(this), ppv);
    }
    if (IsEqualIID(riid, IID_IAMovieSetup)) {
        return GetInterface(static_cast<IAMovieSetup*>(this), ppv);
    }
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT STDMETHODCALLTYPE CBaseFilter::GetClassID(CLSID* id) {
    if (!id) return E_POINTER;
    *id = clsid;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::Stop() {
    CAutoLock guard(lock);
    HRESULT result = S_OK;
    if (state != State_Stopped) {
        for (int i = 0; i < GetPinCount(); ++i) {
            CBasePin* pin = GetPin(i);
            if (pin && pin->IsConnected()) {
                HRESULT hr = pin->Inactive();
                // A failing pin does not end the loop: the remaining pins are still deactivated
                // and the filter still becomes stopped. If pins 0 and 1 both fail, the caller gets
                // pin 0's code.
                if (FAILED(hr) && SUCCEEDED(result)) result = hr;
            }
        }
    }
    state = State_Stopped;
    return result;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::Pause() {
    CAutoLock guard(lock);
    // Pausing a running filter only changes the state, as its pins are active already.
    if (state == State_Stopped) {
        for (int i = 0; i < GetPinCount(); ++i) {
            CBasePin* pin = GetPin(i);
            if (pin && pin->IsConnected()) {
                HRESULT hr = pin->Active();
                if (FAILED(hr)) return hr;
            }
        }
    }
    state = State_Paused;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::Run(REFERENCE_TIME start) {
    CAutoLock guard(lock);
    if (state == State_Stopped) {
        // A stopped filter goes through Pause so that its pins are active before they are told to
        // run. Pause takes the lock this thread already holds, so the lock must allow re-entry.
        HRESULT hr = Pause();
        if (FAILED(hr)) return hr;
    }
    startTime = start;
    // Read before the state is overwritten: a second Run while running stores the new start time
    // but does not call the pins again.
    bool wasRunning = state == State_Running;
    state = State_Running;
    if (!wasRunning) {
        for (int i = 0; i < GetPinCount(); ++i) {
            CBasePin* pin = GetPin(i);
            if (pin && pin->IsConnected()) {
                HRESULT hr = pin->Run(start);
                if (FAILED(hr)) return hr;
            }
        }
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::GetState(DWORD /*timeoutMs*/, FILTER_STATE* current) {
    // Stop, Pause and Run set the state before they return, so there is nothing to wait for and
    // the timeout goes unused.
    if (!current) return E_POINTER;
    *current = state;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::SetSyncSource(IReferenceClock* newClock) {
    CAutoLock guard(lock);
    // AddRef comes before Release, so that setting the clock already held cannot drop its last
    // reference. Null clears the clock.
    if (newClock) newClock->AddRef();
    if (clock) clock->Release();
    clock = newClock;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::GetSyncSource(IReferenceClock** current) {
    if (!current) return E_POINTER;
    CAutoLock guard(lock);
    *current = clock;
    if (clock) clock->AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::EnumPins(IEnumPins** pins) {
    if (!pins) return E_POINTER;
    *pins = nullptr;
    auto* enumerator = new (std::nothrow) CEnumPins(this, 0);
    if (!enumerator) return E_OUTOFMEMORY;
    return enumerator->NonDelegatingQueryInterface(IID_IEnumPins, reinterpret_cast<void**>(pins));
}

HRESULT STDMETHODCALLTYPE CBaseFilter::FindPin(LPCWSTR id, IPin** pin) {
    if (!pin) return E_POINTER;
    *pin = nullptr;
    if (!id) return E_POINTER;
    CAutoLock guard(lock);
    for (int i = 0; i < GetPinCount(); ++i) {
        CBasePin* candidate = GetPin(i);
        if (candidate && std::wcscmp(candidate->Name(), id) == 0) {
            *pin = candidate;
            candidate->AddRef();
            return S_OK;
        }
    }
    *pin = nullptr;
    return VFW_E_NOT_FOUND;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::QueryFilterInfo(FILTER_INFO* info) {
    if (!info) return E_POINTER;
    CAutoLock guard(lock);
    std::wcsncpy(info->achName, graphName, MAX_FILTER_NAME - 1);
    info->achName[MAX_FILTER_NAME - 1] = L'\0';
    // The caller gets its own reference to the graph.
    info->pGraph = graph;
    if (graph) graph->AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::JoinFilterGraph(IFilterGraph* newGraph, LPCWSTR name) {
    CAutoLock guard(lock);
    graph = newGraph;
    // Cleared first, so that leaving the graph, or joining one without an event sink, keeps no
    // pointer to the old sink.
    eventSink = nullptr;
    if (graph) {
        // Kept without a reference, like the graph itself, which owns us.
        IMediaEventSink* sink = nullptr;
        if (SUCCEEDED(graph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink))) &&
            sink) {
            eventSink = sink;
            sink->Release();
        }
    }
    graphName[0] = L'\0';
    if (name) {
        // wcsncpy writes no terminator when the name has 127 characters or more, so the last
        // element is set by hand and a longer name is cut.
        std::wcsncpy(graphName, name, MAX_FILTER_NAME - 1);
        graphName[MAX_FILTER_NAME - 1] = L'\0';
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::QueryVendorInfo(LPWSTR* info) {
    if (!info) return E_POINTER;
    *info = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::Register() {
    // Registration with the mapper is the server's job; a filter object with
    // setup data would hand it to the mapper here.
    return GetSetupData() ? E_NOTIMPL : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::Unregister() { return GetSetupData() ? E_NOTIMPL : S_FALSE; }

HRESULT CBaseFilter::NotifyEvent(long code, LONG_PTR param1, LONG_PTR param2) {
    // Read once, so that the null test and the call use the same pointer.
    IMediaEventSink* sink = eventSink;
    if (!sink) return E_NOTIMPL;
    return sink->Notify(code, param1, param2);
}
