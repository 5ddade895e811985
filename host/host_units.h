// The units every host shares: time in 100 ns units (the hosts' reference
// time), input frames per 20 ms analysis frame, and the bytes of one analysed
// second. Header-only, so that any host can include it and link nothing.
#ifndef HARKWAVE_HOST_HOST_UNITS_H
#define HARKWAVE_HOST_HOST_UNITS_H

#include <cstdint>

#include "analysis/second_pool.h"
#include "results/time_range.h"

// 100 ns units per second, as results are stored, reported and set.
constexpr int64_t kUnitsPerSecond = kReferenceTimePerSecond;

// Input frames per 20 ms analysis frame: the rate times 0.02, truncated, as the
// filter configures the engine (882 at 44100 Hz, 960 at 48000 Hz).
constexpr int32_t InputFramesPerAnalysisFrame(int32_t sampleRate) {
    return static_cast<int32_t>(static_cast<double>(sampleRate) * 0.02);
}

// Bytes of interleaved 16-bit input in one analysed second: 50 analysis frames,
// each 2 x (n / 2) input frames. 0 for a rate or channel count below 1.
constexpr uint64_t SecondBytes(int32_t sampleRate, int32_t channels) {
    if (sampleRate < 1 || channels < 1) return 0;
    const uint64_t frameLength = static_cast<uint64_t>(InputFramesPerAnalysisFrame(sampleRate) / 2);
    return static_cast<uint64_t>(kFramesPerSecond) * static_cast<uint64_t>(channels) * frameLength * 4;
}

// The time `frames` input frames last at `sampleRate` (above 0), in 100 ns
// units, truncated: whole seconds first, so that no product overflows.
constexpr int64_t FramesToUnits(uint64_t frames, int32_t sampleRate) {
    const uint64_t rate = static_cast<uint64_t>(sampleRate);
    const uint64_t units = static_cast<uint64_t>(kUnitsPerSecond);
    return static_cast<int64_t>(frames / rate * units + frames % rate * units / rate);
}

#endif
