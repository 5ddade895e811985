#include "windows/framework/enum_media_types.h"

#include <new>
#include <vfwmsgs.h>

#include "windows/framework/base_pin.h"
#include "windows/framework/media_type.h"

CEnumMediaTypes::CEnumMediaTypes(CBasePin* owningPin, int start)
    : CUnknown(L"CEnumMediaTypes", nullptr), pin(owningPin), position(start) {
    pin->AddRef();
}

CEnumMediaTypes::~CEnumMediaTypes() { pin->Release(); }

HRESULT STDMETHODCALLTYPE CEnumMediaTypes::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IEnumMediaTypes)) {
        return GetInterface(static_cast<IEnumMediaTypes*>(this), ppv);
    }
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT STDMETHODCALLTYPE CEnumMediaTypes::Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) {
    if (!types) return E_POINTER;
    // Without a count to report, only a single type may be asked for.
    if (count > 1 && !fetched) return E_INVALIDARG;
    ULONG got = 0;
    while (got < count) {
        AM_MEDIA_TYPE mt = {};
        if (pin->GetMediaType(position, &mt) != S_OK) {
            FreeMediaType(&mt);
            break;
        }
        ++position;
        // The caller owns the copy; the pin's answer is freed here.
        types[got] = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
        if (!types[got]) {
            FreeMediaType(&mt);
            break;
        }
        *types[got] = mt;
        ++got;
    }
    if (fetched) *fetched = got;
    return got == count ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CEnumMediaTypes::Skip(ULONG count) {
    while (count > 0) {
        AM_MEDIA_TYPE mt = {};
        HRESULT hr = pin->GetMediaType(position, &mt);
        FreeMediaType(&mt);
        if (hr != S_OK) return S_FALSE;
        ++position;
        --count;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CEnumMediaTypes::Reset() {
    position = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CEnumMediaTypes::Clone(IEnumMediaTypes** copy) {
    if (!copy) return E_POINTER;
    *copy = nullptr;
    auto* clone = new (std::nothrow) CEnumMediaTypes(pin, position);
    if (!clone) return E_OUTOFMEMORY;
    return clone->NonDelegatingQueryInterface(IID_IEnumMediaTypes, reinterpret_cast<void**>(copy));
}
