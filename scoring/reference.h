// A reference labelling: what a person (or another program) says each
// stretch of an input is. Read from RTTM, a TextGrid tier, an Audacity label
// track or CSV "start,end,label"; how each format becomes labels is said at
// its reader (reference_formats.h).
#ifndef HARKWAVE_SCORING_REFERENCE_H
#define HARKWAVE_SCORING_REFERENCE_H

#include <cstdint>
#include <string>
#include <vector>

// One labelled stretch, in ticks (reference_time.h), end exclusive and after
// its start. Segments may overlap and leave gaps.
struct ReferenceSegment {
    int64_t start = 0;
    int64_t end = 0;
    std::string label;
};

// A stretch of time, [start, end) in ticks.
struct TimeSpan {
    int64_t start = 0;
    int64_t end = 0;
};

// The label of time that no reference segment covers, and of reference
// labels that the class mapping does not name.
extern const char kOtherLabel[];

#endif
