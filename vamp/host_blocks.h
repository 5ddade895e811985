// What a Vamp host hands the plugin, turned into the engine's PCM.
//
// Hosts hand over floats, one array per channel, in blocks of a fixed size,
// the last one padded with zeros. The samples are those a 16-bit source
// holds divided by 32768, so the very same 16-bit samples come back:
// - at 44100 and 48000 Hz through the command line's float conversion
//   (rounded to the nearest 16-bit value and clipped: k / 32768 gives k back),
//   so 16-bit and float sources both get exactly the command line's samples;
// - at every other rate the resampler takes what the command line's takes
//   for the source: a stream whose first block that is not silent holds
//   only multiples of 1/32768 is taken as 16-bit samples (and resampled as
//   16-bit samples are), any other as floats.
//
// The padding: the last block is known only when the host says the input
// ended, so each block is held until the next one arrives; the last one goes
// in up to its last sample that is not zero. Blocks of a size that divides
// the rate (PreferredBlockSize) end on whole seconds, so trailing zeros that
// are padding never complete a second, and real ones that end a second end
// a block that is not the last.
#ifndef HARKWAVE_VAMP_HOST_BLOCKS_H
#define HARKWAVE_VAMP_HOST_BLOCKS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "input/pcm_converter.h"

class HostBlocks {
public:
    // A block size that divides the rate, at most 8192 frames.
    static size_t PreferredBlockSize(float sampleRate);

    // Prepares for a stream of this rate and channel count in blocks of
    // blockSize frames. False with a one-line reason otherwise.
    bool Setup(float sampleRate, size_t channels, size_t blockSize, std::string& error);
    // The 16-bit interleaved PCM the engine takes.
    const PcmFormat& Analysed() const { return analysed_; }

    // One block of the host: `channels` arrays of blockSize samples. Appends
    // the engine's PCM of the block before it. False out of memory or when
    // conversion failed.
    bool Take(const float* const* block, std::vector<int16_t>& pcm);
    // The input ended: appends the PCM of the last block without its padding
    // and what the resampler still holds.
    bool End(std::vector<int16_t>& pcm);
    // A new stream, as after Setup.
    bool Reset();

private:
    bool Feed(const float* const* planes, size_t frames, std::vector<int16_t>& pcm);
    bool Decide(const float* const* planes, size_t frames);
    bool FeedHeldZeros(std::vector<int16_t>& pcm);
    bool Convert(const float* const* planes, size_t frames, std::vector<int16_t>& pcm);

    float sampleRate_ = 0;
    size_t channels_ = 0;
    size_t blockSize_ = 0;
    PcmFormat analysed_;
    PcmConverter converter_;
    bool resampled_ = false;     // another rate than the engine's
    bool decided_ = false;       // resampled: whether the stream is 16-bit is known
    bool sixteenBit_ = false;    // resampled: the stream is taken as 16-bit samples
    uint64_t heldZeroFrames_ = 0;  // silent frames before that was known
    std::vector<float> held_;    // the last block, channel after channel
    bool holding_ = false;
    std::vector<int16_t> samples_;  // scratch: 16-bit samples for the resampler
};

#endif
