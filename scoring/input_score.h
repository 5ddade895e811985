// One input scored against its reference: the contingency tables at whole
// seconds (the engine's own unit) and at the reference's 10 ms frames, where
// each second's class covers its 100 frames.
#ifndef HARKWAVE_SCORING_INPUT_SCORE_H
#define HARKWAVE_SCORING_INPUT_SCORE_H

#include <cstdint>
#include <vector>

#include "outputs/input_result.h"
#include "scoring/contingency.h"
#include "scoring/reference.h"

// The class the engine gave one second.
struct HypothesisSecond {
    int64_t second = 0;
    int32_t classId = 0;
};

// The seconds an input's report holds, in order of time; a second reported
// twice keeps its first class, seconds before 0 are left out.
std::vector<HypothesisSecond> HypothesisOf(const InputResult& input);

struct ScoredRegion {
    bool uemGiven = false;
    std::vector<TimeSpan> uem;  // with uemGiven: only these stretches are scored
    int64_t collar = 0;         // ticks not scored on each side of a reference boundary
};

struct InputScore {
    Contingency seconds;
    Contingency frames;
    int64_t reportedSeconds = 0;
    bool uemBeyondReport = false;  // the UEM asks for time the input did not report
};

// The scored region is every reported second, within the UEM when one is given.
InputScore ScoreInput(const std::vector<HypothesisSecond>& hypothesis, const std::vector<ReferenceSegment>& reference,
                      const ScoredRegion& region);

#endif
