// The vector forms of a frame batch (frame_batch_sse2.cpp, frame_batch_avx2.cpp),
// each compiled for its own instruction set. Only AnalyzeFrames calls them, and
// only when KernelRuns says the CPU has that instruction set.
#ifndef HARKWAVE_FRAME_BATCH_KERNELS_H
#define HARKWAVE_FRAME_BATCH_KERNELS_H

#include <cstdint>

#include "analysis/frame_features.h"

// Scratch of a vector batch; sizes for frame length n, order p, B = kBatchFrames.
struct VectorScratch {
    int16_t* padded;     // n + 64: the windowed frame, then zeros; padded[-1] is 0
    int16_t* splitHigh;  // n + 64: x = 256 high + low, both within [-128, 128]; [-1] is 0
    int16_t* splitLow;   // n + 64, [-1] is 0
    int64_t* lags;       // n + 64: exact autocorrelation
    double* quotients;   // n + 8
    double* reversed;    // 2 (2n + 192): two frames as doubles, backwards (then zeros) and forwards
    float* reversedSingle;  // 2 (2n + 192): the same as floats
    double* magnitudes;  // B * n
    double* laneLpc;     // (p + 1) * B: Levinson-Durbin, frames side by side
    double* laneCoefficients;  // (p + 1) * B
    double* laneModel;   // (n / 2 + 1) * B
};

struct BatchFrames {
    const int16_t* frames;  // count frames of n samples, one after another
    int32_t count;
    const double* window;
    int32_t n;
    int32_t p;
    FrameScratch (*scratchOf)(void* owner, int32_t index);
    void* owner;
};

// The exact autocorrelation of step 2 alone: lags[k] for k < n.
void ExactLagsSse2(const int16_t* windowed, int32_t n, const VectorScratch& scratch, int64_t* lags);
void ExactLagsAvx2(const int16_t* windowed, int32_t n, const VectorScratch& scratch, int64_t* lags);

// Step 11 alone on a model sequence.
int32_t ThresholdCrossingsSse2(const float* model, int32_t n);
int32_t ThresholdCrossingsAvx2(const float* model, int32_t n);

void AnalyzeFramesSse2(const BatchFrames& batch, const VectorScratch& scratch, FrameFeatures* features);
void AnalyzeFramesAvx2(const BatchFrames& batch, const VectorScratch& scratch, FrameFeatures* features);

#endif
