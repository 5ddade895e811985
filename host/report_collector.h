// The report as a host receives it: one (time, value) pair per AddResult call,
// in call order.
#ifndef HARKWAVE_HOST_REPORT_COLLECTOR_H
#define HARKWAVE_HOST_REPORT_COLLECTOR_H

#include <cstdint>
#include <vector>

#include "results/result_receiver.h"

struct ReportedSecond {
    int64_t time = 0;   // start of the second, 100 ns units
    int32_t value = 0;  // (class - 1) x 100 + confidence x 100
};

inline bool operator==(const ReportedSecond& a, const ReportedSecond& b) {
    return a.time == b.time && a.value == b.value;
}
inline bool operator!=(const ReportedSecond& a, const ReportedSecond& b) { return !(a == b); }

class ReportCollector final : public ResultReceiver {
public:
    void AddResult(uint32_t /*cookie*/, int32_t /*constant*/, int64_t time, int32_t value) override {
        seconds.push_back(ReportedSecond{time, value});
    }
    std::vector<ReportedSecond> seconds;
};

#endif
