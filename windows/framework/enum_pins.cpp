#include "windows/framework/enum_pins.h"

#include <new>

#include "windows/framework/base_filter.h"
#include "windows/framework/base_pin.h"

CEnumPins::CEnumPins(CBaseFilter* owningFilter, int start)
    : CUnknown(L"CEnumPins", nullptr), filter(owningFilter), position(start) {
    filter->AddRef();
}

CEnumPins::~CEnumPins() { filter->Release(); }

HRESULT STDMETHODCALLTYPE CEnumPins::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IEnumPins)) return GetInterface(static_cast<IEnumPins*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT STDMETHODCALLTYPE CEnumPins::Next(ULONG count, IPin** pins, ULONG* fetched) {
    if (!pins) return E_POINTER;
    // Without a count to report, only a single pin may be asked for.
    if (count > 1 && !fetched) return E_INVALIDARG;
    ULONG got = 0;
    // Pins that could not be made (GetPin null) are passed over.
    while (got < count && position < filter->GetPinCount()) {
        CBasePin* pin = filter->GetPin(position++);
        if (!pin) continue;
        pins[got++] = pin;
        pin->AddRef();
    }
    if (fetched) *fetched = got;
    return got == count ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CEnumPins::Skip(ULONG count) {
    int left = filter->GetPinCount() - position;
    if (left < 0) left = 0;
    if (count > static_cast<ULONG>(left)) {
        position = filter->GetPinCount();
        return S_FALSE;
    }
    position += static_cast<int>(count);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CEnumPins::Reset() {
    position = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CEnumPins::Clone(IEnumPins** copy) {
    if (!copy) return E_POINTER;
    *copy = nullptr;
    auto* clone = new (std::nothrow) CEnumPins(filter, position);
    if (!clone) return E_OUTOFMEMORY;
    return clone->NonDelegatingQueryInterface(IID_IEnumPins, reinterpret_cast<void**>(copy));
}
