// A real-looking signal for the benchmarks: notes, a second voice, noise
// bursts and quiet gaps, as interleaved 16-bit little-endian PCM.
#ifndef HARKWAVE_BENCH_SIGNAL_H
#define HARKWAVE_BENCH_SIGNAL_H

#include <cstdint>
#include <vector>

std::vector<unsigned char> BenchSignal(int32_t sampleRate, int32_t channels, double seconds);

#endif
