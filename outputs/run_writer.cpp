/*
 * Sends results two ways: into the run's report, which one writer object builds up over all
 * inputs, and into separate files, which each get a complete document of their own. Report text
 * passes through a chunk callback to Send, which remembers the first error number and carries on.
 * File output goes through Emit, where tables stream in chunks and other kinds are formatted whole
 * before writing. File failures and names gather in `written` until TakeWritten collects them.
 * Finish belongs last, since it closes the report and gives the verdict on the stream.
 */
#include "outputs/run_writer.h"

#include <cerrno>
#include <utility>

#include "outputs/html_report.h"
#include "input/input_description.h"
#include "outputs/label_track.h"
#include "outputs/svg_timeline.h"
#include "results/result_file_writer.h"
#include "outputs/terminal_text.h"
#include "outputs/output_file.h"

namespace {

void Complain(const std::string& text) { std::fprintf(stderr, "harkwave: %s\n", TerminalSafe(text).c_str()); }

std::string Shown(const std::string& path) { return path == "-" ? "(standard output)" : path; }

bool IsJson(ReportForm form) { return form == ReportForm::kJson; }

// The report form an output kind is written in, or null for a kind of its own.
const ReportForm* TableFormOf(OutputKind kind) {
    // Static, so the pointers returned below stay valid after the call.
    static const ReportForm kCalls = ReportForm::kCsv, kSeconds = ReportForm::kSeconds, kRuns = ReportForm::kRuns,
                            kRttm = ReportForm::kRttm, kTextGrid = ReportForm::kTextGrid, kJson = ReportForm::kJson;
    switch (kind) {
        case OutputKind::kCalls: return &kCalls;
        case OutputKind::kSeconds: return &kSeconds;
        case OutputKind::kRuns: return &kRuns;
        case OutputKind::kRttm: return &kRttm;
        case OutputKind::kTextGrid: return &kTextGrid;
        case OutputKind::kJson: return &kJson;
        default: return nullptr;
    }
}

// The page of one input: its audio carried, linked relative to the page, or
// the reason why it cannot be played from there.
std::string FormatPage(const InputResult& input, const std::string& pagePath, const ClassNames& names,
                       const std::string& version) {
    HtmlReportOptions page;
    page.version = version;
    page.classNames = {names.Name(1), names.Name(2), names.Name(3)};
    page.formatText = input.fromAudio ? ConversionWords(input.source) : "a result file";
    // A carried copy wins over a link, so the checks below matter only without one.
    if (!input.embeddedAudio.empty()) {
        page.audioSource = input.embeddedAudio;
        return FormatHtmlReport(input, page);
    }
    // Why the page cannot link the audio, if it cannot.
    std::string cannotLink;
    // The order decides which reason is shown: a result file read from standard input is said to
    // hold no audio, not to have come from there.
    if (!input.fromAudio) {
        cannotLink = "A result file holds no audio to play";
    } else if (input.path == "-") {
        cannotLink = "The audio came from standard input, so the page cannot play it";
    } else if (!BrowserPlays(input.source.container, input.source.codec)) {
        cannotLink = "Browsers cannot play " + KindWords(input.source) + "s";
    } else if (pagePath.empty() || pagePath == "-") {
        cannotLink = "The page was written to standard output, so it cannot link the audio";
    } else {
        page.audioSource = RelativeFileUrl(pagePath, input.path);
    }
    if (!cannotLink.empty() && input.fromAudio) {
        // An empty embedNote means no reason against a copy was recorded, so the reader is pointed
        // to the option; otherwise that reason is given.
        page.audioNote = cannotLink + (input.embedNote.empty() ? "; --html-embed-audio carries a copy." : "; no copy was carried: " + input.embedNote + ".");
    } else if (!cannotLink.empty()) {
        page.audioNote = cannotLink + ".";
    } else if (!input.embedNote.empty()) {
        page.audioNote = "No copy was carried (" + input.embedNote + "); the page plays the file from where it lies.";
    }
    return FormatHtmlReport(input, page);
}

}  // namespace

RunWriter::RunWriter(const RunOutputOptions& chosen, std::FILE* stream)
    : options(chosen), out(stream), form(MakeFormWriter(chosen.form, chosen.formOptions)) {}

void RunWriter::Send(const std::string& text) {
    // Cleared so that a stale value is not taken for this failure's cause; a failure that sets no
    // errno is recorded as EIO.
    errno = 0;
    // Flushing each chunk brings a write failure to light here, while errno still belongs to it.
    const bool sent = std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
    if (!sent && outputError == 0) outputError = errno ? errno : EIO;
}

bool RunWriter::WriteFile(const std::string& path, const std::string& text) {
    // Pushes out what the stream still buffers before this text is written, so the two keep their
    // order.
    if (path == "-") std::fflush(out);
    std::string error;
    if (WriteOutputFile(path, text, error)) {
        if (path != "-") written.files.push_back(path);
        return true;
    }
    if (path == "-") standardOutputFailureSaid = true;
    Fail("cannot write " + Shown(path) + ": " + error);
    return false;
}

// Builds the whole text in memory. Kinds with a formatter of their own return inside the switch;
// tables get a throwaway writer, so the run's `form` and its header stay untouched.
bool RunWriter::FormatKind(OutputKind kind, const InputResult& input, std::string& text, std::string& error,
                           const std::string& path) const {
    text.clear();
    FormOptions single = options.formOptions;
    // The text holds one input however many the run has, so the calls table, for one, starts with
    // "time,value" and not "file,time,value".
    single.severalInputs = false;
    switch (kind) {
        case OutputKind::kResult:
            if (!ResultFileCanHold(input.store)) {
                error = "the result file format cannot hold these results";
                return false;
            }
            text = FormatResultFile(input.store);
            return true;
        case OutputKind::kLabels: text = FormatLabelTrack(input, single.names); return true;
        case OutputKind::kPlot: text = FormatSvgTimeline(input, single.names); return true;
        case OutputKind::kHtml: text = FormatPage(input, path, single.names, options.version); return true;
        default: break;  // a table
    }
    ChunkedText held;
    // TableFormOf gives null for the kinds handled above, so a new kind needs a case there or in
    // this switch before it may reach the dereference.
    std::unique_ptr<FormWriter> writer = MakeFormWriter(*TableFormOf(kind), single);
    writer->Begin(held);
    writer->Add(input, held);
    writer->End(held);
    text = held.Text();
    return true;
}

bool RunWriter::Emit(OutputKind kind, const std::string& path, const InputResult& input) {
    const ReportForm* table = TableFormOf(kind);
    std::string error;
    if (!table) {
        std::string text;
        if (!FormatKind(kind, input, text, error, path)) {
            Fail("cannot write " + Shown(path) + ": " + error);
            return false;
        }
        return WriteFile(path, text);
    }
    // A table goes to its file in chunks as it is written.
    if (path == "-") std::fflush(out);
    OutputFile file;
    bool ok = file.Open(path);
    if (ok) {
        FormOptions single = options.formOptions;
        single.severalInputs = false;
        // The write stands before `&& ok`, so later chunks are still attempted after a failure,
        // but ok never turns true again.
        ChunkedText text([&file, &ok](const std::string& chunk) { ok = file.Write(chunk) && ok; });
        std::unique_ptr<FormWriter> writer = MakeFormWriter(*table, single);
        writer->Begin(text);
        writer->Add(input, text);
        writer->End(text);
        // The last partial chunk has to reach the file before Commit, which is skipped if any
        // chunk failed.
        text.Flush();
        ok = ok && file.Commit();
    }
    if (!ok && path == "-") standardOutputFailureSaid = true;
    if (!ok) Fail("cannot write " + Shown(path) + ": " + file.Error());
    if (ok && path != "-") written.files.push_back(path);
    return ok;
}

// The result covers the files only; a failure of the report shows in Finish and OutputError.
bool RunWriter::Write(const InputResult& input) {
    Report(input);
    return WriteFiles(input);
}

void RunWriter::Report(const InputResult& input) {
    if (!options.formOnStandardOutput) return;
    ChunkedText text([this](const std::string& chunk) { Send(chunk); });
    // Whichever of Report and ReportUnreported comes first opens the report; `begun` keeps it to
    // one opening per run.
    if (!begun) form->Begin(text);
    begun = true;
    form->Add(input, text);
    text.Flush();
}

void RunWriter::ReportUnreported(const InputStatusRecord& record) {
    if (!options.formOnStandardOutput || !form->ListsEveryInput()) return;
    ChunkedText text([this](const std::string& chunk) { Send(chunk); });
    if (!begun) form->Begin(text);
    begun = true;
    form->AddUnreported(record, text);
    text.Flush();
}

RunWriter::Written RunWriter::TakeWritten() {
    // The swap leaves an empty record, so the next call returns only later files, and a later
    // failure can again become the first.
    Written taken;
    std::swap(taken, written);
    return taken;
}

void RunWriter::Fail(const std::string& text) {
    Complain(text);
    if (written.error.empty()) written.error = text;
}

bool RunWriter::WriteFiles(const InputResult& input) {
    bool ok = true;
    const struct {
        const std::string& path;
        OutputKind kind;
    } files[] = {{options.savePath, OutputKind::kResult},
                 {options.labelsPath, OutputKind::kLabels},
                 {options.plotPath, OutputKind::kPlot},
                 {options.htmlPath, OutputKind::kHtml}};
    for (const auto& file : files) {
        // A failed file does not stop the ones after it; it only makes the result false.
        if (!file.path.empty() && !Emit(file.kind, file.path, input)) ok = false;
    }
    return ok;
}

bool RunWriter::WriteKind(OutputKind kind, const std::string& path, const InputResult& input) {
    return Emit(kind, path, input);
}

bool RunWriter::Finish() {
    if (options.formOnStandardOutput) {
        ChunkedText text([this](const std::string& chunk) { Send(chunk); });
        // A JSON document stays valid when no input could be reported.
        if (!begun && IsJson(options.form)) {
            form->Begin(text);
            begun = true;
        }
        // In the other forms, a run that reported nothing gets neither Begin nor End.
        if (begun) form->End(text);
        text.Flush();
    }
    // An error kept by Send makes this false even if the stream accepts the final flush.
    return outputError == 0 && std::fflush(out) == 0 && !std::ferror(out);
}
