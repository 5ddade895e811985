/*
 * Keeps frames back to back in one buffer, computes a batch from its front and closes the gap, so
 * that stream order is kept.
 */
#include "analysis/frame_queue.h"

#include <algorithm>
#include <new>

#include "analysis/frame_batch.h"

bool FrameQueue::Allocate(int32_t n, int32_t p) {
    try {
        std::vector<int16_t> room(static_cast<std::size_t>(kBatchFrames) * static_cast<std::size_t>(n));
        BatchWorkspace newWorkspace;
        if (!newWorkspace.Allocate(n, p)) {
            *this = FrameQueue();
            return false;
        }
        // Members change only once both allocations have succeeded.
        frames.swap(room);
        workspace = std::move(newWorkspace);
    } catch (const std::bad_alloc&) {
        *this = FrameQueue();
        return false;
    }
    frameLength = n;
    queued = 0;
    return true;
}

void FrameQueue::Compute(int32_t count, AnalysisKernel kernel, const double* window) {
    if (count <= 0 || count > queued) return;
    AnalyzeFrames(kernel, FrameBatch{frames.data(), count, window}, workspace);
    const auto length = static_cast<std::ptrdiff_t>(frameLength);
    // The ranges may overlap; copying forwards is right because the destination starts first. With
    // 5 queued and 3 computed, frames 3 and 4 become 0 and 1.
    std::copy(frames.begin() + count * length, frames.begin() + queued * length, frames.begin());
    queued -= count;
}
