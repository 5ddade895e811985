/*
 * Decides whether samples may enter the filter and holds the allocator shared with the upstream
 * pin. CheckStreaming reads the flushing and error flags together with the filter's state, and
 * Receive answers with its result. The allocator comes from GetAllocator or NotifyAllocator, is
 * decommitted by Inactive, and is released by BreakConnect or the destructor.
 */
#include "windows/framework/base_input_pin.h"

#include <uuids.h>
#include <vfwmsgs.h>

#include "windows/framework/base_filter.h"

CBaseInputPin::CBaseInputPin(const wchar_t* objectName, CBaseFilter* owningFilter, CCritSec* filterLock,
                             HRESULT* phr, const wchar_t* name)
    : CBasePin(objectName, owningFilter, filterLock, phr, name, PINDIR_INPUT) {}

CBaseInputPin::~CBaseInputPin() {
    if (allocator) allocator->Release();
}

HRESULT STDMETHODCALLTYPE CBaseInputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IMemInputPin)) return GetInterface(static_cast<IMemInputPin*>(this), ppv);
    return CBasePin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT STDMETHODCALLTYPE CBaseInputPin::BeginFlush() {
    CAutoLock guard(lock);
    flushing = true;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseInputPin::EndFlush() {
    CAutoLock guard(lock);
    flushing = false;
    // An error met before the flush does not outlast it, so samples are accepted again.
    runtimeError = false;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseInputPin::GetAllocator(IMemAllocator** result) {
    if (!result) return E_POINTER;
    *result = nullptr;
    CAutoLock guard(lock);
    // Created on the first request and kept: later calls return the same allocator until
    // NotifyAllocator replaces it or BreakConnect drops it.
    if (!allocator) {
        HRESULT hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IMemAllocator, reinterpret_cast<void**>(&allocator));
        if (FAILED(hr)) {
            allocator = nullptr;
            return hr;
        }
    }
    *result = allocator;
    allocator->AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseInputPin::NotifyAllocator(IMemAllocator* chosen, BOOL isReadOnly) {
    if (!chosen) return E_POINTER;
    CAutoLock guard(lock);
    // The chosen allocator may be the one already held, so it is counted before the old reference
    // goes.
    chosen->AddRef();
    if (allocator) allocator->Release();
    allocator = chosen;
    readOnly = isReadOnly != FALSE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props) {
    if (!props) return E_POINTER;
    return E_NOTIMPL;
}

HRESULT CBaseInputPin::CheckStreaming() const {
    // The order matters: a stopped filter answers VFW_E_WRONG_STATE even while flushing. S_FALSE
    // is a success code, so callers must compare with S_OK rather than use SUCCEEDED.
    if (filter->IsStopped()) return VFW_E_WRONG_STATE;
    if (flushing) return S_FALSE;
    if (runtimeError) return VFW_E_RUNTIME_ERROR;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseInputPin::Receive(IMediaSample* sample) {
    if (!sample) return E_POINTER;
    return CheckStreaming();
}

HRESULT STDMETHODCALLTYPE CBaseInputPin::ReceiveMultiple(IMediaSample** samples, long count,
                                                         long* processed) {
    if (!samples || !processed) return E_POINTER;
    HRESULT hr = S_OK;
    *processed = 0;
    // Counts only the samples taken: of three samples with the second refused, processed ends at 1
    // and the refusal is returned. A count of zero gives S_OK.
    while (*processed < count) {
        hr = Receive(samples[*processed]);
        if (hr != S_OK) break;
        ++*processed;
    }
    return hr;
}

// Conservative: a derived pin that never waits answers S_FALSE.
HRESULT STDMETHODCALLTYPE CBaseInputPin::ReceiveCanBlock() { return S_OK; }

HRESULT CBaseInputPin::BreakConnect() {
    // May be null, as ReceiveConnection also calls this when a check fails.
    if (allocator) {
        allocator->Release();
        allocator = nullptr;
    }
    return S_OK;
}

HRESULT CBaseInputPin::Active() {
    runtimeError = false;
    return S_OK;
}

HRESULT CBaseInputPin::Inactive() {
    runtimeError = false;
    flushing = false;
    // Frees the buffers once the upstream pin has returned them; harmless when
    // the upstream pin decommits it itself.
    if (allocator) allocator->Decommit();
    return S_OK;
}
