#include "windows/filter/audio_analysis_input_pin.h"

#include "windows/filter/audio_analysis_filter.h"

CAudioAnalysisInputPin::CAudioAnalysisInputPin(CAudioAnalysisFilter* filterOwner,
                                               CCritSec* filterLock, CCritSec* analyzerLock,
                                               HRESULT* phr)
    : CRenderedInputPin(nullptr, filterOwner, filterLock, phr, L"Input"),
      owner(filterOwner),
      receiveLock(analyzerLock) {}

HRESULT CAudioAnalysisInputPin::CheckMediaType(const AM_MEDIA_TYPE* mt) {
    return owner->CheckInputType(mt);
}

// Seeks and segments do not end a stretch: only the host's control methods do.
HRESULT STDMETHODCALLTYPE CAudioAnalysisInputPin::NewSegment(REFERENCE_TIME /*start*/,
                                                             REFERENCE_TIME /*stop*/,
                                                             double /*rate*/) {
    return S_OK;
}

// Every delivered sample is analysed, whatever the filter or flushing state.
HRESULT STDMETHODCALLTYPE CAudioAnalysisInputPin::Receive(IMediaSample* sample) {
    return owner->ReceiveSample(sample);
}

HRESULT STDMETHODCALLTYPE CAudioAnalysisInputPin::ReceiveCanBlock() { return S_FALSE; }
