#include "gstreamer/stretch_analysis.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "host/host_units.h"

StretchAnalysis::StretchAnalysis() {
    // The per-second features go out with every second's message when asked for;
    // kept always so that the log stays in step with the per-second list.
    analyzer.KeepSecondFeatures(true);
}

void StretchAnalysis::Configure(int32_t newRate, int32_t newChannels) {
    if (newRate == rate && newChannels == channels) return;
    EndStretch();
    rate = newRate;
    channels = newChannels;
    analyzer.Configure(InputFramesPerAnalysisFrame(newRate), newChannels);
}

void StretchAnalysis::BeginStretch(int64_t streamStartNs) {
    EndStretch();
    inStretch = true;
    stretchStartNs = streamStartNs;
    stretchBytes = 0;
}

size_t StretchAnalysis::Feed(const uint8_t* data, size_t size) {
    if (!inStretch || !Configured() || size == 0) return 0;
    const size_t before = analyzer.secondResults.size();
    const int16_t* block = reinterpret_cast<const int16_t*>(data);
    if (reinterpret_cast<uintptr_t>(data) % alignof(int16_t) != 0) {
        alignedCopy.resize((size + 1) / 2);
        std::memcpy(alignedCopy.data(), data, size);
        block = alignedCopy.data();
    }
    analyzer.ProcessSamples(block, static_cast<int64_t>(size));
    stretchBytes += size;
    return analyzer.secondResults.size() - before;
}

void StretchAnalysis::EndStretch() {
    if (!inStretch) return;
    inStretch = false;
    // A stretch shorter than a second holds no result; committed, its empty
    // segment would refuse a later stretch that starts in the same second (as
    // after prerolling, then seeking back to the start).
    if (!Configured() || analyzer.secondResults.empty()) {
        analyzer.ResetAnalysis();
        return;
    }
    const uint64_t frames = stretchBytes / (2u * static_cast<uint64_t>(channels));
    const int64_t start = stretchStartNs / 100;
    analyzer.SetTimeRange(start, start + FramesToUnits(frames, rate));
    analyzer.CommitSegment();
    analyzer.ResetAnalysis();
}

std::vector<ReportedSecond> StretchAnalysis::ReportResults() {
    ReportCollector collector;
    analyzer.SmoothClasses();
    analyzer.ReportSegments(&collector, 0);
    return std::move(collector.seconds);
}
