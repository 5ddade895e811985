/*
 * Synthesizes audio frame by frame: the first channel mixes two phase-accumulated sines under a
 * slow envelope and a periodic gate, with noise on top, while further channels get noise alone.
 * One seeded generator feeds them all in frame order, so the channel count also changes the first
 * channel's noise.
 */
#include "tests/support/synthetic_pcm.h"

#include <algorithm>
#include <cmath>
#include <random>

std::vector<unsigned char> SyntheticPcm(int32_t sampleRate, int32_t channels, double seconds,
                                        uint32_t seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    const int64_t frames = static_cast<int64_t>(seconds * sampleRate);
    std::vector<unsigned char> pcm;
    pcm.reserve(static_cast<size_t>(frames * channels * 2));
    const double pi = 3.14159265358979323846;
    double phase1 = 0.0, phase2 = 0.0;
    for (int64_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        // A tone gliding over a few notes, a second voice, bursts and quiet gaps.
        const double note = 110.0 * std::pow(2.0, std::floor(std::fmod(t * 3.0, 24.0)) / 12.0);
        // Adding up phase keeps the wave continuous when the note steps. At t = 4 s the step is
        // 12, so the note is 220 Hz.
        phase1 += 2 * pi * note / sampleRate;
        phase2 += 2 * pi * (note * 1.5 + 3.0 * std::sin(t)) / sampleRate;
        const double envelope = 0.5 + 0.5 * std::sin(2 * pi * 0.7 * t);
        const double gate = std::fmod(t, 2.3) < 0.3 ? 0.05 : 1.0;
        double value = gate * envelope * (9000.0 * std::sin(phase1) + 4000.0 * std::sin(phase2)) +
                       (300.0 + 2000.0 * (std::fmod(t, 1.7) < 0.2)) * noise(random);
        // Clamped while still a double, since converting an out-of-range value to int16_t is
        // undefined.
        value = std::max(-32768.0, std::min(32767.0, std::round(value)));
        for (int32_t c = 0; c < channels; ++c) {
            const int16_t sample = c == 0 ? static_cast<int16_t>(value)
                                          : static_cast<int16_t>(std::round(8000.0 * noise(random)));
            // Unsigned, so the shift yields the plain high byte: -2 becomes 0xFFFE, stored as FE
            // FF.
            const uint16_t bits = static_cast<uint16_t>(sample);
            pcm.push_back(static_cast<unsigned char>(bits & 0xFF));
            pcm.push_back(static_cast<unsigned char>(bits >> 8));
        }
    }
    return pcm;
}
