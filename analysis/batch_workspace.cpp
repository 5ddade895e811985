/*
 * Owns the memory for one batch and hands it to the steps as plain pointers. Allocate sizes the
 * per-frame outputs, then cuts a few shared buffers into the vector steps' scratch areas; View
 * bundles those pointers with the caller's frames and window. Allocate must succeed before View is
 * useful, and a failed Allocate drops whatever was held before.
 */
#include "analysis/batch_workspace.h"

#include <limits>
#include <new>

bool BatchWorkspace::Allocate(int32_t n, int32_t p) {
    // The largest buffer, the magnitudes of every frame, must be countable in
    // a size_t of this platform (32 bits on 32-bit Windows).
    constexpr uint64_t kMostDoubles = static_cast<uint64_t>(std::numeric_limits<std::ptrdiff_t>::max()) / 8;
    // Computed in 64 bits so that the product is exact even where size_t has 32. A negative n or p
    // may wrap here, but the test below rejects it.
    const uint64_t largest = 4 * static_cast<uint64_t>(kBatchFrames) * static_cast<uint64_t>(n > p ? n : p);
    if (n < 1 || p < 0 || largest > kMostDoubles) {
        *this = BatchWorkspace();
        return false;
    }
    const std::size_t frames = static_cast<std::size_t>(kBatchFrames);
    const std::size_t length = static_cast<std::size_t>(n);
    // Coefficients run from 0 to p, so order 22 takes 23 values per frame.
    const std::size_t orders = static_cast<std::size_t>(p) + 1;
    try {
        windowed.assign(frames * length, 0);
        autocorrelation.assign(frames * length, 0.0f);
        lpc.assign(frames * orders, 0.0f);
        coefficients.assign(frames * orders, 0.0f);
        // These zeros matter after allocation too: no step writes the upper half of a frame's
        // lags, so they must be set here, also when the buffer is reused for another shape.
        model.assign(frames * length, 0.0f);
        levinson.assign(orders, 0.0f);
        features.assign(frames, FrameFeatures());
        autocorrelationPeaks.assign(frames, kNoPeak);
        modelPeaks.assign(frames, kNoPeak);

        const std::size_t copy = SampleCopyLength(n);
        sampleCopies.assign(3 * copy, 0);
        lags.assign(LagCount(n), 0);
        const std::size_t bytes = ByteCopyLength(n);
        byteCopies.assign(2 * bytes, 0);
        narrowLags.assign(2 * LagCount(n), 0);
        singles.assign(QuotientCount(n) + LpcFloatCount(n), 0.0f);
        // One allocation serves five areas. The terms of this sum and the pointer steps from
        // lpcDoubles to laneModel below must change together, or areas overlap or run past the
        // end.
        doubles.assign(LpcSampleCount(n) + MagnitudeCount(n) + 2 * LaneOrderCount(p) + LaneModelCount(n), 0.0);
        // Pointers are taken only after every assign, since an assign may move its buffer. The
        // three copies start at kSampleLead, kSampleLead + copy and kSampleLead + 2 * copy, so
        // each has the lead elements in front of it inside the buffer.
        vector.padded = sampleCopies.data() + kSampleLead;
        vector.splitHigh = vector.padded + copy;
        vector.splitLow = vector.splitHigh + copy;
        vector.highBiased = byteCopies.data() + kByteLead;
        // The second half of the same byte buffer, seen as signed.
        vector.highSigned = reinterpret_cast<int8_t*>(vector.highBiased + bytes);
        vector.highProducts = narrowLags.data();
        vector.highSuffix = narrowLags.data() + LagCount(n);
        vector.lags = lags.data();
        vector.quotients = singles.data();
        vector.lpcFloats = vector.quotients + QuotientCount(n);
        vector.lpcDoubles = doubles.data();
        vector.magnitudes = vector.lpcDoubles + LpcSampleCount(n);
        vector.laneLpc = vector.magnitudes + MagnitudeCount(n);
        vector.laneCoefficients = vector.laneLpc + LaneOrderCount(p);
        vector.laneModel = vector.laneCoefficients + LaneOrderCount(p);
    } catch (const std::bad_alloc&) {
        *this = BatchWorkspace();
        return false;
    }
    // Set last, so a nonzero shape means that the buffers of that size exist.
    frameLength = n;
    lpcOrder = p;
    return true;
}

// Copies no samples: the view borrows this object's buffers and the caller's frames and window, so
// it must not be used after another Allocate or after the caller's memory is gone.
BatchView BatchWorkspace::View(const FrameBatch& batch) {
    BatchView view;
    view.frames = batch.frames;
    view.count = batch.count;
    view.window = batch.window;
    view.n = frameLength;
    view.p = lpcOrder;
    view.windowed = windowed.data();
    view.autocorrelation = autocorrelation.data();
    view.lpc = lpc.data();
    view.coefficients = coefficients.data();
    view.model = model.data();
    view.features = features.data();
    view.autocorrelationPeaks = autocorrelationPeaks.data();
    view.modelPeaks = modelPeaks.data();
    // Copies pointers only. They still match after the workspace is moved, because a moved vector
    // keeps its heap buffer.
    view.scratch = vector;
    return view;
}
