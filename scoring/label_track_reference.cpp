// Audacity's label tracks: "start<TAB>end<TAB>label".
#include "scoring/reference_readers.h"

// Only the first two tabs separate fields; further tabs stay in the label.
bool ReadAudacityLabels(const std::string& text, std::vector<ReferenceSegment>& segments, std::string& error) {
    const std::vector<std::string> lines = TextLines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // A label's frequency range follows it on a line of its own.
        if (line.empty() || line[0] == '\\') continue;
        const size_t first = line.find('\t');
        // Without the test, npos + 1 would wrap to 0 and search the line from its start.
        const size_t second = first == std::string::npos ? std::string::npos : line.find('\t', first + 1);
        if (second == std::string::npos) {
            if (first == std::string::npos && WhiteSpaceFields(line).empty()) continue;
            error = AtLine(i, "a label line is start<TAB>end<TAB>label");
            return false;
        }
        // In "0.5<TAB>1.25<TAB>dog" the tabs are at 3 and 8, so the end time is the 8 - 3 - 1 = 4
        // characters from index 4.
        if (!AddSegment(i, line.substr(0, first), line.substr(first + 1, second - first - 1), line.substr(second + 1),
                        segments, error))
            return false;
    }
    return true;
}
