// Passes reported seconds on to the host's IAnalysisResultSink, as AddResult
// calls (the 15th entry of its table). The sink is borrowed, not counted.
#ifndef HARKWAVE_FILTER_SINK_RESULT_RECEIVER_H
#define HARKWAVE_FILTER_SINK_RESULT_RECEIVER_H

#include "harkwave/harkwave.h"
#include "results/result_receiver.h"

class CSinkResultReceiver final : public ResultReceiver {
public:
    explicit CSinkResultReceiver(IAnalysisResultSink* hostSink) : sink(hostSink) {}

    void AddResult(uint32_t cookie, int32_t constant, int64_t time, int32_t value) override {
        // The sink's answer is of no consequence to the report.
        sink->AddResult(cookie, constant, time, value);
    }

private:
    IAnalysisResultSink* const sink;
};

#endif
