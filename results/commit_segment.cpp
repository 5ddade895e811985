/*
 * Adds one run of per-second results to the stored segments, keeping these ordered by start and
 * refusing a range that is too long or a start already present. The results are fitted to the
 * range and labelled in the caller's vector, then copied into the segment.
 */
#include "results/commit_segment.h"

#include <algorithm>

#include "results/fit_to_range.h"
#include "results/run_labels.h"
#include "results/saturate.h"

namespace {

bool ByStartSecond(const Segment& a, const Segment& b) { return a.startSecond < b.startSecond; }

}  // namespace

CommitOutcome StoreSegment(std::vector<SecondResult>& secondResults, std::vector<Segment>& segments,
                           int64_t startSecond, int64_t& stopSecond) {
    // Checked before FitToRange touches the results; the saturating difference keeps extreme
    // bounds from overflowing.
    if (SaturatingSub(stopSecond, startSecond) > kMaxCommitSeconds) return CommitOutcome::kRangeTooLong;
    FitToRange(secondResults, startSecond, stopSecond);
    for (const Segment& stored : segments) {
        if (stored.startSecond == startSecond) return CommitOutcome::kStartTaken;
    }
    LabelRuns(secondResults);

    Segment segment(startSecond, SaturatingAdd(startSecond, static_cast<int64_t>(secondResults.size())));
    segment.results = secondResults;
    // Read before the segment is moved into the store.
    const int64_t segmentStop = segment.stopSecond;
    // A store from a file need not be sorted; otherwise inserting after the
    // last equal-or-smaller start is what a stable sort of the appended store gives.
    if (std::is_sorted(segments.begin(), segments.end(), ByStartSecond)) {
        // With stored starts 10, 20 and 40, a new 30 goes in before 40; an empty store counts as
        // sorted.
        const auto at = std::upper_bound(segments.begin(), segments.end(), segment, ByStartSecond);
        segments.insert(at, std::move(segment));
    } else {
        segments.push_back(std::move(segment));
        std::stable_sort(segments.begin(), segments.end(), ByStartSecond);
    }
    stopSecond = segmentStop;
    return CommitOutcome::kStored;
}

// Folds both refusals into false; StoreSegment tells them apart.
bool CommitSegment(std::vector<SecondResult>& secondResults, std::vector<Segment>& segments,
                   int64_t startSecond, int64_t& stopSecond) {
    return StoreSegment(secondResults, segments, startSecond, stopSecond) == CommitOutcome::kStored;
}
