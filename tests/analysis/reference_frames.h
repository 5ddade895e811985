// The analysis frames of a whole stream, cut out directly (input frame 2k of
// every run of 2N input frames, first channel) and pooled through the pure
// frame steps: what the analyzer must give however the stream is cut.
#ifndef HARKWAVE_TESTS_ANALYSIS_REFERENCE_FRAMES_H
#define HARKWAVE_TESTS_ANALYSIS_REFERENCE_FRAMES_H

#include <cstdint>
#include <vector>

#include "analysis/audio_analyzer.h"
#include "analysis/frame_features.h"

struct StreamResults {
    std::vector<SecondResult> seconds;
    std::vector<SecondFeatures> features;
};

// Every whole analysis frame's features, through the pure frame steps.
std::vector<FrameFeatures> ReferenceFrames(const std::vector<unsigned char>& pcm, int32_t inputFramesPerFrame,
                                           int32_t channels);

// inputFramesPerFrame and channels as for Configure.
StreamResults ReferenceResults(const std::vector<unsigned char>& pcm, int32_t inputFramesPerFrame,
                               int32_t channels);

// The analyzer's results, with its feature log.
StreamResults ResultsOf(const CAudioAnalyzer& analyzer);

// Feeds pcm in blocks of the given sizes (the last block takes the rest).
StreamResults AnalyzeInBlocks(const std::vector<unsigned char>& pcm, int32_t inputFramesPerFrame,
                              int32_t channels, const std::vector<int64_t>& blockSizes,
                              AnalysisKernel kernel = AnalysisKernel::kPlain);

bool operator==(const StreamResults& a, const StreamResults& b);

#endif
