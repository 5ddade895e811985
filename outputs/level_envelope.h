// The level of the audio over time, for the page's waveform: the loudest
// sample (of any channel) of every 50 ms, as one byte on a decibel scale
// from kLevelFloorDb (1) to full scale (255); 0 is digital silence. It is
// taken from the PCM as it is read for the analysis, so standard input is
// covered too and no input is read twice. An hour is 72000 bytes.
#ifndef HARKWAVE_OUTPUTS_LEVEL_ENVELOPE_H
#define HARKWAVE_OUTPUTS_LEVEL_ENVELOPE_H

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr double kLevelStepSeconds = 0.05;
constexpr double kLevelFloorDb = -60.0;

// The byte for a peak of `peak` (0 to 32768).
uint8_t LevelOfPeak(int32_t peak);

class LevelEnvelope {
public:
    // 1 or 2 channels of 16-bit little-endian interleaved PCM at `sampleRate`.
    LevelEnvelope(int32_t sampleRate, int32_t channels);

    // The next bytes of the PCM, any count: a frame or sample split between
    // two calls is joined.
    void Add(const void* data, size_t bytes);
    // The levels of every step so far, the last partial step included.
    std::vector<uint8_t> Levels() const;

private:
    void AddSample(int16_t sample);

    uint64_t samplesPerStep;
    uint64_t inStep = 0;  // samples of the current step so far
    int32_t peak = 0;     // of the current step
    std::vector<uint8_t> levels;
    unsigned char pending = 0;  // the low byte of a sample split between calls
    bool hasPending = false;
};

#endif
