// Joins each segment with its successors in store order while its stop second
// equals the next one's start second; a chain of touching segments collapses
// into its first. The successor's entries are appended with runStart and runEnd
// raised (saturating) by the span stopSecond - startSecond of the segment they
// join, taken before the join; runLength, classId and confidence stay. Gaps and
// overlaps are left alone, and the store is not sorted. One pass, linear in the
// number of segments and entries. Throws nothing but std::bad_alloc.
#ifndef HARKWAVE_RESULTS_MERGE_SEGMENTS_H
#define HARKWAVE_RESULTS_MERGE_SEGMENTS_H

#include <vector>

#include "harkwave/segment.h"

void MergeSegments(std::vector<Segment>& segments);

#endif
