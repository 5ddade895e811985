// RTTM: "TYPE FILE CHANNEL START DURATION ORTHOGRAPHY SUBTYPE NAME CONFIDENCE [LOOKAHEAD]".
#include <algorithm>

#include "scoring/reference_readers.h"

namespace {

bool IsComment(const std::vector<std::string>& fields) {
    // A blank line has no fields, so empty() must be tested before fields[0] is read.
    return fields.empty() || fields[0][0] == ';' || fields[0][0] == '#';
}

// The label a line stands for; empty for line types that are not labels.
bool LabelOf(size_t line, const std::vector<std::string>& fields, std::string& label, std::string& error) {
    label.clear();
    const std::string& type = fields[0];
    // 0 marks a type without a label; it cannot be a label's place, since field 0 is the type.
    size_t field = 0;
    if (type == "SPEAKER") {
        label = "speech";
        return true;
    }
    if (type == "NON-SPEECH") field = 6;
    if (type == "SEGMENT") field = 7;
    if (field == 0) return true;
    if (fields.size() <= field || fields[field] == "<NA>") {
        error = AtLine(line, "a " + type + " line needs its " + (field == 6 ? "subtype (field 7)" : "name (field 8)"));
        return false;
    }
    label = fields[field];
    return true;
}

}  // namespace

// Goes through the lines twice: first to gather the file ids for ChooseFileId, then to add the
// segments of the chosen id. On false, segments may already hold those of earlier lines.
bool ReadRttm(const std::string& text, const ReferenceChoice& choice, std::vector<ReferenceSegment>& segments,
              std::string& error) {
    const std::vector<std::string> lines = TextLines(text);
    std::vector<std::string> ids;
    for (const std::string& line : lines) {
        const std::vector<std::string> fields = WhiteSpaceFields(line);
        // A line of one field has no id to gather; the second pass, if reached, reports it with
        // its line number.
        if (IsComment(fields) || fields.size() < 2) continue;
        if (std::find(ids.begin(), ids.end(), fields[1]) == ids.end()) ids.push_back(fields[1]);
    }
    std::string chosen;
    if (!ChooseFileId(ids, choice.fileId, choice.anyFileWhenOne, chosen, error)) return false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string> fields = WhiteSpaceFields(lines[i]);
        if (IsComment(fields)) continue;
        // Tested before the id, so a short line fails the read even when it belongs to another
        // file.
        if (fields.size() < 5) {
            error = AtLine(i, "an RTTM line has at least five fields: type, file, channel, start, duration");
            return false;
        }
        if (fields[1] != chosen) continue;
        std::string label;
        if (!LabelOf(i, fields, label, error)) return false;
        // Lines of other types are passed over without a look at their times.
        if (label.empty()) continue;
        if (!AddTimedSegment(i, fields[3], fields[4], label, segments, error)) return false;
    }
    return true;
}
