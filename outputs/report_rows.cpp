/*
 * Gathers the rows of a report through a visitor and folds them into runs in a single pass. Runs
 * depend on the order of the rows, since each row is compared only with the one before it.
 * Confidences here are the stored ones, not those packed into the sink's value.
 */
#include "outputs/report_rows.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "results/report_segments.h"
#include "results/time_range.h"

int64_t EndOfSecond(int64_t time) {
    // The limit is tested before adding, because signed overflow is undefined.
    return time <= std::numeric_limits<int64_t>::max() - kReferenceTimePerSecond ? time + kReferenceTimePerSecond
                                                                                : std::numeric_limits<int64_t>::max();
}

namespace {

class RowCollector final : public ReportVisitor {
public:
    void VisitSecond(int64_t time, int32_t value, const SecondResult& record) override {
        rows.push_back(ReportRow{time, value, record});
    }
    std::vector<ReportRow> rows;
};

}  // namespace

std::vector<ReportRow> CollectReport(std::vector<Segment>& store) {
    RowCollector collector;
    VisitReport(store, collector);
    // A member is not moved implicitly on return, so without the move the rows would be copied.
    return std::move(collector.rows);
}

std::vector<ReportRun> ReportRuns(const std::vector<ReportRow>& rows) {
    std::vector<ReportRun> runs;
    double sum = 0.0;
    // Must run before the next run is pushed and once after the last row, while the sum still
    // belongs to the last run.
    auto close = [&] {
        if (!runs.empty()) runs.back().meanConfidence = sum / static_cast<double>(runs.back().seconds);
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        const ReportRow& row = rows[i];
        const int32_t classId = row.record.classId;
        const double confidence = row.record.confidence;
        // A run exists only after the first row, so rows[i - 1] is valid here. Rows of one class
        // at seconds 0, 1 and 3 make two runs, as the gap breaks the first.
        const bool continues = !runs.empty() && runs.back().classId == classId &&
                               rows[i - 1].time <= std::numeric_limits<int64_t>::max() - kReferenceTimePerSecond &&
                               row.time == rows[i - 1].time + kReferenceTimePerSecond;
        if (!continues) {
            close();
            // Starts with 0 seconds, since the shared code below counts this row too. The minimum
            // starts at the row's own confidence; from 0.0 it could not rise.
            runs.push_back(ReportRun{row.time, row.time, 0, classId, 0.0, confidence, confidence});
            sum = 0.0;
        }
        ReportRun& run = runs.back();
        ++run.seconds;
        run.end = EndOfSecond(row.time);
        sum += confidence;
        run.minConfidence = std::min(run.minConfidence, confidence);
        run.maxConfidence = std::max(run.maxConfidence, confidence);
    }
    close();
    return runs;
}
