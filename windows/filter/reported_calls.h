// The sink calls of one report, collected while the filter's lock is held
// and made after it is released, so that the host's sink may take its time
// or call back into the filter from any thread.
#ifndef HARKWAVE_WINDOWS_FILTER_REPORTED_CALLS_H
#define HARKWAVE_WINDOWS_FILTER_REPORTED_CALLS_H

#include <cstdint>
#include <vector>

#include "harkwave/harkwave.h"
#include "harkwave/segment.h"
#include "results/result_receiver.h"

class CReportedCalls final : public ResultReceiver {
public:
    // Collects the calls that reporting every segment of the store makes.
    // False (and nothing collected) when the list cannot be allocated.
    bool Collect(const std::vector<Segment>& store, uint32_t cookie);

    // Makes the collected calls, in order, with the cookie given to Collect;
    // the sink's answers are of no consequence to the report.
    void Deliver(IAnalysisResultSink* sink) const;

    struct Call {
        int64_t time;
        int32_t constant;
        int32_t value;
    };
    const std::vector<Call>& Calls() const { return calls; }

private:
    void AddResult(uint32_t cookie, int32_t constant, int64_t time, int32_t value) override;

    std::vector<Call> calls;
    uint32_t callCookie = 0;
};

#endif
