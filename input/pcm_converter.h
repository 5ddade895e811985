// Samples held in memory (16-bit or floating point, any rate, any channel
// count) turned into the engine's PCM exactly as the command line turns a
// file holding the same samples into it: the target from ConversionTarget
// (44100 Hz for multiples of 11025, else 48000 Hz; mono for more than two
// channels) and the same resampler, so `harkwave analyze` on a WAV of these
// samples and an analysis of what comes out of here agree bit for bit.
// Floating-point samples are full scale at -1 and 1 and clipped beyond.
//
// Built without FFmpeg's libraries, Open refuses every format.
#ifndef HARKWAVE_INPUT_PCM_CONVERTER_H
#define HARKWAVE_INPUT_PCM_CONVERTER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/analysed_format.h"

enum class SampleLayout {
    kInt16,         // interleaved, machine byte order
    kFloat32,       // interleaved
    kFloat64,       // interleaved
    kFloat32Planar  // one array per channel
};

class PcmConverter {
public:
    PcmConverter();
    ~PcmConverter();
    PcmConverter(const PcmConverter&) = delete;
    PcmConverter& operator=(const PcmConverter&) = delete;

    // False with a one-line reason when the format cannot be converted.
    bool Open(int64_t sampleRate, int64_t channels, SampleLayout layout, std::string& error);
    // What comes out: interleaved 16-bit PCM in this format.
    const PcmFormat& Target() const { return target_; }

    // Appends the PCM converted from `frames` input frames: planes[0] holds
    // them interleaved, or planes[0..channels) one channel each. The
    // resampler may hold some back until more input or Flush. False when
    // converting failed (out of memory); nothing was appended then.
    bool Convert(const void* const* planes, size_t frames, std::vector<int16_t>& out);
    // Appends what the resampler still holds, as the command line does at the
    // end of a file. Afterwards the next input starts a new stream.
    bool Flush(std::vector<int16_t>& out);
    // Forgets what the resampler holds.
    bool Reset();

private:
    struct Resampling;
    std::unique_ptr<Resampling> resampling_;
    PcmFormat target_;
};

#endif
