/*
 * Turns PCM blocks of any size into one classified result per second. ProcessSamples cuts the
 * bytes into analysis frames made of the first channel of every second input frame, and keeps what
 * is left over in carry and partialFrame for the next block. Frames wait in queue, are computed in
 * batches, and enter pool in stream order; when pool completes a second, CompleteSecond classifies
 * and stores it. Configure must have succeeded before samples are accepted.
 */
#include "analysis/audio_analyzer.h"

#include <algorithm>
#include <limits>
#include <new>

#include "analysis/first_channel_gather.h"
#include "analysis/hamming_window.h"
#include "analysis/second_classifier.h"
#include "analysis/second_pool.h"

CAudioAnalyzer::CAudioAnalyzer() : kernel(FastestKernel()) {}

CAudioAnalyzer::~CAudioAnalyzer() = default;

int32_t CAudioAnalyzer::Configure(int32_t n, int32_t ch) {
    // A type re-check in mid-stream: same format, same carried input, same results.
    if (configured && n == inputFramesPerFrame && ch == channels) {
        return 0;
    }
    // Frames already assembled join the second in progress as they would have
    // if analysed at once; input of another format cannot continue a frame.
    if (configured) AnalyzeQueuedFrames(queue.Count());
    // Cleared before the new format is checked, so every early return below leaves the analyzer
    // inert. The pool is not cleared: a second in progress goes on with frames of the new format.
    configured = false;
    carryCount = 0;
    partialCount = 0;
    pendingBytes = 0;
    queue.Clear();

    // An analysis frame keeps every second input frame: n = 882 gives 441 samples and order 441 /
    // 20 = 22; n = 960 gives 480 and 24.
    const int32_t length = n / 2;
    // Fewer than two samples per frame or no channel would make a frame of no
    // bytes; a frame must fit the 32-bit byte counts.
    if (length < 1 || ch < 1 ||
        static_cast<int64_t>(ch) * length * 4 > std::numeric_limits<int32_t>::max()) {
        return 0;
    }
    const int32_t order = length / 20;
    try {
        // Everything that can run out of memory is built in locals first. The swaps that follow
        // cannot throw, so the members never hold a mix of old and new sizes.
        std::vector<double> window(static_cast<size_t>(length));
        std::vector<int16_t> newCarry(static_cast<size_t>(n));
        std::vector<int16_t> samples(static_cast<size_t>(length));
        FrameQueue newQueue;
        if (!newQueue.Allocate(length, order)) {
            return 0;
        }
        BuildHammingWindow(window.data(), length);
        hammingWindow.swap(window);
        carry.swap(newCarry);
        frameSamples.swap(samples);
        queue = std::move(newQueue);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    inputFramesPerFrame = n;
    frameLength = length;
    lpcOrder = order;
    channels = ch;
    configured = true;
    return 0;
}

int32_t CAudioAnalyzer::ProcessSamples(const int16_t* block, int64_t byteCount) {
    if (!configured || block == nullptr || byteCount <= 0) {
        return carryCount;
    }
    // Read as bytes because an odd-sized block shifts later samples to odd addresses.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(block);
    const int64_t inputFrameBytes = 2 * static_cast<int64_t>(channels);
    const int32_t span = 2 * frameLength;  // input frames per analysis frame
    int64_t pos = 0;

    // An input frame begun by an earlier block.
    if (partialCount > 0) {
        while (partialCount < inputFrameBytes && pos < byteCount) {
            // Only the first channel is used, so its two bytes are kept and the others are just
            // counted.
            if (partialCount < 2) {
                partialFrame[partialCount] = bytes[pos];
            }
            ++partialCount;
            ++pos;
        }
        if (partialCount == inputFrameBytes) {
            partialCount = 0;
            CarryInputFrame(partialFrame);
        }
    }

    int64_t wholeFrames = (byteCount - pos) / inputFrameBytes;
    if (carryCount > 0 && wholeFrames > 0) {
        const int32_t needed = span - carryCount;
        // Taken only if the block can finish the carried frame. With frameLength 441 and
        // carryCount 3, needed is 879; k = 0 and 1 read carry[0] and carry[2], and k = 2 (index 4)
        // reads the block's input frame 1. Otherwise the block's frames, fewer than needed, join
        // carry below and cannot overrun it.
        if (wholeFrames >= needed) {
            // Input frame 2k of the analysis frame: carried ones first, then the block's.
            for (int32_t k = 0; k < frameLength; ++k) {
                const int32_t index = 2 * k;
                frameSamples[k] = index < carryCount
                                      ? carry[index]
                                      : ReadSample(bytes + pos + (index - carryCount) * inputFrameBytes);
            }
            pos += needed * inputFrameBytes;
            wholeFrames -= needed;
            carryCount = 0;
            QueueFrame();
        }
    }
    // With nothing carried, whole analysis frames go straight from the block into the queue's next
    // slot. The stride of two input frames (8 bytes in stereo) does the halving.
    if (carryCount == 0) {
        const int64_t stride = 2 * inputFrameBytes;
        for (; wholeFrames >= span; wholeFrames -= span) {
            GatherFirstChannel(kernel, bytes + pos, stride, frameLength, queue.Back());
            pos += span * inputFrameBytes;
            // Push reports a full batch, which must be analysed before Back is used again.
            if (queue.Push()) {
                AnalyzeQueuedFrames(queue.Count());
            }
        }
    }
    for (; wholeFrames > 0; --wholeFrames) {
        carry[carryCount++] = ReadSample(bytes + pos);
        pos += inputFrameBytes;
    }
    // Fewer bytes than one input frame remain. If the block ended inside the earlier partial
    // frame, pos is already at byteCount and partialCount stands.
    for (; pos < byteCount; ++pos) {
        if (partialCount < 2) {
            partialFrame[partialCount] = bytes[pos];
        }
        ++partialCount;
    }
    AnalyzeThroughCompletedSecond();
    // Three carried stereo frames and one odd byte give 3 * 4 + 1 = 13. The size check in
    // Configure keeps this within 32 bits.
    pendingBytes = carryCount * static_cast<int32_t>(inputFrameBytes) + partialCount;
    return carryCount;
}

void CAudioAnalyzer::CarryInputFrame(const unsigned char* inputFrame) {
    carry[carryCount++] = ReadSample(inputFrame);
    // carry holds every input frame, also the odd ones that are skipped here, because carryCount
    // must count whole input frames.
    if (carryCount == 2 * frameLength) {
        for (int32_t k = 0; k < frameLength; ++k) {
            frameSamples[k] = carry[2 * k];
        }
        carryCount = 0;
        QueueFrame();
    }
}

void CAudioAnalyzer::QueueFrame() {
    std::copy(frameSamples.begin(), frameSamples.end(), queue.Back());
    if (queue.Push()) {
        AnalyzeQueuedFrames(queue.Count());
    }
}

void CAudioAnalyzer::AnalyzeQueuedFrames(int32_t count) {
    // Callers pass queue.Count() without checking it, so an empty queue must be a no-op.
    if (count <= 0) {
        return;
    }
    queue.Compute(count, kernel, hammingWindow.data());
    for (int32_t f = 0; f < count; ++f) {
        const FrameFeatures& frame = queue.Features(f);
        AddToSecond(frame.periodicity, frame.zeroCrossings, frame.weightedMagnitude, frame.peakAgreement,
                     frame.thresholdCrossings);
    }
}

// With 30 frames pooled and 45 queued, 20 complete the second and 25 stay queued, as the next
// second needs 50.
void CAudioAnalyzer::AnalyzeThroughCompletedSecond() {
    // A batch holds more than a second: the queued frames may end two.
    for (int32_t toComplete = kFramesPerSecond - pool.FrameCount(); queue.Count() >= toComplete;
         toComplete = kFramesPerSecond - pool.FrameCount()) {
        AnalyzeQueuedFrames(toComplete);
    }
}

void CAudioAnalyzer::PoolFrame(float periodicity, int32_t zeroCrossings, double weightedMagnitude,
                               double peakAgreement, int32_t thresholdCrossings) {
    // Frames still queued come first.
    AnalyzeQueuedFrames(queue.Count());
    AddToSecond(periodicity, zeroCrossings, weightedMagnitude, peakAgreement, thresholdCrossings);
}

void CAudioAnalyzer::AddToSecond(float periodicity, int32_t zeroCrossings, double weightedMagnitude,
                                  double peakAgreement, int32_t thresholdCrossings) {
    SecondFeatures features{};
    if (pool.Add(periodicity, zeroCrossings, weightedMagnitude, peakAgreement, thresholdCrossings,
                 &features)) {
        CompleteSecond(features);
    }
}

void CAudioAnalyzer::CompleteSecond(const SecondFeatures& features) {
    const SecondClass decided = ClassifySecond(features);
    SecondResult result;
    result.classId = decided.classId;
    result.confidence = decided.confidence;
    try {
        if (keepSecondFeatures) {
            // Both lists grow together or not at all.
            secondFeatureLog.reserve(secondFeatureLog.size() + 1);
            // If this push throws, the log has gained only capacity. Once it succeeds, the push to
            // the log needs no allocation.
            secondResults.push_back(result);
            secondFeatureLog.push_back(features);
        } else {
            secondResults.push_back(result);
        }
    } catch (const std::bad_alloc&) {
        // Out of memory: the second is lost and counted; nothing may leave the engine.
        ++lostSeconds;
    }
}

// Unlike Configure, this discards the queued frames without pooling them. Stale bytes in
// partialFrame do no harm, as partialCount 0 makes the next partial frame overwrite them.
void CAudioAnalyzer::ResetAnalysis() {
    lostSeconds = 0;
    secondResults.clear();
    secondFeatureLog.clear();
    pool.Clear();
    queue.Clear();  // frames of the second in progress
    carryCount = 0;
    partialCount = 0;
    pendingBytes = 0;
}

bool CAudioAnalyzer::SelectKernel(AnalysisKernel wanted) {
    if (!KernelRuns(wanted)) {
        return false;
    }
    // Frames already queued will be computed by the new kernel, which changes no result since all
    // kernels agree bit for bit.
    kernel = wanted;
    return true;
}

void CAudioAnalyzer::DropCompletedSeconds(size_t count) {
    // A count beyond the list empties it: 5 with 3 stored drops 3. The log is clamped separately
    // because it may be shorter, or empty when features are not kept.
    count = std::min(count, secondResults.size());
    secondResults.erase(secondResults.begin(), secondResults.begin() + static_cast<std::ptrdiff_t>(count));
    const size_t logged = std::min(count, secondFeatureLog.size());
    secondFeatureLog.erase(secondFeatureLog.begin(), secondFeatureLog.begin() + static_cast<std::ptrdiff_t>(logged));
}

bool CAudioAnalyzer::AppendCompletedSeconds(const SecondResult* results, const SecondFeatures* features,
                                            size_t count) {
    const bool withFeatures = keepSecondFeatures && features;
    try {
        // Both lists grow together or not at all.
        secondResults.reserve(secondResults.size() + count);
        if (withFeatures) secondFeatureLog.reserve(secondFeatureLog.size() + count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Capacity is already reserved, so neither insert reallocates. A failed reserve returned
    // earlier with both lists' contents unchanged.
    secondResults.insert(secondResults.end(), results, results + count);
    if (withFeatures) secondFeatureLog.insert(secondFeatureLog.end(), features, features + count);
    return true;
}
