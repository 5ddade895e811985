// The host cycle over a stream that is cut into stretches (by seeks, flushes,
// gaps and discontinuities). Each stretch is analysed from a clean state and
// stored as it goes by the host recorder: pieces of its completed seconds from
// its start second, each replacing what earlier stretches stored of the same
// seconds, so that after any seeks the store holds every analysed second once,
// its latest analysis.
//
// A stretch can be analysed on worker threads, a whole second each, with the
// same seconds in the same order; they then complete a little after the
// block that completes them (Feed gives those already done, Complete the rest).
//
// Plain C++, no GStreamer. Not thread-safe: the element serialises all calls.
#ifndef HARKWAVE_GSTREAMER_STRETCH_ANALYSIS_H
#define HARKWAVE_GSTREAMER_STRETCH_ANALYSIS_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/audio_analyzer.h"
#include "host/pushed_stream_workers.h"
#include "host/report_collector.h"
#include "host/stretch_recorder.h"

class StretchAnalysis {
public:
    explicit StretchAnalysis(int64_t pieceSeconds = kStretchPieceSeconds);

    // rate 44100 or 48000, channels 1 or 2. A stretch in progress in another
    // format ends first: its seconds were measured on the old format. Throws
    // std::bad_alloc, unconfigured, when the engine has no memory for it.
    void Configure(int32_t rate, int32_t channels);
    bool Configured() const { return rate > 0; }
    int32_t Rate() const { return rate; }
    int32_t Channels() const { return channels; }

    // Threads for the stretches that begin from now on: 1 analyses on the
    // caller's thread as each block comes; more hand whole seconds to that
    // many workers (one thread, when none can start).
    void SetThreads(unsigned count) { threads = count == 0 ? 1 : count; }
    // The workers of the stretch in progress; 1 when there are none.
    unsigned ThreadsAtWork() const { return active ? active->Threads() : 1; }
    // Stops the workers (after the stretch in progress ended): they start
    // again with the next stretch that needs them.
    void ReleaseWorkers();

    // A stretch is in progress from its first audio byte until EndStretch.
    bool InStretch() const { return recorder.InStretch(); }
    // streamStartNs: stream time of the stretch's first sample (may be negative).
    void BeginStretch(int64_t streamStartNs);
    // Analyses one block of interleaved S16LE of the current stretch (any size);
    // throws std::bad_alloc when a second could not be kept.
    // Returns how many seconds it completed; they are the last entries of
    // Seconds() until StoreCompleted. With workers, the seconds that are
    // done, in order, of this block and the earlier ones.
    size_t Feed(const uint8_t* data, size_t size);
    // With workers, waits for every whole second fed and appends it as Feed
    // does; returns how many. Without, 0: Feed completed them all.
    size_t Complete();
    // Completed seconds of the current stretch not stored yet; entry i is
    // second FirstSecondIndex() + i of the stretch.
    const std::vector<SecondResult>& Seconds() const { return analyzer.SecondResults(); }
    const std::vector<SecondFeatures>& Features() const { return analyzer.SecondFeatureLog(); }
    int64_t FirstSecondIndex() const { return recorder.SecondsTaken(); }
    // Stores whole pieces of the completed seconds (call once their messages
    // are out): what the stretch keeps in memory stays about one piece.
    void StoreCompleted() { recorder.TakeCompleted(analyzer); }

    // Stores the rest of the stretch (seconds still in work included, without
    // a caller to see them: Complete first) and resets the analysis. A
    // stretch that completed no second stores nothing. Does nothing outside a
    // stretch.
    void EndStretch();

    // Joins touching segments, then the whole store as a result sink gets it.
    std::vector<ReportedSecond> ReportResults();
    const std::vector<Segment>& Store() const { return recorder.Store(); }
    // Seconds the store could not take since the last call.
    std::vector<SecondSpan> TakeLost() { return recorder.TakeLost(); }

private:
    void StartWorkers();
    void StopWork();

    CAudioAnalyzer analyzer;
    StretchRecorder recorder;
    int32_t rate = 0;
    int32_t channels = 0;
    std::vector<int16_t> alignedCopy;  // for blocks not on a 2-byte boundary
    unsigned threads = 1;
    std::unique_ptr<PushedStreamWorkers> workers;  // kept from stretch to stretch
    PushedStreamWorkers* active = nullptr;          // the workers of the stretch in progress
};

#endif
