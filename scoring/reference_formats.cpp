/*
 * Finds a reference's format from a name or a file extension, hands the text to that format's
 * reader, and reads UEM files itself. ReadReference and ReadUem both empty their output at the
 * start and again on failure, so a caller never sees the part read before an error. Both depend on
 * a file id to pick lines from files that cover several inputs.
 */
#include "scoring/reference_formats.h"

#include <algorithm>
#include <cctype>

#include "scoring/reference_readers.h"
#include "scoring/reference_time.h"

const char kOtherLabel[] = "other";

namespace {

std::string Lower(std::string text) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF, which bytes above 127 become where char is signed.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool EndsWith(const std::string& text, const std::string& end) {
    // The size test comes first, as the subtraction would wrap for a text shorter than the ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

bool ParseReferenceFormat(const std::string& name, ReferenceFormat& format) {
    static const struct {
        const char* name;
        ReferenceFormat format;
    } kNames[] = {{"rttm", ReferenceFormat::kRttm},
                  {"textgrid", ReferenceFormat::kTextGrid},
                  {"audacity", ReferenceFormat::kAudacity},
                  {"csv", ReferenceFormat::kCsv}};
    // The comparison is exact, so "RTTM" is refused; `format` is then left as it was.
    for (const auto& entry : kNames) {
        if (name == entry.name) {
            format = entry.format;
            return true;
        }
    }
    return false;
}

const std::vector<ReferenceExtension>& ReferenceExtensions() {
    static const std::vector<ReferenceExtension> kExtensions = {{".rttm", ReferenceFormat::kRttm},
                                                                {".TextGrid", ReferenceFormat::kTextGrid},
                                                                {".txt", ReferenceFormat::kAudacity},
                                                                {".labels", ReferenceFormat::kAudacity},
                                                                {".csv", ReferenceFormat::kCsv}};
    return kExtensions;
}

bool ReferenceFormatOfPath(const std::string& path, ReferenceFormat& format) {
    const std::string lower = Lower(path);
    for (const ReferenceExtension& entry : ReferenceExtensions()) {
        // Both sides are lowered because the table itself holds the mixed-case ".TextGrid".
        if (EndsWith(lower, Lower(entry.extension))) {
            format = entry.format;
            return true;
        }
    }
    return false;
}

std::string FileIdOfPath(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    // Only the last extension goes, so "a/rec.1.wav" gives "rec.1". A dot at index 0 is kept,
    // since cutting there would leave an empty id.
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

bool ReadReference(const std::string& text, ReferenceFormat format, const ReferenceChoice& choice,
                   std::vector<ReferenceSegment>& segments, std::string& error) {
    segments.clear();
    bool ok = false;
    switch (format) {
        case ReferenceFormat::kRttm: ok = ReadRttm(text, choice, segments, error); break;
        case ReferenceFormat::kTextGrid: ok = ReadTextGrid(text, choice.tier, segments, error); break;
        case ReferenceFormat::kAudacity: ok = ReadAudacityLabels(text, segments, error); break;
        case ReferenceFormat::kCsv: ok = ReadCsvLabels(text, segments, error); break;
    }
    // Readers append as they go, so segments from before the failing line have to be dropped.
    if (!ok) segments.clear();
    return ok;
}

bool ReadUem(const std::string& text, const std::string& fileId, bool anyFileWhenOne, std::vector<TimeSpan>& spans,
             std::string& error) {
    spans.clear();
    const std::vector<std::string> lines = TextLines(text);
    // The first pass gathers the distinct file ids, because the choice depends on how many the
    // file names; the second reads the lines of the chosen one.
    std::vector<std::string> ids;
    for (const std::string& line : lines) {
        const std::vector<std::string> fields = WhiteSpaceFields(line);
        if (fields.empty() || fields[0][0] == ';' || fields[0][0] == '#') continue;
        if (std::find(ids.begin(), ids.end(), fields[0]) == ids.end()) ids.push_back(fields[0]);
    }
    std::string chosen;
    if (!ChooseFileId(ids, fileId, anyFileWhenOne, chosen, error)) return false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string> fields = WhiteSpaceFields(lines[i]);
        // Lines of other ids are passed over before their fields are checked, so a malformed one
        // among them does not fail the read.
        if (fields.empty() || fields[0][0] == ';' || fields[0][0] == '#' || fields[0] != chosen) continue;
        // AddSegment does the time parsing for a UEM line too; it wants a label, so a fixed one is
        // given and only the times are kept.
        std::vector<ReferenceSegment> one;
        if (fields.size() < 4) {
            error = AtLine(i, "a UEM line has four fields: file, channel, start, end");
        } else if (AddSegment(i, fields[2], fields[3], "scored", one, error)) {
            // A line can be accepted without yielding a segment, hence the test before one[0].
            if (!one.empty()) spans.push_back(TimeSpan{one[0].start, one[0].end});
            continue;
        }
        // Reached both for too few fields and for a failed AddSegment; a good line has already
        // continued above.
        spans.clear();
        return false;
    }
    return true;
}
