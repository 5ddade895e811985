/*
 * Fills the marks of a page by copying the template piece by piece into a new string, and escapes
 * JSON for use in a script element. Inserted text goes straight to the output and is not searched
 * again.
 */
#include "outputs/page_template.h"

#include <algorithm>

std::string FillTemplate(const std::string& page, const PageMarks& marks) {
    std::string out;
    size_t at = 0;
    while (at < page.size()) {
        const size_t open = page.find('@', at);
        if (open == std::string::npos) break;
        const size_t close = page.find('@', open + 1);
        if (close == std::string::npos) break;
        const std::string mark = page.substr(open, close + 1 - open);
        const auto filled = std::find_if(marks.begin(), marks.end(), [&mark](const auto& m) { return m.first == mark; });
        if (filled == marks.end()) {
            // A lone '@' (not a mark): keep it and look for a mark from the next one.
            out.append(page, at, close - at);
            // The closing '@' may open the next mark. In "a@b@DATA@" the unknown "@b@" yields
            // "a@b", and the search resumes at the second '@', where "@DATA@" is found.
            at = close;
            continue;
        }
        out.append(page, at, open - at);
        out += filled->second;
        at = close + 1;
    }
    out.append(page, at, std::string::npos);
    return out;
}

std::string ScriptSafe(const std::string& json) {
    std::string out;
    out.reserve(json.size());
    for (char c : json) {
        switch (c) {
            case '<': out += "\\u003c"; break;
            case '>': out += "\\u003e"; break;
            case '&': out += "\\u0026"; break;
            default: out += c;
        }
    }
    return out;
}
