// IEnumMediaTypes over a pin's own proposals (CBasePin::GetMediaType). Holds a
// reference on the pin, and so on its filter.
#ifndef HARKWAVE_WINDOWS_FRAMEWORK_ENUM_MEDIA_TYPES_H
#define HARKWAVE_WINDOWS_FRAMEWORK_ENUM_MEDIA_TYPES_H

#include <windows.h>
#include <strmif.h>

#include "windows/framework/unknown.h"

class CBasePin;

class CEnumMediaTypes : public CUnknown, public IEnumMediaTypes {
public:
    CEnumMediaTypes(CBasePin* pin, int position);
    ~CEnumMediaTypes() override;

    HARKWAVE_DELEGATE_UNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // Each type handed out is CoTaskMemAlloc'ed; the caller frees it (DeleteMediaType).
    HRESULT STDMETHODCALLTYPE Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override;
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE Clone(IEnumMediaTypes** copy) override;

private:
    CBasePin* const pin;
    int position;
};

#endif
