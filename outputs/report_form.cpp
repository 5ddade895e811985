/*
 * Maps a form's name to its enum value and that value to a new writer, which the caller owns. The
 * two steps are separate, so a name can be rejected before a writer is made.
 */
#include "outputs/report_form.h"

#include "outputs/form_writers.h"

bool ParseReportForm(const std::string& name, ReportForm& form) {
    struct Entry {
        const char* name;
        ReportForm form;
    };
    // The name "calls" selects kCsv; "csv" itself is not accepted here.
    static const Entry kForms[] = {
        {"summary", ReportForm::kSummary}, {"calls", ReportForm::kCsv},   {"seconds", ReportForm::kSeconds},
        {"runs", ReportForm::kRuns},       {"rttm", ReportForm::kRttm},   {"textgrid", ReportForm::kTextGrid},
        {"json", ReportForm::kJson},       {"jsonl", ReportForm::kJsonl},
    };
    for (const Entry& entry : kForms) {
        if (name == entry.name) {
            // Set only on a match, so an unknown name leaves the caller's form as it was.
            form = entry.form;
            return true;
        }
    }
    return false;
}

std::unique_ptr<FormWriter> MakeFormWriter(ReportForm form, const FormOptions& options) {
    switch (form) {
        case ReportForm::kSummary: return MakeSummaryWriter(options);
        case ReportForm::kCsv: return MakeCallsTableWriter(options);
        case ReportForm::kSeconds: return MakeSecondsTableWriter(options);
        case ReportForm::kRuns: return MakeRunsTableWriter(options);
        case ReportForm::kRttm: return MakeRttmWriter(options);
        case ReportForm::kTextGrid: return MakeTextGridWriter(options);
        // Both JSON forms share one writer; the flag selects one object per line.
        case ReportForm::kJson: return MakeJsonWriter(options, false);
        case ReportForm::kJsonl: return MakeJsonWriter(options, true);
    }
    // Covers a value outside the enumerators; without a default case, compilers can warn when a
    // new form is not handled above.
    return MakeSummaryWriter(options);
}
