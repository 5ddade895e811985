// A loud, changing, music-like test signal, the same for every run of a seed:
// notes gliding over two octaves, a second voice, noise bursts and quiet gaps
// on the first channel, independent noise on the second.
#ifndef HARKWAVE_TESTS_SUPPORT_SYNTHETIC_PCM_H
#define HARKWAVE_TESTS_SUPPORT_SYNTHETIC_PCM_H

#include <cstdint>
#include <vector>

// Interleaved 16-bit little-endian PCM.
std::vector<unsigned char> SyntheticPcm(int32_t sampleRate, int32_t channels, double seconds,
                                        uint32_t seed);

#endif
