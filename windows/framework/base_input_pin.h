// The input pin base: IMemInputPin over CBasePin. Allocator negotiation uses
// the upstream pin's allocator, or the system memory allocator when asked for
// one; flushing runs under the filter lock; Receive refuses samples while
// stopped, flushing or after a run-time error, and ReceiveMultiple calls
// Receive per sample until one answers other than S_OK.
#ifndef HARKWAVE_WINDOWS_FRAMEWORK_BASE_INPUT_PIN_H
#define HARKWAVE_WINDOWS_FRAMEWORK_BASE_INPUT_PIN_H

#include "windows/framework/base_pin.h"

class CBaseInputPin : public CBasePin, public IMemInputPin {
public:
    CBaseInputPin(const wchar_t* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr,
                  const wchar_t* pinName);
    ~CBaseInputPin() override;

    HARKWAVE_DELEGATE_UNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IPin
    HRESULT STDMETHODCALLTYPE BeginFlush() override;
    HRESULT STDMETHODCALLTYPE EndFlush() override;

    // IMemInputPin
    HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator** allocator) override;
    HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
    HRESULT STDMETHODCALLTYPE GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props) override;
    HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override;
    HRESULT STDMETHODCALLTYPE ReceiveMultiple(IMediaSample** samples, long count,
                                              long* processed) override;
    HRESULT STDMETHODCALLTYPE ReceiveCanBlock() override;

    // Releases the allocator.
    HRESULT BreakConnect() override;
    HRESULT Active() override;
    HRESULT Inactive() override;

    bool IsFlushing() const { return flushing; }
    // Set by a derived pin when processing failed for good; cleared on activation.
    void SetRuntimeError(bool failed) { runtimeError = failed; }

protected:
    // VFW_E_WRONG_STATE, S_FALSE or VFW_E_RUNTIME_ERROR when samples and the end
    // of the stream may not be taken now; S_OK otherwise.
    HRESULT CheckStreaming() const;

    IMemAllocator* allocator = nullptr;  // counted
    bool readOnly = false;

private:
    volatile bool flushing = false;
    volatile bool runtimeError = false;
};

#endif
