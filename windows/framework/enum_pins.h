// IEnumPins over a filter's pins, read through GetPinCount and GetPin at each
// step. Holds a reference on the filter for its lifetime.
#ifndef HARKWAVE_WINDOWS_FRAMEWORK_ENUM_PINS_H
#define HARKWAVE_WINDOWS_FRAMEWORK_ENUM_PINS_H

#include <windows.h>
#include <strmif.h>

#include "windows/framework/unknown.h"

class CBaseFilter;

class CEnumPins : public CUnknown, public IEnumPins {
public:
    CEnumPins(CBaseFilter* filter, int position);
    ~CEnumPins() override;

    HARKWAVE_DELEGATE_UNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT STDMETHODCALLTYPE Next(ULONG count, IPin** pins, ULONG* fetched) override;
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE Clone(IEnumPins** copy) override;

private:
    CBaseFilter* const filter;
    int position;
};

#endif
