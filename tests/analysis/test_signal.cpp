/*
 * Reads the tests' input files into memory: WAV by walking from chunk to chunk, CSV by splitting
 * lines at commas. A file that cannot be read fails the running test, but the reader still
 * returns, so a caller must cope with an empty or partial result. The conformance helpers supply
 * the names and paths to read.
 */
#include "tests/analysis/test_signal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// Each byte is widened before its shift, since a byte of 0x80 or more shifted left by 24 would not
// fit an int.
uint32_t Le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Le16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

}  // namespace

TestWav ReadTestWav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TestWav wav;
    // A file that did not open leaves the vector empty and ends here too.
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 ||
        std::memcmp(file.data() + 8, "WAVE", 4) != 0) {
        ADD_FAILURE() << path << ": not a RIFF WAVE file";
        return wav;
    }
    size_t pos = 12;
    bool haveFormat = false;
    while (pos + 8 <= file.size()) {
        const unsigned char* chunk = file.data() + pos;
        const size_t size = Le32(chunk + 4);
        const size_t body = pos + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16 && body + 16 <= file.size()) {
            if (Le16(file.data() + body) != 1 || Le16(file.data() + body + 14) != 16) {
                ADD_FAILURE() << path << ": not 16-bit PCM";
                return wav;
            }
            wav.channels = Le16(file.data() + body + 2);
            wav.sampleRate = static_cast<int32_t>(Le32(file.data() + body + 4));
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // A chunk size that runs past the end of the file is cut to the bytes present.
            const size_t end = std::min(file.size(), body + size);
            wav.data.assign(file.begin() + static_cast<std::ptrdiff_t>(body),
                            file.begin() + static_cast<std::ptrdiff_t>(end));
            if (!haveFormat) ADD_FAILURE() << path << ": data before fmt";
            return wav;
        }
        // Chunks are padded to an even length: a 5-byte chunk at 12 has its body at 20 and its
        // successor at 26.
        pos = body + size + (size & 1);
    }
    ADD_FAILURE() << path << ": no data chunk";
    return wav;
}

std::vector<std::vector<std::string>> ReadCsvRows(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << "cannot open " << path;
    std::vector<std::vector<std::string>> rows;
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (header) {
            header = false;
            continue;
        }
        if (line.empty()) continue;
        std::vector<std::string> fields;
        // Quotes have no special meaning, and an empty last field is dropped: "a,,b," gives a, an
        // empty field and b.
        std::stringstream fieldStream(line);
        std::string field;
        while (std::getline(fieldStream, field, ',')) fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

std::string ConformanceSignal(const std::string& name) {
    return std::string(HARKWAVE_CONFORMANCE_DIR) + "/signals/" + name;
}

const std::vector<std::string>& ConformanceSignalNames() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<std::string> names = {
        "mix-48000-mono",    "music-44100-stereo", "noise-48000-mono",
        "speech-44100-mono", "speech-48000-mono",  "tone-44100-stereo"};
    return names;
}

