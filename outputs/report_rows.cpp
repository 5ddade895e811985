#include "outputs/report_rows.h"

#include <algorithm>
#include <limits>

#include "results/time_range.h"

int64_t EndOfSecond(int64_t time) {
    return time <= std::numeric_limits<int64_t>::max() - kReferenceTimePerSecond ? time + kReferenceTimePerSecond
                                                                                : std::numeric_limits<int64_t>::max();
}

std::vector<ReportRow> ReportRows(const InputResult& input) {
    const bool paired = input.reportedSeconds.size() == input.calls.size();
    std::vector<ReportRow> rows;
    rows.reserve(input.calls.size());
    for (size_t i = 0; i < input.calls.size(); ++i) {
        ReportRow row;
        row.time = input.calls[i].time;
        row.value = input.calls[i].value;
        if (paired) {
            row.classId = input.reportedSeconds[i].classId;
            row.confidence = input.reportedSeconds[i].confidence;
        } else {
            row.classId = ClassOfValue(row.value);
            row.confidence = ConfidencePercentOfValue(row.value) / 100.0;
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<ReportRun> ReportRuns(const std::vector<ReportRow>& rows) {
    std::vector<ReportRun> runs;
    double sum = 0.0;
    auto close = [&] {
        if (!runs.empty()) runs.back().meanConfidence = sum / static_cast<double>(runs.back().seconds);
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        const ReportRow& row = rows[i];
        const bool continues = !runs.empty() && runs.back().classId == row.classId &&
                               rows[i - 1].time <= std::numeric_limits<int64_t>::max() - kReferenceTimePerSecond &&
                               row.time == rows[i - 1].time + kReferenceTimePerSecond;
        if (!continues) {
            close();
            runs.push_back(ReportRun{row.time, row.time, 0, row.classId, 0.0, row.confidence, row.confidence});
            sum = 0.0;
        }
        ReportRun& run = runs.back();
        ++run.seconds;
        run.end = EndOfSecond(row.time);
        sum += row.confidence;
        run.minConfidence = std::min(run.minConfidence, row.confidence);
        run.maxConfidence = std::max(run.maxConfidence, row.confidence);
    }
    close();
    return runs;
}
