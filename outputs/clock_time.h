// Times as people read them: "1:05", "1:02:03", "-0:03".
#ifndef HARKWAVE_OUTPUTS_CLOCK_TIME_H
#define HARKWAVE_OUTPUTS_CLOCK_TIME_H

#include <cstdint>
#include <string>

// time in 100 ns units, shown in whole seconds (truncated toward zero).
std::string ClockTime(int64_t time);

#endif
