// The host cycle from a stretch of analysis to stored seconds, the same for
// every host: a stretch starts at a time the host knows, the engine completes
// its seconds, and the recorder stores them in pieces as they come.
//
// - A piece covers exactly the seconds the engine completed: it starts at the
//   stretch's start second (its start time truncated toward zero) plus the
//   seconds stored before it, and holds no second that was not analysed.
// - A stretch is stored in pieces of at most pieceSeconds, so that a source
//   that runs for months loses nothing to the store's commit bound and the
//   stretch in progress holds at most about one piece in memory. Pieces of a
//   stretch touch, so a report joins them; only their run labels show the
//   seams in a result file.
// - Each piece replaces what earlier pieces stored of its seconds (after a
//   seek back, a replay): the store holds every analysed second once, the
//   latest analysis of it.
// - Smoothing, when asked for, runs on each piece with its neighbours in view,
//   so the classes come out as one pass over the whole stretch gives them.
// A piece that still cannot be stored (out of memory) is counted in Lost().
//
// Not thread-safe; one recorder per analyzer.
#ifndef HARKWAVE_HOST_STRETCH_RECORDER_H
#define HARKWAVE_HOST_STRETCH_RECORDER_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/audio_analyzer.h"
#include "harkwave/second_result.h"
#include "harkwave/segment.h"
#include "results/result_receiver.h"

// Whole seconds startSecond .. stopSecond (exclusive).
struct SecondSpan {
    int64_t startSecond = 0;
    int64_t stopSecond = 0;
};

// About 18 hours: a stretch in progress keeps at most this many seconds.
constexpr int64_t kStretchPieceSeconds = 65536;

class StretchRecorder {
public:
    // maxPieceSeconds is held to 1 .. kMaxCommitSeconds.
    explicit StretchRecorder(int64_t maxPieceSeconds = kStretchPieceSeconds);

    // Smooth the classes of every stretch before they are stored.
    void SetSmoothing(bool on) { smoothing = on; }

    // A stretch begins with the analyzer's next input, whose first sample lies
    // at startTime (100 ns units, may be negative). Ends a stretch in progress
    // first. The analyzer must hold no seconds of another stretch.
    void BeginStretch(CAudioAnalyzer& analyzer, int64_t startTime);
    bool InStretch() const { return inStretch; }
    // Seconds of the stretch in progress already stored and taken out of the
    // analyzer: the analyzer's entry i is second SecondsTaken() + i of the stretch.
    int64_t SecondsTaken() const { return taken; }
    // Stores every whole piece the analyzer completed, keeping the last
    // seconds back; call after feeding the analyzer.
    void TakeCompleted(CAudioAnalyzer& analyzer);
    // Stores the rest of the stretch and resets the analysis (ResetAnalysis).
    // A stretch that completed no second stores nothing. Outside a stretch,
    // only resets.
    void EndStretch(CAudioAnalyzer& analyzer);

    const std::vector<Segment>& Store() const { return store; }
    // Joins touching segments, then one receiver call per stored second
    // (as the engine's ReportSegments does).
    void Report(ResultReceiver* receiver, uint32_t cookie);

    // Seconds that could not be stored since the last TakeLost, in order;
    // neighbouring spans are joined.
    const std::vector<SecondSpan>& Lost() const { return lost; }
    std::vector<SecondSpan> TakeLost();

private:
    void StorePiece(CAudioAnalyzer& analyzer, size_t count);
    void CountLost(int64_t startSecond, int64_t stopSecond) noexcept;

    int64_t pieceSeconds;
    bool smoothing = false;
    bool inStretch = false;
    int64_t startSecond = 0;  // of the stretch
    int64_t taken = 0;
    // The last stored second of the stretch, smoothed: the left neighbour of
    // the next piece's first second.
    bool hasLeftNeighbour = false;
    SecondResult leftNeighbour;
    std::vector<Segment> store;
    std::vector<SecondSpan> lost;
};

#endif
