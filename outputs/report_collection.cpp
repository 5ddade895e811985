#include "outputs/report_collection.h"

#include "results/report_segments.h"

namespace {

// The records a report visits, in its order: at the first record of a run,
// runEnd - runStart calls (none for less than 1: the walk moves on by one),
// cut short where the list ends. Mirrors the report's walk.
void AppendVisitedRecords(const Segment& segment, std::vector<SecondResult>& records) {
    const std::vector<SecondResult>& list = segment.results;
    size_t k = 0;
    while (k < list.size()) {
        const int64_t n = static_cast<int64_t>(list[k].runEnd) - list[k].runStart;
        if (n < 1) {
            ++k;
            continue;
        }
        const size_t left = list.size() - k;
        const size_t calls = static_cast<uint64_t>(n) < left ? static_cast<size_t>(n) : left;
        records.insert(records.end(), list.begin() + static_cast<std::ptrdiff_t>(k),
                       list.begin() + static_cast<std::ptrdiff_t>(k + calls));
        if (calls < static_cast<uint64_t>(n)) return;
        k += calls;
    }
}

}  // namespace

CollectedReport CollectReport(std::vector<Segment>& store) {
    ReportCollector collector;
    ReportSegments(store, &collector, 0);
    CollectedReport report;
    report.calls = std::move(collector.seconds);
    for (const Segment& segment : store) AppendVisitedRecords(segment, report.records);
    // The two walks agree call for call (the tests prove it); should they ever
    // not, the records are left out rather than paired wrongly.
    bool paired = report.records.size() == report.calls.size();
    for (size_t i = 0; paired && i < report.calls.size(); ++i)
        paired = ReportedValue(report.records[i]) == report.calls[i].value;
    if (!paired) report.records.clear();
    return report;
}
