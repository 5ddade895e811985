// Assembled analysis frames waiting to be computed together, in stream order,
// and the workspace their batch is computed in.
#ifndef HARKWAVE_ANALYSIS_FRAME_QUEUE_H
#define HARKWAVE_ANALYSIS_FRAME_QUEUE_H

#include <cstdint>
#include <vector>

#include "analysis/analysis_kernel.h"
#include "analysis/batch_workspace.h"
#include "analysis/frame_features.h"

class FrameQueue {
public:
    // Room for kBatchFrames frames of n samples at order p; false (and empty)
    // when memory is short.
    bool Allocate(int32_t n, int32_t p);

    // Where the next frame is assembled; there is always room for one.
    int16_t* Back() { return frames.data() + static_cast<std::size_t>(queued) * static_cast<std::size_t>(frameLength); }
    // The frame at Back() joins the queue; true when the queue is now full.
    bool Push() { return ++queued == kBatchFrames; }

    int32_t Count() const { return queued; }
    void Clear() { queued = 0; }

    // Computes the first count queued frames (count <= Count()); their
    // features are Features(0 ... count - 1) until the next Compute, and the
    // frames after them move to the front.
    void Compute(int32_t count, AnalysisKernel kernel, const double* window);
    const FrameFeatures& Features(int32_t f) const { return workspace.Features(f); }

private:
    int32_t frameLength = 0;
    int32_t queued = 0;
    std::vector<int16_t> frames;  // kBatchFrames x frameLength
    BatchWorkspace workspace;
};

#endif
