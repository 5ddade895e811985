// Closing a stretch: the per-second list becomes a segment of the sorted store.
#ifndef HARKWAVE_RESULTS_COMMIT_SEGMENT_H
#define HARKWAVE_RESULTS_COMMIT_SEGMENT_H

#include <cstdint>
#include <vector>

#include "harkwave/second_result.h"
#include "harkwave/segment.h"

// The longest range a commit accepts, in seconds (2^22, about 48 days). Run
// labels are 32-bit indexes and fitting allocates one entry per second.
constexpr int64_t kMaxCommitSeconds = 4194304;

// What a commit did: stored a segment, or why not.
enum class CommitOutcome { kStored, kRangeTooLong, kStartTaken, kOutOfMemory };

// In order: refuse a range stopSecond - startSecond longer than
// kMaxCommitSeconds (nothing changes); fit secondResults to the range; refuse a
// startSecond already in the store (the list stays fitted, nothing else
// changes); label the runs of secondResults; store a copy as the segment
// startSecond .. startSecond + its entry count, keeping the store in ascending,
// stable order of startSecond; set stopSecond to that segment's stop.
// Returns kStored, kRangeTooLong or kStartTaken. Throws nothing but std::bad_alloc.
CommitOutcome StoreSegment(std::vector<SecondResult>& secondResults, std::vector<Segment>& segments,
                           int64_t startSecond, int64_t& stopSecond);

// StoreSegment, telling only whether a segment was stored.
bool CommitSegment(std::vector<SecondResult>& secondResults, std::vector<Segment>& segments,
                   int64_t startSecond, int64_t& stopSecond);

#endif
