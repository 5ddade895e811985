// The filter base: IBaseFilter (with IMediaFilter and IPersist) and IAMovieSetup
// over the pins that a derived filter supplies through GetPinCount and GetPin.
//
// State changes run under the filter lock: Pause from stopped activates the
// connected pins, Run also tells them the run has begun, Stop deactivates them.
// The graph and its event sink are held without references: the graph owns
// the filter, and tells it when it leaves (JoinFilterGraph with null).
#ifndef HARKWAVE_WINDOWS_FRAMEWORK_BASE_FILTER_H
#define HARKWAVE_WINDOWS_FRAMEWORK_BASE_FILTER_H

#include <windows.h>
#include <strmif.h>

#include "windows/framework/critical_section.h"
#include "windows/framework/setup_data.h"
#include "windows/framework/unknown.h"

class CBasePin;

class CBaseFilter : public CUnknown, public IBaseFilter, public IAMovieSetup {
public:
    // lock: the filter lock, owned by the derived filter, shared with its pins.
    CBaseFilter(const wchar_t* name, IUnknown* outer, CCritSec* lock, REFCLSID clsid);
    ~CBaseFilter() override;

    HARKWAVE_DELEGATE_UNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IPersist
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;

    // IMediaFilter
    HRESULT STDMETHODCALLTYPE Stop() override;
    HRESULT STDMETHODCALLTYPE Pause() override;
    HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) override;
    HRESULT STDMETHODCALLTYPE GetState(DWORD timeoutMs, FILTER_STATE* state) override;
    HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock* clock) override;
    HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock** clock) override;

    // IBaseFilter
    HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** pins) override;
    HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR id, IPin** pin) override;
    HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO* info) override;
    HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
    HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR* info) override;

    // IAMovieSetup: S_FALSE when the filter has no setup data.
    HRESULT STDMETHODCALLTYPE Register() override;
    HRESULT STDMETHODCALLTYPE Unregister() override;

    // The pins; GetPin may return null for a pin that could not be made.
    virtual int GetPinCount() = 0;
    virtual CBasePin* GetPin(int n) = 0;
    virtual const AMOVIESETUP_FILTER* GetSetupData() { return nullptr; }

    // Sends an event to the graph's event sink, if the filter is in a graph.
    HRESULT NotifyEvent(long code, LONG_PTR param1, LONG_PTR param2);

    // Read under the filter lock, or accept a momentary answer.
    bool IsStopped() const { return state == State_Stopped; }
    bool IsRunning() const { return state == State_Running; }
    CCritSec* FilterLock() const { return lock; }

protected:
    CCritSec* const lock;

private:
    const CLSID clsid;
    volatile FILTER_STATE state = State_Stopped;
    REFERENCE_TIME startTime = 0;
    IReferenceClock* clock = nullptr;       // counted
    IFilterGraph* graph = nullptr;          // not counted
    IMediaEventSink* eventSink = nullptr;   // not counted
    WCHAR graphName[MAX_FILTER_NAME] = {};  // name given by the graph
};

#endif
