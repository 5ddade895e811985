/*
 * Keeps the output kinds in one table that ties each enum value to its name on the command line
 * and its extension. The lookups, the parser and the list of kinds in error messages all read that
 * table, so a new kind needs an entry there besides its enum value. Parsing stops at the first bad
 * name, and the kinds accepted before it stay in the caller's vector.
 */
#include "outputs/output_kind.h"

#include <algorithm>

namespace {

struct KindEntry {
    OutputKind kind;
    const char* name;
    const char* extension;
};

// Every table is named apart, so that one input's tables never share a file.
const KindEntry kKinds[] = {
    {OutputKind::kResult, "result", ".result"},   {OutputKind::kLabels, "labels", ".labels.txt"},
    {OutputKind::kPlot, "plot", ".svg"},          {OutputKind::kHtml, "html", ".html"},
    {OutputKind::kCalls, "calls", ".csv"},        {OutputKind::kSeconds, "seconds", ".seconds.csv"},
    {OutputKind::kRuns, "runs", ".runs.csv"},     {OutputKind::kRttm, "rttm", ".rttm"},
    {OutputKind::kTextGrid, "textgrid", ".TextGrid"}, {OutputKind::kJson, "json", ".json"},
};

const KindEntry& EntryOf(OutputKind kind) {
    for (const KindEntry& entry : kKinds)
        if (entry.kind == kind) return entry;
    // Reached only by a value without a table entry; the reference returned must still refer to
    // something.
    return kKinds[0];
}

std::string KindList() {
    std::string list;
    for (const KindEntry& entry : kKinds) list += (list.empty() ? "" : ", ") + std::string(entry.name);
    return list;
}

}  // namespace

const char* OutputKindName(OutputKind kind) { return EntryOf(kind).name; }
const char* OutputKindExtension(OutputKind kind) { return EntryOf(kind).extension; }

bool ParseOutputKinds(const std::string& list, std::vector<OutputKind>& kinds, std::string& error) {
    kinds.clear();
    std::string::size_type begin = 0;
    while (true) {
        std::string::size_type comma = list.find(',', begin);
        // For "result,labels" the first comma is at 6, which gives "result"; the next name begins
        // at 7 and runs to the end.
        std::string name = list.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin);
        const KindEntry* found = nullptr;
        // "csv" is accepted as a second name for "calls".
        for (const KindEntry& entry : kKinds)
            if (name == entry.name || (name == "csv" && entry.kind == OutputKind::kCalls)) found = &entry;
        // An empty list, a doubled comma and a trailing comma each yield an empty name and end
        // here.
        if (!found) {
            error = name.empty() ? "--outputs needs a list of kinds (" + KindList() + ")"
                                 : "unknown output kind '" + name + "' (kinds: " + KindList() + ")";
            return false;
        }
        // Kinds are compared rather than names, so "calls,csv" counts as a repeat.
        if (std::find(kinds.begin(), kinds.end(), found->kind) != kinds.end()) {
            error = "output kind '" + name + "' is given twice";
            return false;
        }
        kinds.push_back(found->kind);
        if (comma == std::string::npos) return true;
        begin = comma + 1;
    }
}
