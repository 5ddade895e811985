// The host cycle over a stream that is cut into stretches (by seeks, flushes and
// discontinuities). Each stretch is analysed from a clean state and, when it
// ends, committed as a segment with the time range it covered, so no second
// ever mixes audio from two places.
//
// Plain C++, no GStreamer. Not thread-safe: the element serialises all calls.
#ifndef HARKWAVE_GST_STRETCH_ANALYSIS_H
#define HARKWAVE_GST_STRETCH_ANALYSIS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/audio_analyzer.h"
#include "host/report_collector.h"

class StretchAnalysis {
public:
    StretchAnalysis();

    // rate 44100 or 48000, channels 1 or 2. A stretch in progress in another
    // format ends first: its seconds were measured on the old format.
    void Configure(int32_t rate, int32_t channels);
    bool Configured() const { return rate > 0; }
    int32_t Rate() const { return rate; }
    int32_t Channels() const { return channels; }

    // A stretch is in progress from its first audio byte until EndStretch.
    bool InStretch() const { return inStretch; }
    // streamStartNs: stream time of the stretch's first sample (may be negative).
    void BeginStretch(int64_t streamStartNs);
    // Analyses one block of interleaved S16LE of the current stretch (any size).
    // Returns how many seconds it completed; they are the last entries of Seconds().
    size_t Feed(const uint8_t* data, size_t size);
    // Completed seconds of the current stretch, index = second within the stretch.
    const std::vector<SecondResult>& Seconds() const { return analyzer.secondResults; }
    const std::vector<SecondFeatures>& Features() const { return analyzer.secondFeatureLog; }

    // Sets the time range the stretch covered (start to start + its whole input
    // frames), commits it and resets the analysis. A stretch that completed no
    // second is reset, not committed. Does nothing outside a stretch.
    void EndStretch();

    // SmoothClasses, then ReportSegments over the whole store.
    std::vector<ReportedSecond> ReportResults();
    const std::vector<Segment>& Store() const { return analyzer.segments; }

private:
    CAudioAnalyzer analyzer;
    int32_t rate = 0;
    int32_t channels = 0;
    bool inStretch = false;
    int64_t stretchStartNs = 0;
    uint64_t stretchBytes = 0;
    std::vector<int16_t> alignedCopy;  // for blocks not on a 2-byte boundary
};

#endif
