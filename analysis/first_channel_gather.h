// Frame assembly's inner loop: the first-channel samples of every second input
// frame, read from bytes that may start at any address.
#ifndef HARKWAVE_ANALYSIS_FIRST_CHANNEL_GATHER_H
#define HARKWAVE_ANALYSIS_FIRST_CHANNEL_GATHER_H

#include <cstdint>

#include "analysis/analysis_kernel.h"

// The 16-bit little-endian sample at bytes, read byte by byte: blocks may
// start at any byte.
inline int16_t ReadSample(const unsigned char* bytes) {
    return static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)));
}

// frame[k] = the 16-bit little-endian sample at bytes + k * stride, for
// k < length; reads bytes [0, length * stride) only. Every kernel gives the
// same samples; the vector ones take stride 4 (mono) and 8 (stereo) in blocks.
void GatherFirstChannel(AnalysisKernel kernel, const unsigned char* bytes, int64_t stride, int32_t length,
                        int16_t* frame);

// The SSE2 form (x86 only): stride 4 or 8, length a multiple of 8.
void GatherFirstChannelSse2(const unsigned char* bytes, int64_t stride, int32_t length, int16_t* frame);

#endif
