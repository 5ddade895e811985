/*
 * Answers seeking and position calls by passing them to whatever is connected to the input pin.
 * Each such call goes the same way: GetPeerSeeking or GetPeerPosition asks the pin for its current
 * connection and that pin for the interface, the call is made, and the reference is given back. No
 * peer, position, rate or time format is kept between calls, so a new connection takes effect at
 * the next call. The IDispatch methods are answered here and go nowhere.
 */
#include "framework/pos_pass_thru.h"

#include <vfwmsgs.h>

CPosPassThru::CPosPassThru(const wchar_t* name, IUnknown* outer, HRESULT* phr, IPin* inputPin)
    : CUnknown(name, outer), pin(inputPin) {
    // phr is written only on failure, so the caller must set it to a success code beforehand. The
    // object is constructed even then, and without a pin its forwarded calls end in E_POINTER.
    if (!inputPin && phr) *phr = E_POINTER;
}

HRESULT STDMETHODCALLTYPE CPosPassThru::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IMediaSeeking)) return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
    // IMediaPosition derives from IDispatch and IMediaSeeking does not, so a request for IDispatch
    // has to get the IMediaPosition table. The casts matter: each base has its own table, and the
    // caller's calls go through the one handed out.
    if (IsEqualIID(riid, IID_IMediaPosition) || IsEqualIID(riid, IID_IDispatch)) {
        return GetInterface(static_cast<IMediaPosition*>(this), ppv);
    }
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

namespace {

// The pin connected upstream of ours, with a reference, or the reason there is none.
template <typename Interface>
HRESULT GetPeerInterface(IPin* pin, REFIID riid, Interface** itf) {
    *itf = nullptr;
    if (!pin) return E_POINTER;
    IPin* peer = nullptr;
    HRESULT hr = pin->ConnectedTo(&peer);
    // A ConnectedTo that succeeds but leaves no pin counts as not connected, so the query below
    // never works on a null peer.
    if (FAILED(hr) || !peer) return FAILED(hr) ? hr : VFW_E_NOT_CONNECTED;
    hr = peer->QueryInterface(riid, reinterpret_cast<void**>(itf));
    // The connected pin is needed only for the query. Releasing it before the result is looked at
    // covers both ways out, and an interface that was obtained holds its own reference.
    peer->Release();
    if (FAILED(hr) || !*itf) {
        *itf = nullptr;
        // The query's own code is dropped: E_NOINTERFACE, for one, reaches the caller as
        // E_NOTIMPL.
        return E_NOTIMPL;
    }
    return S_OK;
}

}  // namespace

// On success the caller owns one reference and must release it. On failure seeking is null, which
// is why the methods below can return at once without a Release.
HRESULT CPosPassThru::GetPeerSeeking(IMediaSeeking** seeking) {
    return GetPeerInterface(pin, IID_IMediaSeeking, seeking);
}

HRESULT CPosPassThru::GetPeerPosition(IMediaPosition** position) {
    return GetPeerInterface(pin, IID_IMediaPosition, position);
}

HRESULT STDMETHODCALLTYPE CPosPassThru::GetTypeInfoCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPosPassThru::GetTypeInfo(UINT /*index*/, LCID /*lcid*/, ITypeInfo** info) {
    if (!info) return E_POINTER;
    *info = nullptr;
    return E_NOTIMPL;
}

// With no names resolved here and Invoke refused, late-bound clients get nothing; the position
// methods are reached through the interface's table only.
HRESULT STDMETHODCALLTYPE CPosPassThru::GetIDsOfNames(REFIID /*riid*/, LPOLESTR* /*names*/,
                                                      UINT /*count*/, LCID /*lcid*/,
                                                      DISPID* /*ids*/) {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPosPassThru::Invoke(DISPID /*id*/, REFIID /*riid*/, LCID /*lcid*/,
                                               WORD /*flags*/, DISPPARAMS* /*params*/,
                                               VARIANT* /*result*/, EXCEPINFO* /*exception*/,
                                               UINT* /*argError*/) {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPosPassThru::GetCapabilities(DWORD* capabilities) {
    IMediaSeeking* peer = nullptr;
    HRESULT hr = GetPeerSeeking(&peer);
    if (FAILED(hr)) return hr;
    hr = peer->GetCapabilities(capabilities);
    peer->Release();
    return hr;
}

HRESULT STDMETHODCALLTYPE CPosPassThru::CheckCapabilities(DWORD* capabilities) {
    IMediaSeeking* peer = nullptr;
    HRESULT hr = GetPeerSeeking(&peer);
    if (FAILED(hr)) return hr;
    hr = peer->CheckCapabilities(capabilities);
    peer->Release();
    // S_FALSE, for only some of the capabilities asked about, is a success code and must reach the
    // caller as it is; turning it into S_OK would claim them all.
    return hr;
}

HRESULT STDMETHODCALLTYPE CPosPassThru::IsFormatSupported(const GUID* format) {
    IMediaSeeking* peer = nullptr;
    HRESULT hr = GetPeerSeeking(&peer);
    if (FAILED(hr)) return hr;
    hr = peer->IsFormatSupported(format);
    peer->Release();
    return hr;
}

HRESULT STDMETHODCALLTYPE CPosPassThru::QueryPreferredFormat(GUID* format) {
    IMediaSeeking* peer = nullptr;
    HRESULT hr = GetPeerSeeking(&peer);
    if (FAILED(hr)) return hr;
    hr = peer->QueryPreferredFormat(format);
    peer->Release();
    return hr;
}

HRESULT STDMETHODCALLTYPE CPosPassThru::GetTimeFormat(GUID* format) {
    IMediaSeeking* peer = nullptr;
    HRESULT hr = GetPeerSeeking(&peer);
    if (FAILED(hr)) return hr;
    hr = peer->GetTimeFormat(format);
    peer->Release();
    return hr;
}

HRESULT STDMETHODCALLTYPE CPosPassThru::IsUsingTimeFormat(const GUID* format) {
    IMediaSeeking* peer = nullptr;
    HRESULT hr = GetPeerSeeking(&peer);
    if (FAILED(hr)) return hr;
    hr = peer->IsUsingTimeFormat(format);
    peer->Release();
    return hr;
}

// The format is set on the peer and not noted here; it decides the unit of the positions and
// durations that the IMediaSeeking methods exchange afterwards.
HRESULT STDMETHODCALLTYPE CPosPassThru::SetTimeFormat(const GUID* format) {
    IMediaSeeking* peer = nullptr;
    HRESULT hr = GetPeerSeeking(&peer);
    if (FAILED(hr)) return hr;
    hr = peer->SetTimeFormat(format);
    peer->Release();
    return hr;
}

// The unit is the peer's current time format: in TIME_FORMAT_MEDIA_TIME, which counts 100 ns, 90
// seconds are 900000000, where get_Duration gives 90.0.
HRESULT STDMETHODCALLTYPE CPosPassThru::GetDuration(LONGLONG* duration) {
    IMediaSeeking* peer = nullptr;
    HRESULT hr = GetPeerSeeking(&peer);
    if (FAILED(hr)) return hr;
    hr = peer->GetDuration(duration);
    peer->Release();
    return hr;
}

HRESULT STDMETHODCALLTYPE CPosPassThru::GetStopPosition(LONGLONG* stop) {
    IMediaSeeking* peer = nullptr;
    HRESULT hr = GetPeerSeeking(&peer);
    if (FAILED(hr)) return hr;
    hr = peer->GetStopPosition(stop);
    peer->Release();
    return hr;
}

HRESULT STDMETHODCALLTYPE CPosPassThru::GetCurrentPosition(LONGLONG* current) {
    IMediaSeeking* peer = nullptr;
    HRESULT hr = GetPeerSeeking(&peer);
    if (FAILED(hr)) return hr;
    hr = peer->GetCurrentPosition(current);
    peer->Release();
    return hr;
}

// Either format may be null, which IMediaSeeking defines as the current format. That is the
// peer's, so a null is passed on and not filled in here.
HRESULT STDMETHODCALLTYPE CPosPassThru::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source, const GUID* sourceFormat) {
    IMediaSeeking* peer = nullptr;
    HRESULT hr = GetPeerSeeking(&peer);
    if (FAILED(hr)) return hr;
    hr = peer->ConvertTimeFormat(target, targetFormat, source, sourceFormat);
    peer->Release();
    return hr;
}

// The positions are read and, if the flags ask for it with AM_SEEKING_ReturnTime, written back, so
// the caller's own pointers go upstream and not copies.
HRESULT STDMETHODCALLTYPE CPosPassThru::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) {
    IMediaSeeking* peer = nullptr;
    HRESULT hr = GetPeerSeeking(&peer);
    if (FAILED(hr)) return hr;
    hr = peer->SetPositions(current, currentFlags, stop, stopFlags);
    peer->Release();
    return hr;
}

HRESULT STDMETHODCALLTYPE CPosPassThru::GetPositions(LONGLONG* current, LONGLONG* stop) {
    IMediaSeeking* peer = nullptr;
    HRESULT hr = GetPeerSeeking(&peer);
    if (FAILED(hr)) return hr;
    hr = peer->GetPositions(current, stop);
    peer->Release();
    return hr;
}

HRESULT STDMETHODCALLTYPE CPosPassThru::GetAvailable(LONGLONG* earliest, LONGLONG* latest) {
    IMediaSeeking* peer = nullptr;
    HRESULT hr = GetPeerSeeking(&peer);
    if (FAILED(hr)) return hr;
    hr = peer->GetAvailable(earliest, latest);
    peer->Release();
    return hr;
}

// There is no range check: zero and negative rates go upstream too, and the peer's answer to them
// is the result.
HRESULT STDMETHODCALLTYPE CPosPassThru::SetRate(double rate) {
    IMediaSeeking* peer = nullptr;
    HRESULT hr = GetPeerSeeking(&peer);
    if (FAILED(hr)) return hr;
    hr = peer->SetRate(rate);
    peer->Release();
    return hr;
}

HRESULT STDMETHODCALLTYPE CPosPassThru::GetRate(double* rate) {
    IMediaSeeking* peer = nullptr;
    HRESULT hr = GetPeerSeeking(&peer);
    if (FAILED(hr)) return hr;
    hr = peer->GetRate(rate);
    peer->Release();
    return hr;
}

HRESULT STDMETHODCALLTYPE CPosPassThru::GetPreroll(LONGLONG* preroll) {
    IMediaSeeking* peer = nullptr;
    HRESULT hr = GetPeerSeeking(&peer);
    if (FAILED(hr)) return hr;
    hr = peer->GetPreroll(preroll);
    peer->Release();
    return hr;
}

// From here on the peer is asked for IMediaPosition, whose times are seconds in a double. The two
// queries are independent: with a peer that has only IMediaSeeking, the methods above work while
// these return E_NOTIMPL.
HRESULT STDMETHODCALLTYPE CPosPassThru::get_Duration(REFTIME* length) {
    IMediaPosition* peer = nullptr;
    HRESULT hr = GetPeerPosition(&peer);
    if (FAILED(hr)) return hr;
    hr = peer->get_Duration(length);
    peer->Release();
    return hr;
}

HRESULT STDMETHODCALLTYPE CPosPassThru::put_CurrentPosition(REFTIME time) {
    IMediaPosition* peer = nullptr;
    HRESULT hr = GetPeerPosition(&peer);
    if (FAILED(hr)) return hr;
    hr = peer->put_CurrentPosition(time);
    peer->Release();
    return hr;
}

HRESULT STDMETHODCALLTYPE CPosPassThru::get_CurrentPosition(REFTIME* time) {
    IMediaPosition* peer = nullptr;
    HRESULT hr = GetPeerPosition(&peer);
    if (FAILED(hr)) return hr;
    hr = peer->get_CurrentPosition(time);
    peer->Release();
    return hr;
}

HRESULT STDMETHODCALLTYPE CPosPassThru::get_StopTime(REFTIME* time) {
    IMediaPosition* peer = nullptr;
    HRESULT hr = GetPeerPosition(&peer);
    if (FAILED(hr)) return hr;
    hr = peer->get_StopTime(time);
    peer->Release();
    return hr;
}

HRESULT STDMETHODCALLTYPE CPosPassThru::put_StopTime(REFTIME time) {
    IMediaPosition* peer = nullptr;
    HRESULT hr = GetPeerPosition(&peer);
    if (FAILED(hr)) return hr;
    hr = peer->put_StopTime(time);
    peer->Release();
    return hr;
}

HRESULT STDMETHODCALLTYPE CPosPassThru::get_PrerollTime(REFTIME* time) {
    IMediaPosition* peer = nullptr;
    HRESULT hr = GetPeerPosition(&peer);
    if (FAILED(hr)) return hr;
    hr = peer->get_PrerollTime(time);
    peer->Release();
    return hr;
}

HRESULT STDMETHODCALLTYPE CPosPassThru::put_PrerollTime(REFTIME time) {
    IMediaPosition* peer = nullptr;
    HRESULT hr = GetPeerPosition(&peer);
    if (FAILED(hr)) return hr;
    hr = peer->put_PrerollTime(time);
    peer->Release();
    return hr;
}

HRESULT STDMETHODCALLTYPE CPosPassThru::put_Rate(double rate) {
    IMediaPosition* peer = nullptr;
    HRESULT hr = GetPeerPosition(&peer);
    if (FAILED(hr)) return hr;
    hr = peer->put_Rate(rate);
    peer->Release();
    return hr;
}

HRESULT STDMETHODCALLTYPE CPosPassThru::get_Rate(double* rate) {
    IMediaPosition* peer = nullptr;
    HRESULT hr = GetPeerPosition(&peer);
    if (FAILED(hr)) return hr;
    hr = peer->get_Rate(rate);
    peer->Release();
    return hr;
}

// The answer is an Automation boolean in a LONG, OATRUE (-1) or OAFALSE (0), so it is to be
// compared with zero and not with TRUE, which is 1.
HRESULT STDMETHODCALLTYPE CPosPassThru::CanSeekForward(LONG* canSeek) {
    IMediaPosition* peer = nullptr;
    HRESULT hr = GetPeerPosition(&peer);
    if (FAILED(hr)) return hr;
    hr = peer->CanSeekForward(canSeek);
    peer->Release();
    return hr;
}

HRESULT STDMETHODCALLTYPE CPosPassThru::CanSeekBackward(LONG* canSeek) {
    IMediaPosition* peer = nullptr;
    HRESULT hr = GetPeerPosition(&peer);
    if (FAILED(hr)) return hr;
    hr = peer->CanSeekBackward(canSeek);
    peer->Release();
    return hr;
}
