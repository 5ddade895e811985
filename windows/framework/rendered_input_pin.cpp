/*
 * Two flags carry the end of a stream to the graph: one remembers that it ended, the other that
 * the graph was told. EndOfStream sets both if the filter is running, otherwise only the first,
 * and the next Run then sends the event. Active and EndFlush clear both, so the data that follows
 * can report its own end.
 */
#include "windows/framework/rendered_input_pin.h"

#include <evcode.h>

#include "windows/framework/base_filter.h"

CRenderedInputPin::CRenderedInputPin(const wchar_t* objectName, CBaseFilter* owningFilter,
                                     CCritSec* filterLock, HRESULT* phr, const wchar_t* name)
    : CBaseInputPin(objectName, owningFilter, filterLock, phr, name) {}

HRESULT STDMETHODCALLTYPE CRenderedInputPin::EndOfStream() {
    bool notify = false;
    {
        CAutoLock guard(lock);
        HRESULT hr = CheckStreaming();
        if (hr != S_OK) return hr;
        if (!atEndOfStream) {
            atEndOfStream = true;
            notify = filter->IsRunning() && !completeSent;
            // Set while the lock is still held, so a second caller under the lock finds it set and
            // sends nothing.
            if (notify) completeSent = true;
        }
    }
    // The graph's event handling may take its own locks and wait for a state
    // change on another thread, which needs the filter's lock.
    if (notify) NotifyComplete();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CRenderedInputPin::EndFlush() {
    CAutoLock guard(lock);
    atEndOfStream = false;
    completeSent = false;
    return CBaseInputPin::EndFlush();
}

HRESULT CRenderedInputPin::Active() {
    atEndOfStream = false;
    completeSent = false;
    return CBaseInputPin::Active();
}

HRESULT CRenderedInputPin::Run(REFERENCE_TIME start) {
    // A new run over a stream that has already ended needs its own EC_COMPLETE, so only this flag
    // is cleared.
    completeSent = false;
    if (atEndOfStream) SendComplete();
    return CBaseInputPin::Run(start);
}

bool CRenderedInputPin::AtEndOfStream() const {
    CAutoLock guard(lock);
    return atEndOfStream;
}

void CRenderedInputPin::SendComplete() {
    if (completeSent) return;
    completeSent = true;
    NotifyComplete();
}

void CRenderedInputPin::NotifyComplete() {
    filter->NotifyEvent(EC_COMPLETE, S_OK,
                        reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(filter)));
}
