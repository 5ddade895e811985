#include "audio_decoder.h"

PcmFormat ConversionTarget(int64_t sampleRate, int64_t channels) {
    PcmFormat target;
    target.sampleRate = sampleRate > 0 && sampleRate % 11025 == 0 ? 44100 : 48000;
    // The engine analyses the first channel only; a mono mix lets every channel count.
    target.channels = channels == 2 ? 2 : 1;
    return target;
}
