/*
 * Computes a stream's results in two ways so that tests can compare them: frames cut straight from
 * the whole PCM and pooled through PoolFrame, or the analyzer fed with blocks of chosen sizes.
 * ReferenceFrames supplies ReferenceResults, which pools the frames in stream order;
 * AnalyzeInBlocks takes the full path through Configure and ProcessSamples. Both end in ResultsOf,
 * so the equality operator compares like with like.
 */
#include "tests/analysis/reference_frames.h"

#include <cstring>

#include "analysis/hamming_window.h"

std::vector<FrameFeatures> ReferenceFrames(const std::vector<unsigned char>& pcm, int32_t inputFramesPerFrame,
                                           int32_t channels) {
    // With 960 input frames per analysis frame, n is 480 and p is 24; in stereo, frameBytes is
    // then 4 * 2 * 480 = 3840. n must be at least 1, or the loop over the stream would not
    // advance.
    const int32_t n = inputFramesPerFrame / 2;
    const int32_t p = n / 20;
    std::vector<double> window(static_cast<size_t>(n));
    BuildHammingWindow(window.data(), n);
    std::vector<int16_t> frame(static_cast<size_t>(n)), windowed(frame.size());
    std::vector<float> autocorrelation(frame.size()), model(frame.size(), 0.0f), lpc(static_cast<size_t>(p + 1)),
        coefficients(lpc.size());
    // The scratch holds bare pointers, so the vectors must not be resized while it is in use.
    const FrameScratch scratch{windowed.data(), autocorrelation.data(), model.data(), lpc.data(),
                               coefficients.data()};
    std::vector<FrameFeatures> frames;
    const size_t inputFrameBytes = 2 * static_cast<size_t>(channels);
    const size_t frameBytes = inputFrameBytes * 2 * static_cast<size_t>(n);
    for (size_t start = 0; start + frameBytes <= pcm.size(); start += frameBytes) {
        for (int32_t k = 0; k < n; ++k) {
            const unsigned char* sample = pcm.data() + start + 2 * static_cast<size_t>(k) * inputFrameBytes;
            // The bytes are little-endian whatever the host's order: FE FF becomes 0xFFFE, that is
            // -2.
            frame[static_cast<size_t>(k)] = static_cast<int16_t>(static_cast<uint16_t>(sample[0] | sample[1] << 8));
        }
        frames.push_back(AnalyzeFrame(frame.data(), window.data(), n, p, scratch));
    }
    return frames;
}

StreamResults ReferenceResults(const std::vector<unsigned char>& pcm, int32_t inputFramesPerFrame,
                               int32_t channels) {
    CAudioAnalyzer pooling;  // only its pooling is used
    pooling.KeepSecondFeatures(true);
    for (const FrameFeatures& f : ReferenceFrames(pcm, inputFramesPerFrame, channels)) {
        pooling.PoolFrame(f.periodicity, f.zeroCrossings, f.weightedMagnitude, f.peakAgreement,
                          f.thresholdCrossings);
    }
    return ResultsOf(pooling);
}

StreamResults ResultsOf(const CAudioAnalyzer& analyzer) {
    return StreamResults{analyzer.SecondResults(), analyzer.SecondFeatureLog()};
}

StreamResults AnalyzeInBlocks(const std::vector<unsigned char>& pcm, int32_t inputFramesPerFrame,
                              int32_t channels, const std::vector<int64_t>& blockSizes,
                              AnalysisKernel kernel) {
    CAudioAnalyzer analyzer;
    analyzer.SelectKernel(kernel);
    analyzer.KeepSecondFeatures(true);
    analyzer.Configure(inputFramesPerFrame, channels);
    size_t pos = 0;
    for (size_t b = 0; pos < pcm.size(); ++b) {
        // A size of 0 feeds an empty block and moves on to the next entry; once the list is used
        // up, the rest goes in as one block.
        size_t size = b < blockSizes.size() ? static_cast<size_t>(blockSizes[b]) : pcm.size() - pos;
        size = std::min(size, pcm.size() - pos);
        // Each block in memory of its own, so that a read beyond it is caught by the sanitizer.
        std::vector<unsigned char> block(pcm.begin() + static_cast<std::ptrdiff_t>(pos),
                                         pcm.begin() + static_cast<std::ptrdiff_t>(pos + size));
        // The length is given in bytes, not samples, so an odd size splits a sample between two
        // blocks.
        analyzer.ProcessSamples(reinterpret_cast<const int16_t*>(block.data()), static_cast<int64_t>(size));
        pos += size;
    }
    return ResultsOf(analyzer);
}

bool operator==(const StreamResults& a, const StreamResults& b) {
    if (a.seconds != b.seconds || a.features.size() != b.features.size()) return false;
    for (size_t i = 0; i < a.features.size(); ++i) {
        // Bytes are compared, not values, so even the smallest rounding difference counts.
        if (std::memcmp(a.features[i].data(), b.features[i].data(), sizeof(SecondFeatures)) != 0) return false;
    }
    return true;
}
