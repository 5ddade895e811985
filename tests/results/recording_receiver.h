// A receiver that keeps every call, for comparing reports.
#ifndef HARKWAVE_TESTS_RESULTS_RECORDING_RECEIVER_H
#define HARKWAVE_TESTS_RESULTS_RECORDING_RECEIVER_H

#include <cstdint>
#include <ostream>
#include <vector>

#include "results/result_receiver.h"

// The fields stand in the order of AddResult's parameters, which the brace initialisation in
// RecordingReceiver depends on.
struct ReceivedCall {
    uint32_t cookie;
    int32_t constant;
    int64_t time;
    int32_t value;
};

// Lets whole vectors of calls be compared in one expectation.
inline bool operator==(const ReceivedCall& a, const ReceivedCall& b) {
    return a.cookie == b.cookie && a.constant == b.constant && a.time == b.time && a.value == b.value;
}

// GoogleTest uses this to print calls when an expectation fails.
inline std::ostream& operator<<(std::ostream& out, const ReceivedCall& c) {
    return out << "{" << c.cookie << ", " << c.constant << ", " << c.time << ", " << c.value << "}";
}

class RecordingReceiver final : public ResultReceiver {
public:
    void AddResult(uint32_t cookie, int32_t constant, int64_t time, int32_t value) override {
        calls.push_back({cookie, constant, time, value});
    }
    // Kept in order of arrival and never cleared, so use a new receiver for each report.
    std::vector<ReceivedCall> calls;
};

#endif
