// JSON: one document for the whole run
// ({"classNames":[...],"files":[...],"counts":{...}}), or JSON Lines: one
// object per input per line. An input's object holds its name, its format as
// stored and the conversion the engine's input went through (null when none),
// its duration, the seconds, the runs and the sink calls, and, in a run's
// report, its status record (input_status.h). Inputs that failed or were
// passed over are listed too, with empty lists; the counts say how many
// inputs were analysed, failed and skipped. Names that are not valid UTF-8
// have each stray byte replaced by U+FFFD (written \ufffd). Times are
// seconds, exact.
#include <cinttypes>
#include <cstdio>

#include "outputs/form_writers.h"
#include "host/host_units.h"
#include "outputs/input_status.h"
#include "outputs/report_rows.h"
#include "outputs/text_forms.h"

namespace {

void AppendInputObject(const InputResult& input, const ClassNames& names, ChunkedText& out) {
    out += "{\"file\":" + JsonString(input.name);
    if (input.fromAudio) {
        out += "," + FormatJsonMembers(input.source);
        out += ",\"duration\":" + JsonNumber(input.audioSeconds);
    }
    out += std::string(",\"interrupted\":") + (input.interrupted ? "true" : "false");
    out += ",\"warnings\":[";
    for (size_t i = 0; i < input.warnings.size(); ++i) out += std::string(i ? "," : "") + JsonString(input.warnings[i]);
    const std::vector<ReportRow>& rows = input.report;
    out += "],\"seconds\":[";
    for (size_t i = 0; i < rows.size(); ++i) {
        const ReportRow& row = rows[i];
        out += std::string(i ? "," : "") + "{\"second\":" + std::to_string(row.time / kUnitsPerSecond) +
               ",\"start\":" + DecimalSeconds(row.time) + ",\"end\":" + DecimalSeconds(EndOfSecond(row.time)) +
               ",\"class\":" + JsonString(names.Name(row.record.classId)) + ",\"classId\":" + std::to_string(row.record.classId) +
               ",\"confidence\":" + JsonNumber(row.record.confidence) + "}";
    }
    out += "],\"runs\":[";
    const std::vector<ReportRun> runs = ReportRuns(rows);
    for (size_t i = 0; i < runs.size(); ++i) {
        const ReportRun& run = runs[i];
        out += std::string(i ? "," : "") + "{\"start\":" + DecimalSeconds(run.start) +
               ",\"end\":" + DecimalSeconds(run.end) + ",\"class\":" + JsonString(names.Name(run.classId)) +
               ",\"classId\":" + std::to_string(run.classId) + ",\"confidence\":" + JsonNumber(run.meanConfidence) +
               "}";
    }
    out += "],\"calls\":[";
    char call[64];
    for (size_t i = 0; i < input.report.size(); ++i) {
        std::snprintf(call, sizeof call, "%s{\"time\":%" PRId64 ",\"value\":%" PRId32 "}", i ? "," : "",
                      input.report[i].time, input.report[i].value);
        out += call;
    }
    out += "]";
    if (input.statusKnown) out += ",\"status\":" + StatusRecordJson(input.status);
    out += "}";
}

// An input the run could not report (it failed, or was passed over): its
// name and status with empty lists, so every file object has one shape.
void AppendUnreportedObject(const InputStatusRecord& record, ChunkedText& out) {
    out += "{\"file\":" + JsonString(record.path) + ",\"interrupted\":false,\"warnings\":[],\"seconds\":[],"
           "\"runs\":[],\"calls\":[],\"status\":" + StatusRecordJson(record) + "}";
}

class JsonWriter final : public FormWriter {
public:
    JsonWriter(const FormOptions& options, bool oneLineEach) : names(options.names), lines(oneLineEach) {}
    void Begin(ChunkedText& out) override {
        if (lines) return;
        out += "{\"classNames\":[" + JsonString(names.Name(1)) + "," + JsonString(names.Name(2)) + "," +
               JsonString(names.Name(3)) + "],\"files\":[\n";
    }
    void Add(const InputResult& input, ChunkedText& out) override {
        Separate(out);
        AppendInputObject(input, names, out);
        Close(out);
        counts.Add(input.statusKnown ? input.status.status : InputStatus::kOk, true);
    }
    bool ListsEveryInput() const override { return true; }
    void AddUnreported(const InputStatusRecord& record, ChunkedText& out) override {
        Separate(out);
        AppendUnreportedObject(record, out);
        Close(out);
        counts.Add(record.status, false);
    }
    void End(ChunkedText& out) override {
        if (!lines) out += std::string(count > 0 ? "\n" : "") + "],\"counts\":" + StatusCountsJson(counts) + "}\n";
    }

private:
    void Separate(ChunkedText& out) {
        if (!lines && count > 0) out += ",\n";
    }
    void Close(ChunkedText& out) {
        if (lines) out += "\n";
        ++count;
    }

    ClassNames names;
    bool lines;
    size_t count = 0;
    StatusCounts counts;
};

}  // namespace

std::unique_ptr<FormWriter> MakeJsonWriter(const FormOptions& options, bool lines) {
    return std::make_unique<JsonWriter>(options, lines);
}
