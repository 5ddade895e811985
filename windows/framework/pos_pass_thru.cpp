#include "windows/framework/pos_pass_thru.h"

#include <vfwmsgs.h>

CPosPassThru::CPosPassThru(const wchar_t* name, IUnknown* outer, HRESULT* phr, IPin* inputPin)
    : CUnknown(name, outer), pin(inputPin) {
    if (!inputPin && phr) *phr = E_POINTER;
}

HRESULT STDMETHODCALLTYPE CPosPassThru::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IMediaSeeking)) return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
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
    if (FAILED(hr) || !peer) return FAILED(hr) ? hr : VFW_E_NOT_CONNECTED;
    hr = peer->QueryInterface(riid, reinterpret_cast<void**>(itf));
    peer->Release();
    if (FAILED(hr) || !*itf) {
        *itf = nullptr;
        return E_NOTIMPL;
    }
    return S_OK;
}

// Calls call(peer) on the upstream pin's interface and returns its answer, or
// the reason there is no such interface.
template <typename Interface, typename Call>
HRESULT ForwardUpstream(IPin* pin, REFIID riid, Call call) {
    Interface* peer = nullptr;
    const HRESULT hr = GetPeerInterface(pin, riid, &peer);
    if (FAILED(hr)) return hr;
    const HRESULT answer = call(peer);
    peer->Release();
    return answer;
}

}  // namespace

template <typename Call>
HRESULT CPosPassThru::ForwardToSeeking(Call call) {
    return ForwardUpstream<IMediaSeeking>(pin, IID_IMediaSeeking, call);
}

template <typename Call>
HRESULT CPosPassThru::ForwardToPosition(Call call) {
    return ForwardUpstream<IMediaPosition>(pin, IID_IMediaPosition, call);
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
    return ForwardToSeeking([&](auto* peer) { return peer->GetCapabilities(capabilities); });
}

HRESULT STDMETHODCALLTYPE CPosPassThru::CheckCapabilities(DWORD* capabilities) {
    return ForwardToSeeking([&](auto* peer) { return peer->CheckCapabilities(capabilities); });
}

HRESULT STDMETHODCALLTYPE CPosPassThru::IsFormatSupported(const GUID* format) {
    return ForwardToSeeking([&](auto* peer) { return peer->IsFormatSupported(format); });
}

HRESULT STDMETHODCALLTYPE CPosPassThru::QueryPreferredFormat(GUID* format) {
    return ForwardToSeeking([&](auto* peer) { return peer->QueryPreferredFormat(format); });
}

HRESULT STDMETHODCALLTYPE CPosPassThru::GetTimeFormat(GUID* format) {
    return ForwardToSeeking([&](auto* peer) { return peer->GetTimeFormat(format); });
}

HRESULT STDMETHODCALLTYPE CPosPassThru::IsUsingTimeFormat(const GUID* format) {
    return ForwardToSeeking([&](auto* peer) { return peer->IsUsingTimeFormat(format); });
}

HRESULT STDMETHODCALLTYPE CPosPassThru::SetTimeFormat(const GUID* format) {
    return ForwardToSeeking([&](auto* peer) { return peer->SetTimeFormat(format); });
}

HRESULT STDMETHODCALLTYPE CPosPassThru::GetDuration(LONGLONG* duration) {
    return ForwardToSeeking([&](auto* peer) { return peer->GetDuration(duration); });
}

HRESULT STDMETHODCALLTYPE CPosPassThru::GetStopPosition(LONGLONG* stop) {
    return ForwardToSeeking([&](auto* peer) { return peer->GetStopPosition(stop); });
}

HRESULT STDMETHODCALLTYPE CPosPassThru::GetCurrentPosition(LONGLONG* current) {
    return ForwardToSeeking([&](auto* peer) { return peer->GetCurrentPosition(current); });
}

HRESULT STDMETHODCALLTYPE CPosPassThru::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source, const GUID* sourceFormat) {
    return ForwardToSeeking([&](auto* peer) { return peer->ConvertTimeFormat(target, targetFormat, source, sourceFormat); });
}

HRESULT STDMETHODCALLTYPE CPosPassThru::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) {
    return ForwardToSeeking([&](auto* peer) { return peer->SetPositions(current, currentFlags, stop, stopFlags); });
}

HRESULT STDMETHODCALLTYPE CPosPassThru::GetPositions(LONGLONG* current, LONGLONG* stop) {
    return ForwardToSeeking([&](auto* peer) { return peer->GetPositions(current, stop); });
}

HRESULT STDMETHODCALLTYPE CPosPassThru::GetAvailable(LONGLONG* earliest, LONGLONG* latest) {
    return ForwardToSeeking([&](auto* peer) { return peer->GetAvailable(earliest, latest); });
}

HRESULT STDMETHODCALLTYPE CPosPassThru::SetRate(double rate) {
    return ForwardToSeeking([&](auto* peer) { return peer->SetRate(rate); });
}

HRESULT STDMETHODCALLTYPE CPosPassThru::GetRate(double* rate) {
    return ForwardToSeeking([&](auto* peer) { return peer->GetRate(rate); });
}

HRESULT STDMETHODCALLTYPE CPosPassThru::GetPreroll(LONGLONG* preroll) {
    return ForwardToSeeking([&](auto* peer) { return peer->GetPreroll(preroll); });
}

HRESULT STDMETHODCALLTYPE CPosPassThru::get_Duration(REFTIME* length) {
    return ForwardToPosition([&](auto* peer) { return peer->get_Duration(length); });
}

HRESULT STDMETHODCALLTYPE CPosPassThru::put_CurrentPosition(REFTIME time) {
    return ForwardToPosition([&](auto* peer) { return peer->put_CurrentPosition(time); });
}

HRESULT STDMETHODCALLTYPE CPosPassThru::get_CurrentPosition(REFTIME* time) {
    return ForwardToPosition([&](auto* peer) { return peer->get_CurrentPosition(time); });
}

HRESULT STDMETHODCALLTYPE CPosPassThru::get_StopTime(REFTIME* time) {
    return ForwardToPosition([&](auto* peer) { return peer->get_StopTime(time); });
}

HRESULT STDMETHODCALLTYPE CPosPassThru::put_StopTime(REFTIME time) {
    return ForwardToPosition([&](auto* peer) { return peer->put_StopTime(time); });
}

HRESULT STDMETHODCALLTYPE CPosPassThru::get_PrerollTime(REFTIME* time) {
    return ForwardToPosition([&](auto* peer) { return peer->get_PrerollTime(time); });
}

HRESULT STDMETHODCALLTYPE CPosPassThru::put_PrerollTime(REFTIME time) {
    return ForwardToPosition([&](auto* peer) { return peer->put_PrerollTime(time); });
}

HRESULT STDMETHODCALLTYPE CPosPassThru::put_Rate(double rate) {
    return ForwardToPosition([&](auto* peer) { return peer->put_Rate(rate); });
}

HRESULT STDMETHODCALLTYPE CPosPassThru::get_Rate(double* rate) {
    return ForwardToPosition([&](auto* peer) { return peer->get_Rate(rate); });
}

HRESULT STDMETHODCALLTYPE CPosPassThru::CanSeekForward(LONG* canSeek) {
    return ForwardToPosition([&](auto* peer) { return peer->CanSeekForward(canSeek); });
}

HRESULT STDMETHODCALLTYPE CPosPassThru::CanSeekBackward(LONG* canSeek) {
    return ForwardToPosition([&](auto* peer) { return peer->CanSeekBackward(canSeek); });
}
