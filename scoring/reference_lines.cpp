// What the reference readers share.
#include <string>
#include <vector>

#include "scoring/reference_readers.h"
#include "scoring/reference_time.h"

// An empty text gives no lines, and a line end at the very end adds no empty last line: "a\n"
// gives one line, "a\n\n" gives two. Blank lines are kept, so an index into the result is the one
// AtLine turns into a line number.
std::vector<std::string> TextLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t begin = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        // When the last line has no line end, end is text.size(), so begin lands one past it and
        // the loop stops.
        begin = end + 1;
    }
    return lines;
}

std::vector<std::string> WhiteSpaceFields(const std::string& line) {
    std::vector<std::string> fields;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        // Blanks at the end of a line leave start at its size; without this test they would add an
        // empty field.
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

std::string AtLine(size_t index, const std::string& what) { return "line " + std::to_string(index + 1) + ": " + what; }

namespace {

// Reads one time of a line, with what naming it in the error. A negative time fails after ticks
// has been set, so ticks counts only on true.
bool ReadTime(size_t line, const std::string& text, const char* what, int64_t& ticks, std::string& error) {
    if (!ParseSecondsText(text, ticks)) {
        error = AtLine(line, std::string("the ") + what + " \"" + text + "\" is not a number of seconds");
        return false;
    }
    if (ticks < 0) {
        error = AtLine(line, std::string("the ") + what + " is negative");
        return false;
    }
    return true;
}

// Leaving a stretch out is no error: both callers still return true.
void Keep(int64_t start, int64_t end, const std::string& label, std::vector<ReferenceSegment>& segments) {
    if (end > start && !label.empty()) segments.push_back(ReferenceSegment{start, end, label});
}

}  // namespace

bool AddSegment(size_t line, const std::string& start, const std::string& end, const std::string& label,
                std::vector<ReferenceSegment>& segments, std::string& error) {
    int64_t from = 0;
    int64_t to = 0;
    if (!ReadTime(line, start, "start", from, error) || !ReadTime(line, end, "end", to, error)) return false;
    if (to < from) {
        error = AtLine(line, "the end lies before the start");
        return false;
    }
    Keep(from, to, label, segments);
    return true;
}

bool AddTimedSegment(size_t line, const std::string& start, const std::string& duration, const std::string& label,
                     std::vector<ReferenceSegment>& segments, std::string& error) {
    int64_t from = 0;
    int64_t length = 0;
    if (!ReadTime(line, start, "start", from, error) || !ReadTime(line, duration, "duration", length, error))
        return false;
    // from is not negative here, so the subtraction cannot overflow, while from + length could.
    // With from five below INT64_MAX, a length of 5 passes and 6 fails.
    if (length > INT64_MAX - from) {
        error = AtLine(line, "the segment ends too late");
        return false;
    }
    Keep(from, from + length, label, segments);
    return true;
}

bool ChooseFileId(const std::vector<std::string>& ids, const std::string& wanted, bool anyWhenOne,
                  std::string& chosen, std::string& error) {
    // A file that names no ids succeeds with an empty id, so an RTTM text of nothing but comments
    // reads as no segments.
    if (ids.empty() || (ids.size() == 1 && anyWhenOne)) {
        chosen = ids.empty() ? std::string() : ids[0];
        return true;
    }
    for (const std::string& id : ids) {
        if (id == wanted) {
            chosen = id;
            return true;
        }
    }
    std::string list;
    // With seven ids the message lists the first five and then ", ...".
    for (size_t i = 0; i < ids.size() && i < 5; ++i) list += (i ? ", " : "") + ids[i];
    if (ids.size() > 5) list += ", ...";
    error = std::string("has lines for the file") + (ids.size() == 1 ? " " : "s ") + list + " but none for \"" + wanted + "\"";
    return false;
}
