// Analysis of several frames at once. Frames are independent until pooling, so
// a batch may be computed in any interleaving; results come back in order.
#ifndef HARKWAVE_FRAME_BATCH_H
#define HARKWAVE_FRAME_BATCH_H

#include <cstdint>
#include <vector>

#include "analysis/analysis_kernel.h"
#include "analysis/frame_batch_kernels.h"
#include "analysis/frame_features.h"

// Frames one batch holds.
constexpr int32_t kBatchFrames = 32;

// Work buffers for a batch of frames of length n and order p, sized once.
class FrameWorkspace {
public:
    // False (and empty) when memory is short.
    bool Allocate(int32_t n, int32_t p);
    FrameScratch Frame(int32_t index);
    const VectorScratch& Vector() const { return vector; }

private:
    int32_t frameLength = 0;
    int32_t lpcOrder = 0;
    std::vector<int16_t> windowed;
    std::vector<float> autocorrelation;
    std::vector<float> model;  // lags n / 2 ... n - 1 stay 0.0
    std::vector<float> lpc;
    std::vector<float> coefficients;

    // The vector forms' scratch, and the memory behind it.
    VectorScratch vector{};
    std::vector<int16_t> padded;
    std::vector<int16_t> split;
    std::vector<int64_t> lags;
    std::vector<double> doubles;
    std::vector<float> singles;
};

// features[f] = AnalyzeFrame of frames + f * n, for f < count <= kBatchFrames.
void AnalyzeFrames(AnalysisKernel kernel, const int16_t* frames, int32_t count,
                   const double* window, int32_t n, int32_t p, FrameWorkspace& workspace,
                   FrameFeatures* features);

// Step 2's exact sums alone, lags[k] = sum x[i] x[i + k] for k < n, in the
// kernel's form (for measuring it against the nested loop).
void ComputeExactLags(AnalysisKernel kernel, const int16_t* windowed, int32_t n, FrameWorkspace& workspace,
                      int64_t* lags);

// Step 11 alone, in the kernel's form (for testing it on any sequence).
int32_t CountThresholdCrossings(AnalysisKernel kernel, const float* model, int32_t n);

#endif
