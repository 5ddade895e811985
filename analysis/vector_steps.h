// The vector forms of the frame steps (vector_steps_sse2.cpp,
// vector_steps_avx2.cpp, vector_steps_avxvnni.cpp and, on 64-bit x86,
// vector_steps_avx512.cpp), each compiled for its own instruction set. Only the
// step entries of frame_batch.cpp call them, and only when KernelRuns says the
// CPU has that instruction set and VectorStepsHold(n, p).
//
// They see the batch as plain pointers: no library type crosses into code
// compiled for a wider instruction set.
#ifndef HARKWAVE_ANALYSIS_VECTOR_STEPS_H
#define HARKWAVE_ANALYSIS_VECTOR_STEPS_H

#include <cstdint>

#include "analysis/frame_features.h"
#include "analysis/vector_scratch_layout.h"

// The vector steps' own memory, sized as vector_scratch_layout.h says.
struct VectorScratch {
    int16_t* padded;     // SampleCopyLength, from kSampleLead on: the windowed frame, zeros around it
    int16_t* splitHigh;  // the same shape: x = 256 high + low, both within [-128, 128]
    int16_t* splitLow;
    uint8_t* highBiased;    // ByteCopyLength, from kByteLead on: high + 128 per sample, 0 around
    int8_t* highSigned;     // the same shape: high per sample, 0 around
    int32_t* highProducts;  // LagCount: sum (high + 128) high' per lag
    int32_t* highSuffix;    // LagCount: sum of high from each lag on
    int64_t* lags;       // LagCount: the exact autocorrelation
    float* quotients;    // QuotientCount: lags / R0 in single precision
    double* lpcDoubles;  // LpcSampleCount: step 5's slots, SSE2
    float* lpcFloats;    // LpcFloatCount: step 5's slots, AVX2, or its rows of frames, AVX-512
    double* magnitudes;  // MagnitudeCount
    double* laneLpc;     // LaneOrderCount: step 5's lags, frames side by side
    double* laneCoefficients;  // LaneOrderCount
    double* laneModel;   // LaneModelCount
};

// One batch of frames and every step's output. Frame f's sequences start at
// f * n, its linear-prediction values at f * (p + 1).
struct BatchView {
    const int16_t* frames;  // count frames of n samples, one after another
    int32_t count;          // 1 ... kBatchFrames
    const double* window;
    int32_t n;
    int32_t p;
    int16_t* windowed;       // step 1
    float* autocorrelation;  // step 2
    float* lpc;              // step 5: r[0 ... p]
    float* coefficients;     // step 6: r[0] as the recursion used it, then a[1 ... p]
    float* model;            // step 7; lags n / 2 ... n - 1 stay 0.0
    FrameFeatures* features;       // steps 2, 3, 4, 10, 11
    int32_t* autocorrelationPeaks; // step 8, kNoPeak when none
    int32_t* modelPeaks;           // step 9
    VectorScratch scratch;
};

// One entry per step, named after its plain twin.
struct VectorSteps {
    void (*applyWindow)(const BatchView&);
    void (*computePeriodicity)(const BatchView&);
    void (*countZeroCrossings)(const BatchView&);
    void (*computeWeightedMagnitude)(const BatchView&);
    void (*computeLpcAutocorrelation)(const BatchView&);
    void (*solveLevinsonDurbin)(const BatchView&);
    void (*extendAutocorrelation)(const BatchView&);
    void (*findFirstPeaks)(const BatchView&);
    void (*countThresholdCrossings)(const BatchView&);
    // Single sequences, for testing and measuring a step on any input.
    void (*computeExactLags)(const int16_t* windowed, int32_t n, const VectorScratch& scratch, int64_t* lags);
    int32_t (*findFirstPeak)(const float* v, int32_t n, int32_t p);
    int32_t (*countThresholdCrossingsOf)(const float* model, int32_t n);
};

extern const VectorSteps kSse2Steps;
extern const VectorSteps kAvx2Steps;
extern const VectorSteps kAvxVnniSteps;
extern const VectorSteps kAvx512Steps;  // 64-bit x86 only

#endif
