// CSV labels: "start,end,label", fields quoted as RFC 4180 allows.
#include "scoring/reference_readers.h"
#include "scoring/reference_time.h"

namespace {

// The fields of one line; false when a quoted field is not closed.
bool CsvFields(const std::string& line, std::vector<std::string>& fields) {
    // Starting with one empty field means that fields[0] exists for the caller whatever the line
    // holds.
    fields.assign(1, std::string());
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c != '"') {
                fields.back() += c;
            } else if (i + 1 < line.size() && line[i + 1] == '"') {
                // A doubled quote inside quotes stands for one quote character; the extra step
                // keeps its second half from closing the field.
                fields.back() += '"';
                ++i;
            } else {
                // This ends the quoting, not the field: "a"b reads as ab, and only a comma outside
                // quotes starts the next field.
                quoted = false;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return !quoted;
}

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

// The text is cut into lines before quotes are looked at, so a quoted field has to close on its
// own line.
bool ReadCsvLabels(const std::string& text, std::vector<ReferenceSegment>& segments, std::string& error) {
    const std::vector<std::string> lines = TextLines(text);
    bool first = true;
    std::vector<std::string> fields;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Blank lines leave `first` set, so a header may also come after them.
        if (Trimmed(lines[i]).empty()) continue;
        if (!CsvFields(lines[i], fields)) {
            error = AtLine(i, "a quoted field is not closed");
            return false;
        }
        // Trimming follows unquoting, so blanks at the edges inside quotes go too.
        for (std::string& field : fields) field = Trimmed(field);
        // Only whether the parse succeeds matters here; AddSegment is given the text of the times
        // again.
        int64_t ticks = 0;
        // A first line whose first field is not a time is the header.
        const bool header = first && !ParseSecondsText(fields[0], ticks);
        first = false;
        if (header) continue;
        if (fields.size() < 3) {
            error = AtLine(i, "a label line is start,end,label");
            return false;
        }
        if (!AddSegment(i, fields[0], fields[1], fields[2], segments, error)) return false;
    }
    return true;
}
