#include "analysis/frame_batch.h"

#include <cstddef>
#include <new>

namespace {

// The vector forms keep the p + 1 linear-prediction lags in registers.
constexpr int32_t kMaxVectorOrder = 63;

// Zeros before the vector forms' sample copies (16 keeps 32-byte alignment).
constexpr std::size_t kLead = 16;

FrameScratch ScratchOf(void* owner, int32_t index) {
    return static_cast<FrameWorkspace*>(owner)->Frame(index);
}

}  // namespace

bool FrameWorkspace::Allocate(int32_t n, int32_t p) {
    const std::size_t frames = static_cast<std::size_t>(kBatchFrames);
    const std::size_t length = static_cast<std::size_t>(n);
    const std::size_t orders = static_cast<std::size_t>(p + 1);
    try {
        windowed.assign(frames * length, 0);
        autocorrelation.assign(frames * length, 0.0f);
        model.assign(frames * length, 0.0f);
        lpc.assign(frames * orders, 0.0f);
        coefficients.assign(frames * orders, 0.0f);
        // Each with a zero before it: the odd pairs start at x[-1].
        padded.assign(length + 64 + kLead, 0);
        split.assign(2 * (length + 64 + kLead), 0);
        lags.assign(length + 64, 0);
        const std::size_t quotients = length + 8;
        const std::size_t reversed = 2 * (2 * length + 192);  // two frames, each backwards then forwards
        const std::size_t magnitudes = frames * length;
        const std::size_t laneOrders = orders * frames;
        const std::size_t laneModel = (length / 2 + 1) * frames;
        doubles.assign(quotients + reversed + magnitudes + 2 * laneOrders + laneModel, 0.0);
        singles.assign(reversed, 0.0f);
        vector.reversedSingle = singles.data();
        double* d = doubles.data();
        vector.padded = padded.data() + kLead;
        vector.splitHigh = split.data() + kLead;
        vector.splitLow = split.data() + length + 64 + 2 * kLead;
        vector.lags = lags.data();
        vector.quotients = d;
        vector.reversed = d += quotients;
        vector.magnitudes = d += reversed;
        vector.laneLpc = d += magnitudes;
        vector.laneCoefficients = d += laneOrders;
        vector.laneModel = d += laneOrders;
    } catch (const std::bad_alloc&) {
        *this = FrameWorkspace();
        return false;
    }
    frameLength = n;
    lpcOrder = p;
    return true;
}

FrameScratch FrameWorkspace::Frame(int32_t index) {
    const std::size_t lagOffset = static_cast<std::size_t>(index) * static_cast<std::size_t>(frameLength);
    const std::size_t orderOffset = static_cast<std::size_t>(index) * static_cast<std::size_t>(lpcOrder + 1);
    FrameScratch scratch;
    scratch.windowed = windowed.data() + lagOffset;
    scratch.autocorrelation = autocorrelation.data() + lagOffset;
    scratch.model = model.data() + lagOffset;
    scratch.lpc = lpc.data() + orderOffset;
    scratch.coefficients = coefficients.data() + orderOffset;
    return scratch;
}

void AnalyzeFrames(AnalysisKernel kernel, const int16_t* frames, int32_t count,
                   const double* window, int32_t n, int32_t p, FrameWorkspace& workspace,
                   FrameFeatures* features) {
    if (count <= 0) return;
    const bool vectorFits = p <= kMaxVectorOrder && n >= 2;
    if (kernel != AnalysisKernel::kPlain && vectorFits && KernelRuns(kernel)) {
        const BatchFrames batch{frames, count, window, n, p, &ScratchOf, &workspace};
#if defined(__i386__) || defined(__x86_64__)
        if (kernel == AnalysisKernel::kAvx2) {
            AnalyzeFramesAvx2(batch, workspace.Vector(), features);
            return;
        }
        if (kernel == AnalysisKernel::kSse2) {
            AnalyzeFramesSse2(batch, workspace.Vector(), features);
            return;
        }
#endif
    }
    for (int32_t f = 0; f < count; ++f) {
        features[f] = AnalyzeFrame(frames + static_cast<std::size_t>(f) * static_cast<std::size_t>(n), window,
                                   n, p, workspace.Frame(f));
    }
}

void ComputeExactLags(AnalysisKernel kernel, const int16_t* windowed, int32_t n, FrameWorkspace& workspace,
                      int64_t* lags) {
#if defined(__i386__) || defined(__x86_64__)
    if (kernel == AnalysisKernel::kAvx2 && KernelRuns(kernel)) {
        ExactLagsAvx2(windowed, n, workspace.Vector(), lags);
        return;
    }
    if (kernel == AnalysisKernel::kSse2 && KernelRuns(kernel)) {
        ExactLagsSse2(windowed, n, workspace.Vector(), lags);
        return;
    }
#endif
    for (int32_t k = 0; k < n; ++k) {
        int64_t sum = 0;
        for (int32_t i = 0; i + k < n; ++i) sum += static_cast<int32_t>(windowed[i]) * static_cast<int32_t>(windowed[i + k]);
        lags[k] = sum;
    }
}

int32_t CountThresholdCrossings(AnalysisKernel kernel, const float* model, int32_t n) {
#if defined(__i386__) || defined(__x86_64__)
    if (kernel == AnalysisKernel::kAvx2 && KernelRuns(kernel)) return ThresholdCrossingsAvx2(model, n);
    if (kernel == AnalysisKernel::kSse2 && KernelRuns(kernel)) return ThresholdCrossingsSse2(model, n);
#endif
    return CountThresholdCrossings(model, n);
}
