// Test inputs: the conformance WAV files and CSV tables, and made-up streams.
#ifndef HARKWAVE_TESTS_ANALYSIS_TEST_SIGNAL_H
#define HARKWAVE_TESTS_ANALYSIS_TEST_SIGNAL_H

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/synthetic_pcm.h"

struct TestWav {
    int32_t sampleRate = 0;
    int32_t channels = 0;
    std::vector<unsigned char> data;  // the PCM bytes of the data chunk
};

// 16-bit PCM WAV: RIFF header, fmt chunk, data chunk (other chunks skipped).
// Fails the calling test (and returns an empty result) on anything else.
TestWav ReadTestWav(const std::string& path);

// A CSV file with a header line: rows of fields, header dropped.
std::vector<std::vector<std::string>> ReadCsvRows(const std::string& path);

std::string ConformanceSignal(const std::string& name);  // .../signals/<name>

// The conformance signal names (without extension).
const std::vector<std::string>& ConformanceSignalNames();


#endif
