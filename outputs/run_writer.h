// Everything a run writes about its inputs: the report form on standard
// output (one header for the whole run), the files asked for with --save,
// --labels and --plot, and the files of --output-dir. It gets the inputs in
// argument order, one at a time. Every file is written safely (see
// safe_file.h); a failure is reported as "cannot write PATH: REASON".
#ifndef HARKWAVE_OUTPUTS_RUN_WRITER_H
#define HARKWAVE_OUTPUTS_RUN_WRITER_H

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "outputs/input_result.h"
#include "outputs/input_status.h"
#include "outputs/output_kind.h"
#include "outputs/report_form.h"

struct RunOutputOptions {
    ReportForm form = ReportForm::kSummary;
    bool formOnStandardOutput = true;  // false when a file output is "-"
    FormOptions formOptions;
    std::string savePath;  // one input only; "-" is standard output
    std::string labelsPath;
    std::string plotPath;
    std::string htmlPath;
    std::string version;  // the program's, for the page
};

class RunWriter {
public:
    explicit RunWriter(const RunOutputOptions& options, std::FILE* out = stdout);

    // The report of one input and its files. False when a file could not be
    // written; the message is on standard error.
    bool Write(const InputResult& input);
    // The two halves of Write, for a caller that reports what was written:
    // first the files (--save, --labels, --plot, --html), then the report.
    bool WriteFiles(const InputResult& input);
    void Report(const InputResult& input);
    // An input with nothing to report, in the forms that list every input.
    void ReportUnreported(const InputStatusRecord& record);
    // The files written since the last call, in order (standard output not
    // among them), and the first failure among them ("cannot write PATH: REASON").
    struct Written {
        std::vector<std::string> files;
        std::string error;
    };
    Written TakeWritten();
    // One --output-dir file: the kind's form of one input, at `path`.
    bool WriteKind(OutputKind kind, const std::string& path, const InputResult& input);
    // Closes the report (a JSON document or a TextGrid ends here). False when
    // standard output could not be written.
    bool Finish();
    // True once a file written to standard output ("-") failed, its reason
    // said: standard output is not to be complained of again.
    bool StandardOutputFailureSaid() const { return standardOutputFailureSaid; }
    // The system's error number of the first failed write to standard output, or 0.
    int OutputError() const { return outputError; }

    // The text of one input in one kind, as WriteKind writes it. False (with
    // the reason) when the kind cannot hold these results.
    // A page links its audio relative to `path`, where it will be written.
    bool FormatKind(OutputKind kind, const InputResult& input, std::string& text, std::string& error,
                    const std::string& path = std::string()) const;

private:
    bool WriteFile(const std::string& path, const std::string& text);
    void Send(const std::string& text);
    // One output of one input at `path`, with the message on failure.
    bool Emit(OutputKind kind, const std::string& path, const InputResult& input);

    RunOutputOptions options;
    std::FILE* out;
    std::unique_ptr<FormWriter> form;
    bool begun = false;
    int outputError = 0;
    void Fail(const std::string& text);  // complains and keeps the first failure
    Written written;
    bool standardOutputFailureSaid = false;
};

#endif
