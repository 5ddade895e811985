// The memory a batch of frames is computed in: every step's output for each
// of kBatchFrames frames, and the vector steps' scratch. Sized once per
// frame length and order; every batch overwrites what it reads.
#ifndef HARKWAVE_ANALYSIS_BATCH_WORKSPACE_H
#define HARKWAVE_ANALYSIS_BATCH_WORKSPACE_H

#include <cstdint>
#include <vector>

#include "analysis/frame_features.h"
#include "analysis/vector_steps.h"

// frames, count and window of one batch, as AnalyzeFrames and the step
// entries take them: count frames of the workspace's n samples, one after
// another, 1 <= count <= kBatchFrames.
struct FrameBatch {
    const int16_t* frames;
    int32_t count;
    const double* window;
};

class BatchWorkspace {
public:
    BatchWorkspace() = default;
    // The scratch pointers point into this object's own buffers.
    BatchWorkspace(const BatchWorkspace&) = delete;
    BatchWorkspace& operator=(const BatchWorkspace&) = delete;
    BatchWorkspace(BatchWorkspace&&) noexcept = default;
    BatchWorkspace& operator=(BatchWorkspace&&) noexcept = default;

    // n >= 1, p >= 0. False (and empty) when memory is short or the shape is
    // not one of a frame.
    bool Allocate(int32_t n, int32_t p);

    int32_t FrameLength() const { return frameLength; }
    int32_t Order() const { return lpcOrder; }

    // Frame f's outputs (f < kBatchFrames).
    const int16_t* Windowed(int32_t f) const { return windowed.data() + Offset(f); }
    const float* Autocorrelation(int32_t f) const { return autocorrelation.data() + Offset(f); }
    const float* Lpc(int32_t f) const { return lpc.data() + OrderOffset(f); }
    const float* Coefficients(int32_t f) const { return coefficients.data() + OrderOffset(f); }
    const float* Model(int32_t f) const { return model.data() + Offset(f); }
    const FrameFeatures& Features(int32_t f) const { return features[static_cast<std::size_t>(f)]; }
    int32_t AutocorrelationPeak(int32_t f) const { return autocorrelationPeaks[static_cast<std::size_t>(f)]; }
    int32_t ModelPeak(int32_t f) const { return modelPeaks[static_cast<std::size_t>(f)]; }

    // The whole workspace as the steps see it, for one batch.
    BatchView View(const FrameBatch& batch);
    // Scratch of the recursion of step 6's plain form: p + 1 values.
    float* LevinsonScratch() { return levinson.data(); }
    const VectorScratch& Vector() const { return vector; }

private:
    std::size_t Offset(int32_t f) const { return static_cast<std::size_t>(f) * static_cast<std::size_t>(frameLength); }
    std::size_t OrderOffset(int32_t f) const {
        return static_cast<std::size_t>(f) * static_cast<std::size_t>(lpcOrder + 1);
    }

    int32_t frameLength = 0;
    int32_t lpcOrder = 0;
    std::vector<int16_t> windowed;
    std::vector<float> autocorrelation;
    std::vector<float> lpc;
    std::vector<float> coefficients;
    std::vector<float> model;  // lags n / 2 ... n - 1 stay 0.0: no step writes them
    std::vector<float> levinson;
    std::vector<FrameFeatures> features;
    std::vector<int32_t> autocorrelationPeaks;
    std::vector<int32_t> modelPeaks;

    // The vector steps' scratch, and the memory behind it.
    VectorScratch vector{};
    std::vector<int16_t> sampleCopies;
    std::vector<int64_t> lags;
    std::vector<uint8_t> byteCopies;
    std::vector<int32_t> narrowLags;
    std::vector<float> singles;
    std::vector<double> doubles;
};

#endif
