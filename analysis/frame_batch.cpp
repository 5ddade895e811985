#include "analysis/frame_batch.h"

#include <cstddef>
#include <new>

bool FrameWorkspace::Allocate(int32_t n, int32_t p) {
    try {
        const std::size_t frames = static_cast<std::size_t>(kBatchFrames);
        windowed.assign(frames * static_cast<std::size_t>(n), 0);
        autocorrelation.assign(frames * static_cast<std::size_t>(n), 0.0f);
        model.assign(frames * static_cast<std::size_t>(n), 0.0f);
        lpc.assign(frames * static_cast<std::size_t>(p + 1), 0.0f);
        coefficients.assign(frames * static_cast<std::size_t>(p + 1), 0.0f);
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
    (void)kernel;
    for (int32_t f = 0; f < count; ++f) {
        features[f] = AnalyzeFrame(frames + static_cast<std::size_t>(f) * static_cast<std::size_t>(n), window,
                                   n, p, workspace.Frame(f));
    }
}
