// The input pin of a filter that renders its stream: at the end of the stream
// it tells the graph that the stream is complete (EC_COMPLETE), once per run.
//
// The first EndOfStream since activation marks the pin; if the filter runs at
// that moment, EC_COMPLETE goes to the graph unless it went since the run
// began. Every Run while marked sends it again, once for that run. Activation
// and EndFlush clear the marks. EndOfStream notifies the graph after
// releasing the lock.
#ifndef HARKWAVE_WINDOWS_FRAMEWORK_RENDERED_INPUT_PIN_H
#define HARKWAVE_WINDOWS_FRAMEWORK_RENDERED_INPUT_PIN_H

#include "windows/framework/base_input_pin.h"

class CRenderedInputPin : public CBaseInputPin {
public:
    CRenderedInputPin(const wchar_t* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr,
                      const wchar_t* pinName);

    HRESULT STDMETHODCALLTYPE EndOfStream() override;
    HRESULT STDMETHODCALLTYPE EndFlush() override;

    HRESULT Active() override;
    HRESULT Run(REFERENCE_TIME start) override;

    // Whether the stream has ended since activation or the last flush.
    bool AtEndOfStream() const;

private:
    void SendComplete();    // once per run; the caller holds the lock
    void NotifyComplete();  // EC_COMPLETE to the graph

    bool atEndOfStream = false;
    bool completeSent = false;
};

#endif
