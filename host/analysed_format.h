// What the engine analyses of input in any other format: the hosts convert to
// these, and input already in them is analysed as it comes, bit for bit.
// Header-only.
#ifndef HARKWAVE_HOST_ANALYSED_FORMAT_H
#define HARKWAVE_HOST_ANALYSED_FORMAT_H

#include <cstdint>

// Interleaved 16-bit little-endian PCM.
struct PcmFormat {
    int32_t sampleRate = 0;
    int32_t channels = 0;
};

// 44100 Hz for the rates of that family (multiples of 11025: 11025, 22050,
// 88200, ...), 48000 Hz for every other rate.
constexpr int32_t AnalysedRate(int64_t inputRate) { return inputRate > 0 && inputRate % 11025 == 0 ? 44100 : 48000; }

// Mono and stereo as they are; more channels are mixed down to mono.
constexpr int32_t AnalysedChannels(int64_t inputChannels) { return inputChannels == 2 ? 2 : 1; }

// The rates an input may have: below and above these no real audio is
// recorded, and a header that claims them would make conversion demand
// memory out of all proportion to the file.
constexpr int64_t kLowestInputRate = 1000;
constexpr int64_t kHighestInputRate = 768000;
constexpr bool IsConvertibleRate(int64_t rate) { return rate >= kLowestInputRate && rate <= kHighestInputRate; }

// The rates and channel counts the engine takes.
constexpr bool IsSupportedRate(int64_t rate) { return rate == 44100 || rate == 48000; }
constexpr bool IsSupportedChannelCount(int64_t channels) { return channels == 1 || channels == 2; }

// Whether the engine takes 16-bit input of this rate and channel count as it is.
constexpr bool AnalysedAsItComes(int64_t rate, int64_t channels) {
    return IsSupportedRate(rate) && IsSupportedChannelCount(channels);
}

#endif
