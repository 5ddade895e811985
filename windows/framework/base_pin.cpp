/*
 * Keeps one end of a connection: the peer pin, counted, and the agreed media type.
 * ReceiveConnection sets both, and Disconnect or a failed CompleteConnect clears both. Making and
 * ending a connection run under the filter lock and need a stopped filter. CheckConnect,
 * CheckMediaType, CompleteConnect and BreakConnect are the steps on the way, while the filter
 * calls Active, Inactive and Run as its state changes.
 */
#include "windows/framework/base_pin.h"

#include <cwchar>
#include <vfwmsgs.h>
#include <new>

#include "windows/framework/base_filter.h"
#include "windows/framework/enum_media_types.h"
#include "windows/framework/media_type.h"

CBasePin::CBasePin(const wchar_t* objectName, CBaseFilter* owningFilter, CCritSec* filterLock,
                   HRESULT* /*phr*/, const wchar_t* name, PIN_DIRECTION dir)
    : CUnknown(objectName, nullptr), filter(owningFilter), lock(filterLock), direction(dir) {
    if (name) {
        std::wcsncpy(pinName, name, MAX_PIN_NAME - 1);
        pinName[MAX_PIN_NAME - 1] = L'\0';
    }
}

CBasePin::~CBasePin() {
    if (connected) connected->Release();
    FreeMediaType(&mediaType);
}

HRESULT STDMETHODCALLTYPE CBasePin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IPin)) return GetInterface(static_cast<IPin*>(this), ppv);
    if (IsEqualIID(riid, IID_IQualityControl)) {
        return GetInterface(static_cast<IQualityControl*>(this), ppv);
    }
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

// A pin lives exactly as long as its filter: its count is the filter's.
ULONG STDMETHODCALLTYPE CBasePin::NonDelegatingAddRef() { return filter->AddRef(); }
ULONG STDMETHODCALLTYPE CBasePin::NonDelegatingRelease() { return filter->Release(); }

// This base makes no connection itself: a free output pin answers E_NOTIMPL unless a derived class
// overrides Connect.
HRESULT STDMETHODCALLTYPE CBasePin::Connect(IPin* receivePin, const AM_MEDIA_TYPE* /*mt*/) {
    if (!receivePin) return E_POINTER;
    CAutoLock guard(lock);
    if (connected) return VFW_E_ALREADY_CONNECTED;
    // Only the upstream (output) side starts a connection.
    return direction == PINDIR_INPUT ? E_UNEXPECTED : E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CBasePin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) {
    if (!connector || !mt) return E_POINTER;
    CAutoLock guard(lock);
    if (connected) return VFW_E_ALREADY_CONNECTED;
    // The filter activates the pins that are connected when it leaves the stopped state, so a
    // connection made later would miss its call to Active.
    if (!filter->IsStopped()) return VFW_E_NOT_STOPPED;

    HRESULT hr = CheckConnect(connector);
    if (FAILED(hr)) {
        // BreakConnect also runs when a check fails, before connected is set, so an override must
        // cope with a connection only half made.
        BreakConnect();
        return hr;
    }
    hr = CheckMediaType(mt);
    if (hr != S_OK) {
        BreakConnect();
        // S_FALSE, E_FAIL and E_INVALIDARG all become the one code for a refused type; another
        // failure, such as E_OUTOFMEMORY, reaches the caller unchanged.
        if (SUCCEEDED(hr) || hr == E_FAIL || hr == E_INVALIDARG) hr = VFW_E_TYPE_NOT_ACCEPTED;
        return hr;
    }
    hr = CopyMediaType(&mediaType, mt);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    // Peer and type are in place before CompleteConnect, so that an override can use both. If it
    // fails, both are undone.
    connected = connector;
    connected->AddRef();
    hr = CompleteConnect(connector);
    if (FAILED(hr)) {
        connected->Release();
        connected = nullptr;
        FreeMediaType(&mediaType);
        mediaType = AM_MEDIA_TYPE{};
        BreakConnect();
        return hr;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePin::Disconnect() {
    CAutoLock guard(lock);
    if (!filter->IsStopped()) return VFW_E_NOT_STOPPED;
    if (!connected) return S_FALSE;
    // Runs while the peer and the type are still set; if it fails, the pin stays connected.
    HRESULT hr = BreakConnect();
    if (FAILED(hr)) return hr;
    connected->Release();
    connected = nullptr;
    FreeMediaType(&mediaType);
    mediaType = AM_MEDIA_TYPE{};
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePin::ConnectedTo(IPin** pin) {
    if (!pin) return E_POINTER;
    CAutoLock guard(lock);
    *pin = connected;
    if (!connected) return VFW_E_NOT_CONNECTED;
    connected->AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* mt) {
    if (!mt) return E_POINTER;
    CAutoLock guard(lock);
    if (!connected) {
        *mt = AM_MEDIA_TYPE{};
        return VFW_E_NOT_CONNECTED;
    }
    // Copied under the lock, so that Disconnect cannot free the stored type midway.
    return CopyMediaType(mt, &mediaType);
}

HRESULT STDMETHODCALLTYPE CBasePin::QueryPinInfo(PIN_INFO* info) {
    if (!info) return E_POINTER;
    // The caller gets a reference to the filter with the pin info.
    info->pFilter = filter;
    filter->AddRef();
    std::wcsncpy(info->achName, pinName, MAX_PIN_NAME - 1);
    info->achName[MAX_PIN_NAME - 1] = L'\0';
    info->dir = direction;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePin::QueryDirection(PIN_DIRECTION* dir) {
    if (!dir) return E_POINTER;
    *dir = direction;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePin::QueryId(LPWSTR* id) {
    if (!id) return E_POINTER;
    // The terminator is counted: "Input" needs 6 characters of 2 bytes, 12 bytes in all. The
    // caller frees the copy with CoTaskMemFree.
    size_t bytes = (std::wcslen(pinName) + 1) * sizeof(WCHAR);
    *id = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (!*id) return E_OUTOFMEMORY;
    std::wmemcpy(*id, pinName, std::wcslen(pinName) + 1);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePin::QueryAccept(const AM_MEDIA_TYPE* mt) {
    if (!mt) return E_POINTER;
    // Failures of the check also become S_FALSE.
    return CheckMediaType(mt) == S_OK ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CBasePin::EnumMediaTypes(IEnumMediaTypes** types) {
    if (!types) return E_POINTER;
    *types = nullptr;
    auto* enumerator = new (std::nothrow) CEnumMediaTypes(this, 0);
    if (!enumerator) return E_OUTOFMEMORY;
    return enumerator->NonDelegatingQueryInterface(IID_IEnumMediaTypes,
                                                   reinterpret_cast<void**>(types));
}

HRESULT STDMETHODCALLTYPE CBasePin::QueryInternalConnections(IPin** /*pins*/, ULONG* /*count*/) {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CBasePin::EndOfStream() { return S_OK; }

HRESULT STDMETHODCALLTYPE CBasePin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop,
                                               double rate) {
    segmentStart = start;
    segmentStop = stop;
    segmentRate = rate;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePin::Notify(IBaseFilter* sender, Quality q) {
    IQualityControl* sink = qualitySink;
    return sink ? sink->Notify(sender, q) : E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CBasePin::SetSink(IQualityControl* sink) {
    CAutoLock guard(lock);
    // Stored without a reference, so whoever sets the sink must keep it alive until it is replaced
    // or cleared with null.
    qualitySink = sink;
    return S_OK;
}

// The base offers no types of its own. VFW_S_NO_MORE_ITEMS is a success code, so SUCCEEDED does
// not tell whether a type was delivered.
HRESULT CBasePin::GetMediaType(int /*position*/, AM_MEDIA_TYPE* /*mt*/) { return VFW_S_NO_MORE_ITEMS; }

HRESULT CBasePin::CheckConnect(IPin* pin) {
    PIN_DIRECTION other;
    HRESULT hr = pin->QueryDirection(&other);
    if (FAILED(hr)) return hr;
    // Two inputs or two outputs cannot be joined.
    return other == direction ? VFW_E_INVALID_DIRECTION : S_OK;
}

HRESULT CBasePin::CompleteConnect(IPin* /*pin*/) { return S_OK; }
HRESULT CBasePin::BreakConnect() { return S_OK; }
// The filter calls these three with its lock held and only on connected pins. A failure from
// Active or Run ends the filter's loop over its pins, while one from Inactive does not.
HRESULT CBasePin::Active() { return S_OK; }
HRESULT CBasePin::Inactive() { return S_OK; }
HRESULT CBasePin::Run(REFERENCE_TIME /*start*/) { return S_OK; }
