#include "outputs/level_envelope.h"

#include <cmath>
#include <cstdlib>

uint8_t LevelOfPeak(int32_t peak) {
    if (peak <= 0) return 0;
    const double db = 20.0 * std::log10(static_cast<double>(peak) / 32768.0);
    const double scaled = 1.0 + (db - kLevelFloorDb) / -kLevelFloorDb * 254.0;
    return static_cast<uint8_t>(std::lround(std::fmin(std::fmax(scaled, 1.0), 255.0)));
}

LevelEnvelope::LevelEnvelope(int32_t sampleRate, int32_t channels)
    : samplesPerStep(static_cast<uint64_t>(std::llround(sampleRate * kLevelStepSeconds)) *
                     static_cast<uint64_t>(channels > 0 ? channels : 1)) {}

void LevelEnvelope::AddSample(int16_t sample) {
    const int32_t magnitude = std::abs(static_cast<int32_t>(sample));
    if (magnitude > peak) peak = magnitude;
    if (++inStep == samplesPerStep) {
        levels.push_back(LevelOfPeak(peak));
        inStep = 0;
        peak = 0;
    }
}

void LevelEnvelope::Add(const void* data, size_t bytes) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    const unsigned char* end = p + bytes;
    if (hasPending && p < end) {
        AddSample(static_cast<int16_t>(static_cast<uint16_t>(pending | *p++ << 8)));
        hasPending = false;
    }
    for (; end - p >= 2; p += 2) AddSample(static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8)));
    if (p < end) {
        pending = *p;
        hasPending = true;
    }
}

std::vector<uint8_t> LevelEnvelope::Levels() const {
    std::vector<uint8_t> all = levels;
    if (inStep > 0) all.push_back(LevelOfPeak(peak));
    return all;
}
