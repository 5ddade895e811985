// The summary for people: per input a line with its format and length, the
// runs of equal class with their time span and confidence (mean, and range
// when it varies), then the time per class.
#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <map>

#include "outputs/clock_time.h"
#include "input/input_description.h"
#include "outputs/form_writers.h"
#include "outputs/report_rows.h"
#include "outputs/terminal_text.h"

namespace {

// Numbers and short words only: a class name can be longer than the buffer.
std::string Printf(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* pattern, ...) {
    char text[512];
    va_list args;
    va_start(args, pattern);
    // Anything past 511 characters is cut off, so text of open length is joined outside this
    // function.
    std::vsnprintf(text, sizeof text, pattern, args);
    va_end(args);
    return text;
}

// Width counts bytes. Text as long as the width or longer comes back uncut, and the test also
// keeps the unsigned subtraction from wrapping.
std::string PaddedLeft(const std::string& text, size_t width) {
    return std::string(text.size() < width ? width - text.size() : 0, ' ') + text;
}

// Add writes a self-contained block for each input; only the class names are carried from one
// input to the next.
class SummaryWriter final : public FormWriter {
public:
    explicit SummaryWriter(const FormOptions& options) : names(options.names) {}

    void Add(const InputResult& input, ChunkedText& out) override {
        const std::vector<ReportRow>& rows = input.report;
        out += TerminalSafe(input.name);  // a name may hold control characters
        if (input.fromAudio) {
            out += Printf(": %" PRId64 " Hz, %s, %.2f s of audio", input.source.sampleRate,
                          ChannelWords(input.source.channels).c_str(), input.audioSeconds);
        }
        out += Printf(", %llu second%s reported%s\n", static_cast<unsigned long long>(rows.size()), rows.size() == 1 ? "" : "s",
                      input.interrupted ? " (interrupted)" : "");
        // Leaves before the table and the shares, which divide by the number of rows.
        if (rows.empty()) {
            out += "  (no complete second to report)\n";
            return;
        }
        const std::vector<ReportRun> runs = ReportRuns(rows);
        // The length of the heading "class", so the column fits it even when the names are
        // shorter.
        size_t width = 5;
        for (const ReportRun& run : runs) width = std::max(width, names.Name(run.classId).size());
        out += Printf("  %9s  %9s  ", "from", "to") + PaddedLeft("class", width) + "  confidence (mean, range)\n";
        // An ordered map, so the totals come out by ascending class id, whatever order the runs
        // had.
        std::map<int32_t, int64_t> totals;
        for (const ReportRun& run : runs) {
            std::string range;
            // Compared as printed, not as numbers: 0.921 and 0.924 both read 0.92 and show no
            // range, while 0.92 and 0.95 show (0.92-0.95).
            if (Printf("%.2f", run.minConfidence) != Printf("%.2f", run.maxConfidence))
                range = Printf(" (%.2f-%.2f)", run.minConfidence, run.maxConfidence);
            out += Printf("  %9s  %9s  ", ClockTime(run.start).c_str(), ClockTime(run.end).c_str()) +
                   PaddedLeft(names.Name(run.classId), width) + Printf("  %.2f", run.meanConfidence) + range + "\n";
            totals[run.classId] += run.seconds;
        }
        out += "  total:";
        const char* separator = " ";
        for (const auto& entry : totals) {
            // Each share is of all reported rows: 30 s out of 120 rows prints 25%. Shares are
            // rounded one by one, so they need not add up to 100.
            out += separator + names.Label(entry.first) +
                   Printf(" %" PRId64 " s (%.0f%%)", entry.second,
                          100.0 * static_cast<double>(entry.second) / static_cast<double>(rows.size()));
            separator = ", ";
        }
        out += "\n";
    }

private:
    ClassNames names;
};

}  // namespace

std::unique_ptr<FormWriter> MakeSummaryWriter(const FormOptions& options) {
    return std::make_unique<SummaryWriter>(options);
}
