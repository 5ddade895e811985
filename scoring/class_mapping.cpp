/*
 * Reads a mapping of classes to reference labels from text, writes one back as text, and derives
 * the best one from a contingency table. Class n sits at index n - 1 throughout. Parsing fills a
 * local copy that reaches the caller only once every item has passed.
 */
#include "scoring/class_mapping.h"

#include "scoring/reference.h"

bool ParseClassMapping(const std::string& text, ClassMapping& mapping, std::string& error) {
    ClassMapping parsed;
    std::array<bool, kClassCount> named{};
    size_t begin = 0;
    // With <= an empty text or a trailing comma still yields one last empty item, which the check
    // below refuses.
    while (begin <= text.size()) {
        size_t end = text.find(',', begin);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(begin, end - begin);
        const size_t equals = item.find('=');
        // Requiring '=' at index 1 also proves that item[0] exists.
        if (equals != 1 || item[0] < '1' || item[0] > '0' + kClassCount) {
            error = "\"" + item + "\" is not CLASS=LABEL with a class 1, 2 or 3";
            return false;
        }
        const size_t index = static_cast<size_t>(item[0] - '1');
        if (named[index]) {
            error = std::string("class ") + item[0] + " is named twice";
            return false;
        }
        if (item.size() == 2) {
            error = std::string("class ") + item[0] + " is given no label";
            return false;
        }
        named[index] = true;
        // Only the first '=' separates, so "1=a=b" gives class 1 the label "a=b".
        parsed.labels[index] = item.substr(2);
        begin = end + 1;
    }
    for (size_t c = 0; c < kClassCount; ++c)
        if (!named[c]) parsed.labels[c] = kOtherLabel;
    mapping = parsed;
    return true;
}

ClassMapping BestMapping(const Contingency& table) {
    ClassMapping mapping;
    for (size_t c = 0; c < kClassCount; ++c) {
        mapping.labels[c] = kOtherLabel;
        int64_t best = 0;
        for (const auto& entry : table.counts) {
            // Strictly greater: counts 5, 5 keep the earlier label.
            if (entry.second[c] > best) {
                best = entry.second[c];
                mapping.labels[c] = entry.first;
            }
        }
    }
    return mapping;
}

std::string MappingText(const ClassMapping& mapping) {
    std::string text;
    for (size_t c = 0; c < kClassCount; ++c) text += (c ? "," : "") + std::to_string(c + 1) + "=" + mapping.labels[c];
    return text;
}
