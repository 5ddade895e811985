#include "windows/filter/reported_calls.h"

#include <new>
#include <stdexcept>

#include "results/report_segments.h"

bool CReportedCalls::Collect(const std::vector<Segment>& store, uint32_t cookie) {
    calls.clear();
    callCookie = cookie;
    // A segment's walk makes at most one call per record: with room for all
    // of them reserved, collecting cannot fail part-way.
    size_t records = 0;
    for (const Segment& segment : store) records += segment.results.size();
    try {
        calls.reserve(records);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    for (const Segment& segment : store) ReportSegment(segment, this, cookie);
    return true;
}

void CReportedCalls::Deliver(IAnalysisResultSink* sink) const {
    for (const Call& call : calls) sink->AddResult(callCookie, call.constant, call.time, call.value);
}

void CReportedCalls::AddResult(uint32_t /*cookie*/, int32_t constant, int64_t time, int32_t value) {
    calls.push_back({time, constant, value});
}
