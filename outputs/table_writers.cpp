// The CSV tables: the sink calls, the seconds, the runs. One header for the
// whole run; the file column tells the inputs apart.
#include <cinttypes>
#include <cstdio>

#include "outputs/form_writers.h"
#include "host/host_units.h"
#include "outputs/report_rows.h"
#include "outputs/text_forms.h"

namespace {

// Writes time and value as the plain integers of the report, with no conversion to seconds or
// class names. Begin and Add both go by withFile, so header and rows keep the same columns.
class CallsTable final : public FormWriter {
public:
    explicit CallsTable(const FormOptions& options) : withFile(options.severalInputs) {}
    void Begin(ChunkedText& out) override { out += withFile ? "file,time,value\n" : "time,value\n"; }
    void Add(const InputResult& input, ChunkedText& out) override {
        // The comma is part of the prefix, so without a file column the prefix is empty and the
        // row starts at the time.
        const std::string file = withFile ? CsvField(input.name) + "," : std::string();
        // Ample for a row: at most 20 characters for the time and 11 for the value, with comma,
        // newline and closing zero.
        char line[64];
        for (const ReportRow& call : input.report) {
            std::snprintf(line, sizeof line, "%" PRId64 ",%" PRId32 "\n", call.time, call.value);
            out += file;
            out += line;
        }
    }

private:
    bool withFile;
};

// One line per report row. The file column is there even for a single input, so the columns do not
// depend on how many there are.
class SecondsTable final : public FormWriter {
public:
    explicit SecondsTable(const FormOptions& options) : names(options.names) {}
    void Begin(ChunkedText& out) override { out += "file,second,start,end,class,confidence\n"; }
    void Add(const InputResult& input, ChunkedText& out) override {
        const std::string file = CsvField(input.name);
        for (const ReportRow& row : input.report) {
            // The second column is cut to a whole number, while start and end are formatted from
            // the full time.
            out += file + "," + std::to_string(row.time / kUnitsPerSecond) + "," + DecimalSeconds(row.time) + "," +
                   DecimalSeconds(EndOfSecond(row.time)) + "," + CsvField(names.Name(row.record.classId)) + "," +
                   ReadingNumber(row.record.confidence) + "\n";
        }
    }

private:
    ClassNames names;
};

// One line per run from ReportRuns. The confidence is the run's mean, so its range within the run
// does not appear.
class RunsTable final : public FormWriter {
public:
    explicit RunsTable(const FormOptions& options) : names(options.names) {}
    void Begin(ChunkedText& out) override { out += "file,start,end,class,confidence\n"; }
    void Add(const InputResult& input, ChunkedText& out) override {
        const std::string file = CsvField(input.name);
        for (const ReportRun& run : ReportRuns(input.report)) {
            out += file + "," + DecimalSeconds(run.start) + "," + DecimalSeconds(run.end) + "," +
                   CsvField(names.Name(run.classId)) + "," + ReadingNumber(run.meanConfidence) + "\n";
        }
    }

private:
    ClassNames names;
};

}  // namespace

std::unique_ptr<FormWriter> MakeCallsTableWriter(const FormOptions& options) {
    return std::make_unique<CallsTable>(options);
}
std::unique_ptr<FormWriter> MakeSecondsTableWriter(const FormOptions& options) {
    return std::make_unique<SecondsTable>(options);
}
std::unique_ptr<FormWriter> MakeRunsTableWriter(const FormOptions& options) {
    return std::make_unique<RunsTable>(options);
}
