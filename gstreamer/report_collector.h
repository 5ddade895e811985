// Collects the AddResult calls of a report, in call order.
#ifndef HARKWAVE_GST_REPORT_COLLECTOR_H
#define HARKWAVE_GST_REPORT_COLLECTOR_H

#include <cstdint>
#include <vector>

#include "results/result_receiver.h"

struct ReportedSeconds {
    std::vector<int64_t> times;   // start of each second, 100 ns units
    std::vector<int32_t> values;  // class and confidence, as a result sink gets them
};

class ReportCollector final : public ResultReceiver {
public:
    void AddResult(uint32_t /*cookie*/, int32_t /*constant*/, int64_t time, int32_t value) override {
        calls.times.push_back(time);
        calls.values.push_back(value);
    }
    ReportedSeconds calls;
};

#endif
