/*
 * Runs the analyzer and the stretch recorder as a pair: blocks fed here complete seconds in the
 * analyzer, and ending a stretch stores what is left and resets the analysis. Feeding needs a
 * format and a begun stretch; otherwise the input is dropped.
 */
#include "gstreamer/stretch_analysis.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "host/host_units.h"

StretchAnalysis::StretchAnalysis(int64_t pieceSeconds) : recorder(pieceSeconds) {
    // The per-second features go out with every second's message when asked for;
    // kept always so that the log stays in step with the per-second list.
    analyzer.KeepSecondFeatures(true);
}

void StretchAnalysis::Configure(int32_t newRate, int32_t newChannels) {
    // A repeated format returns here, so it does not cut the stretch in progress.
    if (newRate == rate && newChannels == channels) return;
    EndStretch();
    rate = newRate;
    channels = newChannels;
    analyzer.Configure(InputFramesPerAnalysisFrame(newRate), newChannels);
}

void StretchAnalysis::BeginStretch(int64_t streamStartNs) {
    EndStretch();
    recorder.BeginStretch(analyzer, streamStartNs / 100);
}

size_t StretchAnalysis::Feed(const uint8_t* data, size_t size) {
    if (!InStretch() || !Configured() || size == 0) return 0;
    // Seconds not stored yet stay in the list, so only the growth counts: 3 waiting and 5
    // afterwards returns 2.
    const size_t before = analyzer.SecondResults().size();
    const int16_t* block = reinterpret_cast<const int16_t*>(data);
    if (reinterpret_cast<uintptr_t>(data) % alignof(int16_t) != 0) {
        // Rounds up to hold an odd last byte: 5 bytes need 3 samples.
        alignedCopy.resize((size + 1) / 2);
        std::memcpy(alignedCopy.data(), data, size);
        block = alignedCopy.data();
    }
    analyzer.ProcessSamples(block, static_cast<int64_t>(size));
    return analyzer.SecondResults().size() - before;
}

void StretchAnalysis::EndStretch() {
    if (InStretch()) recorder.EndStretch(analyzer);
}

std::vector<ReportedSecond> StretchAnalysis::ReportResults() {
    ReportCollector collector;
    recorder.Report(&collector, 0);
    return std::move(collector.seconds);
}
