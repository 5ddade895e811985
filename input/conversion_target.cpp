#include "input/audio_decoder.h"

#include "host/analysed_format.h"

PcmFormat ConversionTarget(int64_t sampleRate, int64_t channels) {
    PcmFormat target;
    target.sampleRate = AnalysedRate(sampleRate);
    // The engine analyses the first channel only; a mono mix lets every channel count.
    target.channels = AnalysedChannels(channels);
    return target;
}
