#include "host/stretch_recorder.h"

#include <algorithm>
#include <new>
#include <utility>

#include "host/remove_stored_seconds.h"
#include "results/commit_segment.h"
#include "results/report_segments.h"
#include "results/saturate.h"
#include "results/smooth_classes.h"
#include "results/time_range.h"

StretchRecorder::StretchRecorder(int64_t maxPieceSeconds)
    : pieceSeconds(std::clamp<int64_t>(maxPieceSeconds, 1, kMaxCommitSeconds)) {}

void StretchRecorder::BeginStretch(CAudioAnalyzer& analyzer, int64_t startTime) {
    if (inStretch) EndStretch(analyzer);
    inStretch = true;
    startSecond = ReferenceTimeToSeconds(startTime);
    taken = 0;
    hasLeftNeighbour = false;
}

void StretchRecorder::TakeCompleted(CAudioAnalyzer& analyzer) {
    if (!inStretch) return;
    // One second more than a piece waits, so that smoothing sees the right
    // neighbour of the piece's last second.
    const size_t piece = static_cast<size_t>(pieceSeconds);
    while (analyzer.SecondResults().size() > piece) StorePiece(analyzer, piece);
}

void StretchRecorder::EndStretch(CAudioAnalyzer& analyzer) {
    if (inStretch) {
        TakeCompleted(analyzer);
        if (!analyzer.SecondResults().empty()) StorePiece(analyzer, analyzer.SecondResults().size());
        inStretch = false;
    }
    analyzer.ResetAnalysis();
}

void StretchRecorder::StorePiece(CAudioAnalyzer& analyzer, size_t count) {
    const std::vector<SecondResult>& completed = analyzer.SecondResults();
    const int64_t pieceStart = SaturatingAdd(startSecond, taken);
    int64_t pieceStop = SaturatingAdd(pieceStart, static_cast<int64_t>(count));
    try {
        std::vector<SecondResult> piece;
        if (smoothing) {
            // Left neighbour, the piece, right neighbour: the piece's seconds
            // smooth as they would in one pass over the stretch.
            const bool right = completed.size() > count;
            piece.reserve(count + 2);
            if (hasLeftNeighbour) piece.push_back(leftNeighbour);
            piece.insert(piece.end(), completed.begin(), completed.begin() + static_cast<std::ptrdiff_t>(count));
            if (right) piece.push_back(completed[count]);
            SmoothClasses(piece);
            if (right) piece.pop_back();
            if (hasLeftNeighbour) piece.erase(piece.begin());
        } else {
            piece.assign(completed.begin(), completed.begin() + static_cast<std::ptrdiff_t>(count));
        }
        const SecondResult last = piece.back();
        RemoveStoredSeconds(store, pieceStart, pieceStop);
        if (CommitSegment(piece, store, pieceStart, pieceStop)) {
            leftNeighbour = last;
            hasLeftNeighbour = true;
        } else {
            CountLost(pieceStart, SaturatingAdd(pieceStart, static_cast<int64_t>(count)));
        }
    } catch (const std::bad_alloc&) {
        CountLost(pieceStart, SaturatingAdd(pieceStart, static_cast<int64_t>(count)));
    }
    // Stored or lost, these seconds are done with; the next piece follows them.
    analyzer.DropCompletedSeconds(count);
    taken = SaturatingAdd(taken, static_cast<int64_t>(count));
}

void StretchRecorder::CountLost(int64_t from, int64_t to) noexcept {
    // A lost piece also loses the left neighbour smoothing would have seen.
    hasLeftNeighbour = false;
    if (!lost.empty() && lost.back().stopSecond == from) {
        lost.back().stopSecond = to;
        return;
    }
    try {
        lost.push_back(SecondSpan{from, to});
    } catch (const std::bad_alloc&) {
        // Out of memory for the record too: widen the last span instead.
        if (!lost.empty()) lost.back().stopSecond = std::max(lost.back().stopSecond, to);
    }
}

void StretchRecorder::Report(ResultReceiver* receiver, uint32_t cookie) {
    ReportSegments(store, receiver, cookie);
}

std::vector<SecondSpan> StretchRecorder::TakeLost() { return std::exchange(lost, {}); }
