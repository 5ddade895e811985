// The report of a segment store as the sink gets it, plus the stored second
// behind each call: its class and the confidence the engine computed (the
// call's value caps that at 0.99 and truncates it to hundredths).
#ifndef HARKWAVE_OUTPUTS_REPORT_COLLECTION_H
#define HARKWAVE_OUTPUTS_REPORT_COLLECTION_H

#include <vector>

#include "harkwave/second_result.h"
#include "harkwave/segment.h"
#include "outputs/reported_seconds.h"

struct CollectedReport {
    std::vector<ReportedSecond> calls;   // exactly the sink calls, in order
    std::vector<SecondResult> records;   // records[i] is the stored second behind calls[i]
};

// Reports `store` (merging it first, as a report does) and pairs every call
// with its record.
CollectedReport CollectReport(std::vector<Segment>& store);

#endif
