#include "outputs/level_envelope.h"

#include <cmath>
#include <cstdlib>

namespace {

// One level step is 60/254 dB, a peak ratio of 10^(-60/5080). The Windows
// builds may not call the C library's logarithms (their results differ
// between libraries), so the steps' boundaries are powers built by
// multiplication: level b (2 to 255) starts half a step below b's own level.
constexpr double kStepRatio = 0.9731705914572346;
constexpr double kHalfStepRatio = 0.986494090938833;

struct LevelBounds {
    double from[256] = {};  // the least peak of each level
    LevelBounds() {
        double bound = 32768.0 * kHalfStepRatio;
        for (int level = 255; level >= 2; --level, bound *= kStepRatio) from[level] = bound;
        from[1] = 1.0;
    }
};

}  // namespace

uint8_t LevelOfPeak(int32_t peak) {
    static const LevelBounds bounds;
    int lo = 0, hi = 255;  // the highest level whose bound the peak reaches
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (static_cast<double>(peak) >= bounds.from[mid]) lo = mid; else hi = mid - 1;
    }
    return static_cast<uint8_t>(lo);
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
