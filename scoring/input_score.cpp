/*
 * Scores one input by laying its reported seconds over the reference. HypothesisOf turns report
 * rows into ascending, distinct seconds, and ScoreInput relies on that order when it joins them
 * into spans and walks the timeline. The spans, cut to the UEM if there is one, bound the timeline
 * from which both tables are counted.
 */
#include "scoring/input_score.h"

#include <algorithm>

#include "outputs/report_rows.h"
#include "scoring/reference_time.h"
#include "scoring/scored_timeline.h"

namespace {

std::vector<TimeSpan> ReportedSpans(const std::vector<HypothesisSecond>& hypothesis) {
    std::vector<TimeSpan> spans;
    for (const HypothesisSecond& second : hypothesis) {
        const int64_t start = second.second * kTicksPerSecond;
        // Seconds 3, 4, 5, 9 become the spans 3 to 6 and 9 to 10. Only the last span is compared,
        // so the input must be sorted.
        if (!spans.empty() && spans.back().end == start) {
            spans.back().end += kTicksPerSecond;
        } else {
            spans.push_back(TimeSpan{start, start + kTicksPerSecond});
        }
    }
    return spans;
}

void Count(Contingency& table, const ScoredTimeline& timeline, const std::vector<int>& labels, int32_t classId) {
    // A label is an index into timeline.labels unless it is kNotScored, which has to be ruled out
    // before the lookup.
    for (int label : labels)
        if (label != kNotScored) table.Add(classId, timeline.labels[static_cast<size_t>(label)], 1);
}

}  // namespace

std::vector<HypothesisSecond> HypothesisOf(const InputResult& input) {
    std::vector<HypothesisSecond> seconds;
    // Beyond this a second's start no longer fits in ticks.
    constexpr int64_t kLastSecond = INT64_MAX / kTicksPerSecond - 1;
    for (const ReportRow& row : input.report) {
        const int64_t second = row.time / kTicksPerSecond;
        // The sign is tested on the time itself because a time just below 0 truncates to second 0.
        // The limit leaves room for the second's end as well as its start.
        if (row.time < 0 || second > kLastSecond) continue;
        seconds.push_back(HypothesisSecond{second, row.record.classId});
    }
    // Stability keeps equal seconds in report order, so the erase below retains the class reported
    // first.
    std::stable_sort(seconds.begin(), seconds.end(),
                     [](const HypothesisSecond& a, const HypothesisSecond& b) { return a.second < b.second; });
    seconds.erase(std::unique(seconds.begin(), seconds.end(),
                              [](const HypothesisSecond& a, const HypothesisSecond& b) { return a.second == b.second; }),
                  seconds.end());
    return seconds;
}

InputScore ScoreInput(const std::vector<HypothesisSecond>& hypothesis, const std::vector<ReferenceSegment>& reference,
                      const ScoredRegion& region) {
    InputScore score;
    score.seconds.unitTicks = kTicksPerSecond;
    score.frames.unitTicks = kTicksPerFrame;
    score.reportedSeconds = static_cast<int64_t>(hypothesis.size());
    const std::vector<TimeSpan> reported = ReportedSpans(hypothesis);
    std::vector<TimeSpan> scored = reported;
    if (region.uemGiven) {
        const std::vector<TimeSpan> uem = JoinSpans(region.uem);
        scored = IntersectSpans(reported, uem);
        int64_t uemTicks = 0;
        int64_t keptTicks = 0;
        for (const TimeSpan& span : uem) uemTicks += span.end - span.start;
        for (const TimeSpan& span : scored) keptTicks += span.end - span.start;
        // Intersecting can only lose time: a UEM of 0 to 10 s against a report of 0 to 8 s keeps 8
        // of 10 seconds and sets the flag.
        score.uemBeyondReport = keptTicks < uemTicks;
    }
    const ScoredTimeline timeline = BuildScoredTimeline(reference, scored, region.collar);
    // Each resolution carries its own cursor from one second to the next.
    size_t secondCursor = 0;
    size_t frameCursor = 0;
    for (const HypothesisSecond& second : hypothesis) {
        const int64_t start = second.second * kTicksPerSecond;
        Count(score.seconds, timeline, UnitLabels(timeline, start, kTicksPerSecond, 1, secondCursor), second.classId);
        Count(score.frames, timeline, UnitLabels(timeline, start, kTicksPerFrame, kTicksPerSecond / kTicksPerFrame, frameCursor), second.classId);
    }
    return score;
}
