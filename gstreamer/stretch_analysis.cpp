#include "gstreamer/stretch_analysis.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>

#include "host/host_units.h"

StretchAnalysis::StretchAnalysis(int64_t pieceSeconds) : recorder(pieceSeconds) {
    // The per-second features go out with every second's message when asked for;
    // kept always so that the log stays in step with the per-second list.
    analyzer.KeepSecondFeatures(true);
}

void StretchAnalysis::Configure(int32_t newRate, int32_t newChannels) {
    if (newRate == rate && newChannels == channels) return;
    EndStretch();
    analyzer.Configure(InputFramesPerAnalysisFrame(newRate), newChannels);
    // An accepted format leaves the engine inert only for want of memory:
    // unconfigured, no block is taken for analysis.
    if (!analyzer.Configured()) {
        rate = 0;
        channels = 0;
        throw std::bad_alloc();
    }
    rate = newRate;
    channels = newChannels;
}

void StretchAnalysis::BeginStretch(int64_t streamStartNs) {
    EndStretch();
    recorder.BeginStretch(analyzer, streamStartNs / 100);
    if (threads > 1 && Configured()) StartWorkers();
}

// The workers for this stretch: those kept, when they fit it.
void StretchAnalysis::StartWorkers() {
    const PcmFormat format{rate, channels};
    if (!workers || workers->Threads() != threads || workers->Format().sampleRate != rate ||
        workers->Format().channels != channels) {
        workers.reset();
        try {
            workers = std::make_unique<PushedStreamWorkers>(format, threads);
        } catch (const std::system_error&) {
            return;  // the caller's thread analyses it, to the same seconds
        }
    }
    active = workers.get();
}

void StretchAnalysis::ReleaseWorkers() {
    StopWork();
    workers.reset();
}

// Drops what is still in work (after Complete, nothing); the next stretch
// starts from a clean state.
void StretchAnalysis::StopWork() {
    if (active) active->Restart();
    active = nullptr;
}

size_t StretchAnalysis::Feed(const uint8_t* data, size_t size) {
    if (!InStretch() || !Configured() || size == 0) return 0;
    if (active) return active->Push(data, size, analyzer) + active->TakeAnalysed(analyzer, false);
    const size_t before = analyzer.SecondResults().size();
    const int16_t* block = reinterpret_cast<const int16_t*>(data);
    if (reinterpret_cast<uintptr_t>(data) % alignof(int16_t) != 0) {
        alignedCopy.resize((size + 1) / 2);
        std::memcpy(alignedCopy.data(), data, size);
        block = alignedCopy.data();
    }
    analyzer.ProcessSamples(block, static_cast<int64_t>(size));
    // A second the engine could not store would put every later one a place early.
    if (analyzer.LostSeconds() != 0) throw std::bad_alloc();
    return analyzer.SecondResults().size() - before;
}

size_t StretchAnalysis::Complete() { return active ? active->TakeAnalysed(analyzer, true) : 0; }

void StretchAnalysis::EndStretch() {
    if (!InStretch()) return;
    try {
        Complete();
    } catch (const std::bad_alloc&) {
        StopWork();
        recorder.EndStretch(analyzer);
        throw;
    }
    StopWork();
    recorder.EndStretch(analyzer);
}

std::vector<ReportedSecond> StretchAnalysis::ReportResults() {
    ReportCollector collector;
    recorder.Report(&collector, 0);
    return std::move(collector.seconds);
}
