// The eleven frame steps over a batch of frames, each for a chosen kernel.
// Frames are independent until pooling, so a step may compute the frames of a
// batch in any interleaving; every kernel gives the plain form's bits.
//
// Each step reads the outputs of the steps before it from the workspace and
// writes its own there (batch_workspace.h), so any step can run in any kernel
// after any other kernel's earlier steps. A kernel that the CPU cannot run,
// or whose vector form cannot hold the workspace's frame length and order,
// computes in the plain form.
#ifndef HARKWAVE_ANALYSIS_FRAME_BATCH_H
#define HARKWAVE_ANALYSIS_FRAME_BATCH_H

#include <cstdint>

#include "analysis/analysis_kernel.h"
#include "analysis/batch_workspace.h"
#include "analysis/frame_features.h"

// Steps 1 to 11 in order; the features of frame f are workspace.Features(f).
// With HARKWAVE_CHECK_KERNELS, every batch a faster kernel computes is
// computed again in the plain form, and the first differing bit aborts the
// program with the frame and the step.
void AnalyzeFrames(AnalysisKernel kernel, const FrameBatch& batch, BatchWorkspace& workspace);

// The steps, named after their plain twins (frame_features.h).
void ApplyWindow(AnalysisKernel kernel, const FrameBatch& batch, BatchWorkspace& workspace);
void ComputePeriodicity(AnalysisKernel kernel, const FrameBatch& batch, BatchWorkspace& workspace);
void CountZeroCrossings(AnalysisKernel kernel, const FrameBatch& batch, BatchWorkspace& workspace);
void ComputeWeightedMagnitude(AnalysisKernel kernel, const FrameBatch& batch, BatchWorkspace& workspace);
void ComputeLpcAutocorrelation(AnalysisKernel kernel, const FrameBatch& batch, BatchWorkspace& workspace);
void SolveLevinsonDurbin(AnalysisKernel kernel, const FrameBatch& batch, BatchWorkspace& workspace);
void ExtendAutocorrelation(AnalysisKernel kernel, const FrameBatch& batch, BatchWorkspace& workspace);
// Steps 8 and 9: the first peaks of the autocorrelation and of the model.
void FindFirstPeaks(AnalysisKernel kernel, const FrameBatch& batch, BatchWorkspace& workspace);
// Step 10 has one form.
void ComputePeakAgreement(const FrameBatch& batch, BatchWorkspace& workspace);
void CountThresholdCrossings(AnalysisKernel kernel, const FrameBatch& batch, BatchWorkspace& workspace);

// Single sequences of any content, in the kernel's form.
// Step 2's exact sums alone: lags[k] = sum x[i] x[i + k] for k < the
// workspace's n (for measuring them against the nested loop).
void ComputeExactLags(AnalysisKernel kernel, const int16_t* windowed, BatchWorkspace& workspace, int64_t* lags);
int32_t FindFirstPeak(AnalysisKernel kernel, const float* v, int32_t n, int32_t p);
int32_t CountThresholdCrossings(AnalysisKernel kernel, const float* model, int32_t n);

#endif
