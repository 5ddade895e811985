// The forms a run's report takes on standard output (--format, --json,
// --jsonl) or in a file per input, and the writer of each. A writer gets the
// inputs of a run one at a time, in order, and appends its text to `out`;
// the caller sends that text on after each call, so memory stays bounded by
// one input.
#ifndef HARKWAVE_OUTPUTS_REPORT_FORM_H
#define HARKWAVE_OUTPUTS_REPORT_FORM_H

#include <memory>
#include <string>

#include "outputs/input_result.h"
#include "outputs/input_status.h"
#include "outputs/class_names.h"
#include "outputs/chunked_text.h"

enum class ReportForm {
    kSummary,   // for people
    kCsv,       // the sink calls: time,value (--csv, --format calls)
    kSeconds,   // file,second,start,end,class,confidence
    kRuns,      // file,start,end,class,confidence
    kRttm,      // RTTM SEGMENT lines
    kTextGrid,  // a TextGrid, one interval tier per input
    kJson,      // one JSON document for the run
    kJsonl,     // one JSON object per input per line
};

// "calls", "seconds", "runs", "rttm", "textgrid" (the --format names;
// "summary", "json" and "jsonl" too). False for any other name.
bool ParseReportForm(const std::string& name, ReportForm& form);

struct FormOptions {
    ClassNames names;
    bool severalInputs = false;  // the calls table gets a file column
};

class FormWriter {
public:
    virtual ~FormWriter() = default;
    virtual void Begin(ChunkedText& out) { (void)out; }
    virtual void Add(const InputResult& input, ChunkedText& out) = 0;
    // Whether the form lists every input of the run, those with nothing to
    // report too (they then go to AddUnreported).
    virtual bool ListsEveryInput() const { return false; }
    // An input with nothing to report (failed, or passed over).
    virtual void AddUnreported(const InputStatusRecord& record, ChunkedText& out) {
        (void)record;
        (void)out;
    }
    virtual void End(ChunkedText& out) { (void)out; }
};

std::unique_ptr<FormWriter> MakeFormWriter(ReportForm form, const FormOptions& options);

#endif
