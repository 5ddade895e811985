// Times of a reference labelling: whole 100 ns ticks, the unit of the
// reported times, so that decimal seconds such as 1.23 are held exactly and
// 10 ms frames fall on whole ticks.
#ifndef HARKWAVE_SCORING_REFERENCE_TIME_H
#define HARKWAVE_SCORING_REFERENCE_TIME_H

#include <cstdint>
#include <string>

constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kTicksPerFrame = kTicksPerSecond / 100;  // the reference's 10 ms frames

// Decimal seconds ("12", "1.25", "-0.5", "2.5e-1") as ticks, rounded to the
// nearest tick (halves away from zero).
//
//   returns  true   `ticks` set
//            false  not a plain decimal number (empty, "nan", "1,5", "<NA>",
//                   trailing text), or beyond about 29000 years; `ticks` unchanged
bool ParseSecondsText(const std::string& text, int64_t& ticks);

#endif
