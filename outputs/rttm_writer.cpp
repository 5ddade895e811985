// RTTM: one SEGMENT line per run of equal class. The classes are not
// speakers, so the lines are not SPEAKER lines: type SEGMENT, channel 1, the
// run's start and duration in seconds, no orthography or subtype (<NA>), the
// class in the name field, the run's mean confidence, no signal lookahead.
// Fields are separated by spaces, so white space inside the file or class
// name becomes '_'.
#include "outputs/form_writers.h"
#include "outputs/report_rows.h"
#include "outputs/text_forms.h"

namespace {

std::string Token(const std::string& text) {
    std::string token = ValidUtf8(text);
    for (char& c : token) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') c = '_';
    }
    return token.empty() ? "<NA>" : token;
}

class RttmWriter final : public FormWriter {
public:
    explicit RttmWriter(const FormOptions& options) : names(options.names) {}
    void Add(const InputResult& input, ChunkedText& out) override {
        const std::string file = Token(input.name);
        for (const ReportRun& run : ReportRuns(input.report)) {
            out += "SEGMENT " + file + " 1 " + DecimalSeconds(run.start) + " " + DecimalSeconds(run.end - run.start) +
                   " <NA> <NA> " + Token(names.Name(run.classId)) + " " + ReadingNumber(run.meanConfidence) +
                   " <NA>\n";
        }
    }

private:
    ClassNames names;
};

}  // namespace

std::unique_ptr<FormWriter> MakeRttmWriter(const FormOptions& options) { return std::make_unique<RttmWriter>(options); }
