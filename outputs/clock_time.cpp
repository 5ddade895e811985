/*
 * Divides a time down to whole seconds and prints hours only from 3600 s on: 3599 s gives "59:59"
 * and 3600 s "1:00:00".
 */
#include "outputs/clock_time.h"

#include <cinttypes>
#include <cstdio>

#include "host/host_units.h"

std::string ClockTime(int64_t time) {
    int64_t total = time / kUnitsPerSecond;
    // Taken after the division, so half a second below zero is "0:00" without a sign.
    std::string sign = total < 0 ? "-" : "";
    uint64_t s = total < 0 ? 0 - static_cast<uint64_t>(total) : static_cast<uint64_t>(total);
    char text[48];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%" PRIu64 ":%02u:%02u", s / 3600, static_cast<unsigned>(s / 60 % 60),
                      static_cast<unsigned>(s % 60));
    else
        std::snprintf(text, sizeof text, "%u:%02u", static_cast<unsigned>(s / 60), static_cast<unsigned>(s % 60));
    return sign + text;
}
