// The engine on arbitrary PCM: every kernel, fed the stream in random blocks
// at odd addresses, gives bit for bit the seconds and features of one
// whole-block run of the plain form. Built with the kernel check, so that
// every frame of every vector batch is also compared step by step.
//
// Input: a shape byte (input frames per analysis frame, and channels), eight
// bytes that seed the cuts, then the PCM. Short frames complete seconds in
// a few kilobytes; the two real shapes repeat the PCM to a little over two
// seconds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "analysis/audio_analyzer.h"

namespace {

struct Shape {
    int32_t inputFramesPerFrame;
    bool real;  // a rate the filter accepts: the PCM is repeated
};

const Shape kShapes[] = {{882, true}, {960, true}, {40, false}, {64, false}, {202, false},
                         {210, false}, {250, false}, {324, false}};

struct Run {
    std::vector<SecondResult> seconds;
    std::vector<SecondFeatures> features;
    int32_t carried = 0;
};

bool SameBits(const Run& a, const Run& b) {
    return a.carried == b.carried && a.seconds.size() == b.seconds.size() &&
           a.features.size() == b.features.size() &&
           (a.seconds.empty() ||
            std::memcmp(a.seconds.data(), b.seconds.data(), a.seconds.size() * sizeof(SecondResult)) == 0) &&
           (a.features.empty() ||
            std::memcmp(a.features.data(), b.features.data(), a.features.size() * sizeof(SecondFeatures)) == 0);
}

Run Collect(const CAudioAnalyzer& analyzer, int32_t carried) {
    return Run{analyzer.SecondResults(), analyzer.SecondFeatureLog(), carried};
}

uint64_t Next(uint64_t& state) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 9) return 0;
    const Shape& shape = kShapes[data[0] % (sizeof kShapes / sizeof kShapes[0])];
    const int32_t channels = (data[0] / 8) % 2 + 1;
    uint64_t seed = 0;
    std::memcpy(&seed, data + 1, sizeof seed);
    seed |= 1;
    std::vector<unsigned char> pcm(data + 9, data + size);
    if (shape.real && !pcm.empty()) {
        const size_t wanted = static_cast<size_t>(2.2 * 100 * shape.inputFramesPerFrame * 2 * channels / 2);
        for (size_t i = pcm.size(); i < wanted; ++i) pcm.push_back(pcm[i % (size - 9)]);
    }

    CAudioAnalyzer whole;
    whole.SelectKernel(AnalysisKernel::kPlain);
    whole.KeepSecondFeatures(true);
    whole.Configure(shape.inputFramesPerFrame, channels);
    // A copy of its own: exactly the stream's bytes, at an aligned address.
    const std::vector<unsigned char> stream(pcm);
    const int32_t carried = whole.ProcessSamples(reinterpret_cast<const int16_t*>(stream.data()),
                                                 static_cast<int64_t>(stream.size()));
    const Run expected = Collect(whole, carried);

    const int64_t frameBytes = static_cast<int64_t>(shape.inputFramesPerFrame) * 2 * channels;
    std::vector<unsigned char> block;
    for (AnalysisKernel kernel : kEveryKernel) {
        if (!KernelRuns(kernel)) continue;
        CAudioAnalyzer cut;
        cut.SelectKernel(kernel);
        cut.KeepSecondFeatures(true);
        cut.Configure(shape.inputFramesPerFrame, channels);
        uint64_t state = seed;
        int32_t last = 0;
        for (size_t pos = 0; pos < pcm.size();) {
            // From nothing to a few frames, now and then many at once.
            const uint64_t draw = Next(state);
            const int64_t most = draw % 8 == 0 ? 40 * frameBytes : 3 * frameBytes;
            const size_t length = static_cast<size_t>(static_cast<int64_t>(draw >> 8) % (most + 1));
            const size_t piece = length < pcm.size() - pos ? length : pcm.size() - pos;
            const size_t offset = 1 + 2 * ((draw >> 40) % 8);  // odd
            // The piece ends at the end of its allocation: a read past it is seen.
            block.assign(offset + piece, 0);
            if (piece > 0) std::memcpy(block.data() + offset, pcm.data() + pos, piece);
            last = cut.ProcessSamples(reinterpret_cast<const int16_t*>(block.data() + offset),
                                      static_cast<int64_t>(piece));
            pos += piece;
        }
        if (!SameBits(Collect(cut, last), expected)) std::abort();
    }
    return 0;
}
