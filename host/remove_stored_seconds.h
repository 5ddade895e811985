// Making room in a segment store for a newer analysis of some seconds.
#ifndef HARKWAVE_HOST_REMOVE_STORED_SECONDS_H
#define HARKWAVE_HOST_REMOVE_STORED_SECONDS_H

#include <cstdint>
#include <vector>

#include "harkwave/segment.h"

// Takes the seconds from .. to (exclusive) out of every segment that holds
// any of them: a segment inside the span goes, one that reaches past either
// end keeps the part outside, split in two when the span lies inside it.
// Entry i of a segment stands for second startSecond + i. The parts keep their
// entries and their runs, cut where the span cut them, so that a report walks
// each kept entry once, at its own second. Segments with stop <= start and the
// order of the store are left alone. All or nothing: on std::bad_alloc (the
// only exception) the store is as it was.
void RemoveStoredSeconds(std::vector<Segment>& store, int64_t from, int64_t to);

#endif
