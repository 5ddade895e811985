// The filter's only pin, "Input": a rendered input that proposes no types and
// forwards its type test and every received sample to its filter.
#ifndef HARKWAVE_WINDOWS_FILTER_AUDIO_ANALYSIS_INPUT_PIN_H
#define HARKWAVE_WINDOWS_FILTER_AUDIO_ANALYSIS_INPUT_PIN_H

#include "windows/framework/rendered_input_pin.h"

class CAudioAnalysisFilter;

class CAudioAnalysisInputPin : public CRenderedInputPin {
public:
    // filterLock guards connection and flushing; receiveLock is the filter's
    // lock around the analyzer, taken by the filter itself.
    CAudioAnalysisInputPin(CAudioAnalysisFilter* owner, CCritSec* filterLock, CCritSec* receiveLock,
                           HRESULT* phr);

    HRESULT CheckMediaType(const AM_MEDIA_TYPE* mt) override;

    HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop,
                                         double rate) override;
    HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override;
    HRESULT STDMETHODCALLTYPE ReceiveCanBlock() override;

private:
    CAudioAnalysisFilter* const owner;
    CCritSec* const receiveLock;
};

#endif
