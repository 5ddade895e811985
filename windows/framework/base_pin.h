// The pin base: IPin and IQualityControl for the receiving side of a
// connection. A pin's reference count is its filter's; the filter owns the pin
// and deletes it.
//
// ReceiveConnection runs under the filter lock: it refuses while connected or
// not stopped, and unless CheckMediaType answers S_OK, then CheckConnect and
// CompleteConnect; a refused type reaches the connecting pin as
// VFW_E_TYPE_NOT_ACCEPTED (for E_INVALIDARG, E_FAIL and success codes).
// Making connections (Connect) is left to output pins, which derive their own.
#ifndef HARKWAVE_WINDOWS_FRAMEWORK_BASE_PIN_H
#define HARKWAVE_WINDOWS_FRAMEWORK_BASE_PIN_H

#include <windows.h>
#include <strmif.h>

#include "windows/framework/critical_section.h"
#include "windows/framework/unknown.h"

class CBaseFilter;

class CBasePin : public CUnknown, public IPin, public IQualityControl {
public:
    // lock: the filter lock; phr: left alone (construction cannot fail).
    CBasePin(const wchar_t* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr,
             const wchar_t* pinName, PIN_DIRECTION direction);
    ~CBasePin() override;

    HARKWAVE_DELEGATE_UNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override;
    ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;

    // IPin
    HRESULT STDMETHODCALLTYPE Connect(IPin* receivePin, const AM_MEDIA_TYPE* mt) override;
    HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) override;
    HRESULT STDMETHODCALLTYPE Disconnect() override;
    HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** pin) override;
    HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE* mt) override;
    HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* info) override;
    HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* direction) override;
    HRESULT STDMETHODCALLTYPE QueryId(LPWSTR* id) override;
    HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE* mt) override;
    HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** types) override;
    HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin** pins, ULONG* count) override;
    HRESULT STDMETHODCALLTYPE EndOfStream() override;
    HRESULT STDMETHODCALLTYPE BeginFlush() override = 0;
    HRESULT STDMETHODCALLTYPE EndFlush() override = 0;
    HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

    // IQualityControl: notices go to the sink set with SetSink, if any.
    HRESULT STDMETHODCALLTYPE Notify(IBaseFilter* sender, Quality q) override;
    HRESULT STDMETHODCALLTYPE SetSink(IQualityControl* sink) override;

    // S_OK accepts the type; anything else refuses it.
    virtual HRESULT CheckMediaType(const AM_MEDIA_TYPE* mt) = 0;
    // The pin's own proposals, position 0 up; VFW_S_NO_MORE_ITEMS past the end.
    virtual HRESULT GetMediaType(int position, AM_MEDIA_TYPE* mt);
    virtual HRESULT CheckConnect(IPin* pin);
    virtual HRESULT CompleteConnect(IPin* pin);
    virtual HRESULT BreakConnect();

    // Called by the filter under its lock, for connected pins.
    virtual HRESULT Active();
    virtual HRESULT Inactive();
    virtual HRESULT Run(REFERENCE_TIME start);

    bool IsConnected() const { return connected != nullptr; }
    const wchar_t* Name() const { return pinName; }
    CBaseFilter* Filter() const { return filter; }

protected:
    CBaseFilter* const filter;
    CCritSec* const lock;
    IPin* connected = nullptr;  // counted
    AM_MEDIA_TYPE mediaType = {};
    REFERENCE_TIME segmentStart = 0;
    REFERENCE_TIME segmentStop = 0;
    double segmentRate = 1.0;

private:
    WCHAR pinName[MAX_PIN_NAME] = {};
    const PIN_DIRECTION direction;
    IQualityControl* qualitySink = nullptr;  // not counted
};

#endif
