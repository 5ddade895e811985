/*
 * Turns labelled, possibly overlapping reference segments into a gapless run of labelled pieces
 * over the scored region, then reads one label per fixed-length unit from that run.
 * BuildScoredTimeline resolves the reference by a sweep over segment edges, subtracts the collar
 * zones around label changes from the region, and cuts the region's extent at the edges of both
 * results. UnitLabels then picks the label with the largest share of a unit. Spans are half-open,
 * and the paired walks over two lists rely on sorted, separate spans, the form JoinSpans produces.
 */
#include "scoring/scored_timeline.h"

#include <algorithm>
#include <map>

namespace {

// Finds the label by linear search and adds it when it is new. Labels are only appended, so an
// index handed out earlier stays valid.
int LabelIndex(std::vector<std::string>& labels, const std::string& label) {
    const auto found = std::find(labels.begin(), labels.end(), label);
    if (found != labels.end()) return static_cast<int>(found - labels.begin());
    labels.push_back(label);
    return static_cast<int>(labels.size() - 1);
}

// Drops empty pieces and extends the last piece when the new one continues it with the same label,
// so neighbouring pieces that touch differ in label.
void Append(std::vector<TimelinePiece>& pieces, int64_t start, int64_t end, int label) {
    if (end <= start) return;
    if (!pieces.empty() && pieces.back().end == start && pieces.back().label == label) {
        pieces.back().end = end;
    } else {
        pieces.push_back(TimelinePiece{start, end, label});
    }
}

// The reference as pieces over its extent: one label, `other` in the gaps,
// not scored where different labels overlap.
std::vector<TimelinePiece> ResolveOverlaps(const std::vector<ReferenceSegment>& reference,
                                           std::vector<std::string>& labels, int other) {
    // Joining the spans per label first means one label has at most one event at a given time and
    // its count in `active` is 0 or 1.
    std::map<int, std::vector<TimeSpan>> spansOfLabel;
    for (const ReferenceSegment& segment : reference)
        spansOfLabel[LabelIndex(labels, segment.label)].push_back(TimeSpan{segment.start, segment.end});
    struct Event {
        int64_t time;
        int delta;
        int label;
    };
    std::vector<Event> events;
    for (auto& entry : spansOfLabel) {
        for (const TimeSpan& span : JoinSpans(entry.second)) {
            events.push_back(Event{span.start, +1, entry.first});
            events.push_back(Event{span.end, -1, entry.first});
        }
    }
    // The order among events at equal times does not matter, because the sweep applies the whole
    // group before it reads `active`.
    std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.time < b.time; });
    std::vector<TimelinePiece> pieces;
    std::map<int, int> active;
    for (size_t i = 0; i < events.size();) {
        const int64_t time = events[i].time;
        for (; i < events.size() && events[i].time == time; ++i) {
            // A label that ends must be erased, not left at 0, since active.size() is the number
            // of different labels in force.
            if ((active[events[i].label] += events[i].delta) == 0) active.erase(events[i].label);
        }
        if (i == events.size()) break;
        // With A over [0,10) and B over [6,15) this yields A for [0,6), not scored for [6,10) and
        // B for [10,15).
        const int label = active.empty() ? other : active.size() == 1 ? active.begin()->first : kNotScored;
        Append(pieces, time, events[i].time, label);
    }
    return pieces;
}

// Spans around every point where the resolved label changes.
std::vector<TimeSpan> CollarSpans(const std::vector<TimelinePiece>& resolved, int other, int64_t collar) {
    std::vector<TimeSpan> zones;
    if (collar <= 0) return zones;
    int previous = other;
    int64_t previousEnd = INT64_MIN;
    auto boundary = [&](int64_t time) {
        // Clamps at the limits of int64_t instead of overflowing when a boundary lies within one
        // collar of them.
        zones.push_back(TimeSpan{time > INT64_MIN + collar ? time - collar : INT64_MIN,
                                 time < INT64_MAX - collar ? time + collar : INT64_MAX});
    };
    for (const TimelinePiece& piece : resolved) {
        if (piece.start != previousEnd && previous != other) boundary(previousEnd);  // a gap of `other`
        // The first piece follows an implied stretch of `other`, so its start is a boundary only
        // if it has another label. Going into or out of an unscored overlap counts as a change
        // too.
        if (piece.start != previousEnd ? piece.label != other : piece.label != previous) boundary(piece.start);
        previous = piece.label;
        previousEnd = piece.end;
    }
    if (!resolved.empty() && previous != other) boundary(previousEnd);
    return JoinSpans(zones);
}

// `a` without the time in `b` (both in order and apart).
std::vector<TimeSpan> SubtractSpans(const std::vector<TimeSpan>& a, const std::vector<TimeSpan>& b) {
    std::vector<TimeSpan> out;
    size_t j = 0;
    for (TimeSpan span : a) {
        while (j < b.size() && b[j].end <= span.start) ++j;
        // k runs ahead while j stays, because a span of `b` may reach into the next span of `a`.
        // Taking [2,4) and [8,12) from [0,10) leaves [0,2) and [4,8).
        for (size_t k = j; k < b.size() && b[k].start < span.end; ++k) {
            if (b[k].start > span.start) out.push_back(TimeSpan{span.start, b[k].start});
            span.start = std::max(span.start, b[k].end);
        }
        if (span.end > span.start) out.push_back(span);
    }
    return out;
}

}  // namespace

std::vector<TimeSpan> JoinSpans(std::vector<TimeSpan> spans) {
    std::sort(spans.begin(), spans.end(), [](const TimeSpan& a, const TimeSpan& b) { return a.start < b.start; });
    std::vector<TimeSpan> joined;
    for (const TimeSpan& span : spans) {
        if (span.end <= span.start) continue;
        if (!joined.empty() && span.start <= joined.back().end) {
            // The maximum matters for a nested span: [2,5) after [0,10) must not shorten the
            // joined span to 5.
            joined.back().end = std::max(joined.back().end, span.end);
        } else {
            joined.push_back(span);
        }
    }
    return joined;
}

std::vector<TimeSpan> IntersectSpans(const std::vector<TimeSpan>& a, const std::vector<TimeSpan>& b) {
    std::vector<TimeSpan> out;
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const int64_t start = std::max(a[i].start, b[j].start);
        const int64_t end = std::min(a[i].end, b[j].end);
        if (end > start) out.push_back(TimeSpan{start, end});
        // The span that ends first cannot meet anything further in the other list, so only that
        // one is passed. On equal ends `b` moves, and `a` follows after an empty overlap.
        if (a[i].end < b[j].end) {
            ++i;
        } else {
            ++j;
        }
    }
    return out;
}

// For region [0,20), A over [5,10) and collar 1, the pieces are `other` to 4, not scored to 6, A
// to 9, not scored to 11 and `other` to 20.
ScoredTimeline BuildScoredTimeline(const std::vector<ReferenceSegment>& reference, const std::vector<TimeSpan>& region,
                                   int64_t collar) {
    ScoredTimeline timeline;
    // Registered before the reference is read, so `other` has index 0 even when no segment uses
    // it.
    const int other = LabelIndex(timeline.labels, kOtherLabel);
    const std::vector<TimelinePiece> resolved = ResolveOverlaps(reference, timeline.labels, other);
    const std::vector<TimeSpan> scored = SubtractSpans(region, CollarSpans(resolved, other, collar));
    // front() and back() below need a span. The labels are already filled in at this point, so an
    // empty region still returns them.
    if (region.empty()) return timeline;
    // Cut the region's extent where either the reference or the scored spans change.
    std::vector<int64_t> cuts{region.front().start, region.back().end};
    for (const TimelinePiece& piece : resolved) cuts.insert(cuts.end(), {piece.start, piece.end});
    for (const TimeSpan& span : scored) cuts.insert(cuts.end(), {span.start, span.end});
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    size_t r = 0;
    size_t s = 0;
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        const int64_t start = cuts[i];
        const int64_t end = cuts[i + 1];
        // The reference may reach beyond the region, and its edges out there are cuts as well.
        if (start < region.front().start || end > region.back().end) continue;
        while (r < resolved.size() && resolved[r].end <= start) ++r;
        while (s < scored.size() && scored[s].end <= start) ++s;
        // No edge lies inside a stretch between two cuts, so testing its start decides for the
        // whole stretch. Gaps between region spans are absent from `scored` and come out as not
        // scored.
        const bool isScored = s < scored.size() && scored[s].start <= start;
        const int label = r < resolved.size() && resolved[r].start <= start ? resolved[r].label : other;
        Append(timeline.pieces, start, end, isScored ? label : kNotScored);
    }
    return timeline;
}

std::vector<int> UnitLabels(const ScoredTimeline& timeline, int64_t start, int64_t unit, size_t count,
                            size_t& cursor) {
    std::vector<int> labels(count, kNotScored);
    const std::vector<TimelinePiece>& pieces = timeline.pieces;
    struct Share {
        int label;
        int64_t ticks;
        int64_t first;  // where it first appears in the unit
    };
    std::vector<Share> shares;
    auto add = [&shares](int label, int64_t ticks, int64_t first) {
        for (Share& share : shares) {
            if (share.label == label) {
                share.ticks += ticks;
                share.first = std::min(share.first, first);
                return;
            }
        }
        shares.push_back(Share{label, ticks, first});
    };
    for (size_t k = 0; k < count; ++k) {
        // Computed from k rather than from a running sum. `unit` must be positive, or a unit could
        // end up with no share to choose from.
        const int64_t from = start + static_cast<int64_t>(k) * unit;
        const int64_t to = from + unit;
        while (cursor < pieces.size() && pieces[cursor].end <= from) ++cursor;
        shares.clear();
        int64_t covered = 0;
        int64_t coveredFrom = to;  // the pieces are contiguous: they cover [coveredFrom, coveredTo)
        int64_t coveredTo = from;
        for (size_t p = cursor; p < pieces.size() && pieces[p].start < to; ++p) {
            const int64_t begin = std::max(from, pieces[p].start);
            const int64_t end = std::min(to, pieces[p].end);
            covered += end - begin;
            coveredFrom = std::min(coveredFrom, begin);
            coveredTo = std::max(coveredTo, end);
            add(pieces[p].label, end - begin, begin);
        }
        // Time beyond the timeline's extent is not scored either.
        if (covered < unit) add(kNotScored, unit - covered, coveredFrom > from ? from : coveredTo);
        // At least one share exists: either a piece reaches into the unit or the uncovered time
        // was added as not scored.
        const Share* best = &shares.front();
        for (const Share& share : shares) {
            // If the timeline starts halfway through a unit, the uncovered half ties with the
            // first label but begins earlier, so the unit is not scored.
            if (share.ticks > best->ticks || (share.ticks == best->ticks && share.first < best->first)) best = &share;
        }
        labels[k] = best->label;
    }
    return labels;
}
