// Where the reference and the scored region meet: the input's time cut into
// pieces that each carry one reference label or none (not scored), and the
// label of a whole second or a 10 ms frame read from them.
//
// The rules:
// - Segments of one label that overlap or touch are one stretch; where
//   segments of different labels overlap, the time is not scored.
// - Time inside the scored region that no segment covers is `other`.
// - Time outside the scored region, and within the collar around a reference
//   boundary (where the label changes, `other` included), is not scored.
// - A unit (a second, a frame) takes the label that covers most of it, time
//   not scored counting as one more candidate; a unit mostly not scored is
//   not scored. Equal shares go to the candidate that starts first in the unit.
#ifndef HARKWAVE_SCORING_SCORED_TIMELINE_H
#define HARKWAVE_SCORING_SCORED_TIMELINE_H

#include <cstdint>
#include <string>
#include <vector>

#include "scoring/reference.h"

constexpr int kNotScored = -1;

struct TimelinePiece {
    int64_t start = 0;
    int64_t end = 0;
    int label = kNotScored;  // index into ScoredTimeline::labels
};

struct ScoredTimeline {
    std::vector<std::string> labels;   // the reference's labels, `other` among them
    std::vector<TimelinePiece> pieces; // in order, apart, covering the scored region's extent
};

// `region`: the stretches to score, in order and apart. `collar`: ticks on each side of a boundary.
ScoredTimeline BuildScoredTimeline(const std::vector<ReferenceSegment>& reference, const std::vector<TimeSpan>& region,
                                   int64_t collar);

// Labels of consecutive units of `unit` ticks from `start`, `count` of them.
// Walks the timeline from `cursor` on (the index of the first piece that may
// reach the first unit) and moves it, so that units asked for in order cost
// one pass over the pieces.
std::vector<int> UnitLabels(const ScoredTimeline& timeline, int64_t start, int64_t unit, size_t count,
                            size_t& cursor);

// The spans of `a` that also lie in `b` (both in order and apart).
std::vector<TimeSpan> IntersectSpans(const std::vector<TimeSpan>& a, const std::vector<TimeSpan>& b);
// Spans in order, overlapping or touching ones joined.
std::vector<TimeSpan> JoinSpans(std::vector<TimeSpan> spans);

#endif
