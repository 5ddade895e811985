/*
 * Condenses each input's report into one index entry and writes all entries into the index page.
 * IndexEntryOf counts the seconds per class and settles the duration, which ClassStrip then uses
 * as the scale of the strip. FormatFolderIndex joins the entries, class names and part names into
 * one JSON text and puts it into the page template with the styles and scripts.
 */
#include "outputs/folder_index.h"

#include <algorithm>
#include <cmath>

#include "host/host_units.h"
#include "outputs/class_colours.h"
#include "outputs/html_report_assets.h"
#include "outputs/page_template.h"
#include "outputs/text_forms.h"

namespace {

// Slot 0 takes every class id outside 1 to 3, so the result can index an array of four.
size_t SlotOf(int32_t classId) { return classId >= 1 && classId <= 3 ? static_cast<size_t>(classId) : 0; }

// Each cell shows the class most of its reported seconds have.
std::string ClassStrip(const InputResult& input, double duration) {
    std::vector<std::array<int64_t, 4>> votes(kIndexStripCells);
    for (const ReportRow& row : input.report) {
        // The cells the second overlaps (one, or several when cells are shorter than a second).
        const double second = static_cast<double>(row.time / kUnitsPerSecond);
        const double cells = static_cast<double>(kIndexStripCells);
        // With a duration of 60 and 120 cells, second 10 runs from 20 to 22 and votes in cells 20
        // and 21.
        const double from = second / duration * cells, to = (second + 1.0) / duration * cells;
        // Written as a negation so that NaN is skipped too; only values within the strip reach the
        // cast to size_t below.
        if (!(from >= 0.0) || from >= cells) continue;
        // The end is exclusive, hence the minus one. The maximum keeps a second shorter than a
        // cell in the cell where it starts, and the minimum stops one that runs past the duration
        // at the last cell.
        const size_t last = std::min(static_cast<size_t>(std::max(std::ceil(to) - 1.0, from)), kIndexStripCells - 1);
        for (size_t cell = static_cast<size_t>(from); cell <= last; ++cell)
            ++votes[cell][SlotOf(row.record.classId)];
    }
    std::string strip;
    for (const auto& cell : votes) {
        const auto most = std::max_element(cell.begin(), cell.end());
        // On a tie max_element returns the first, so the lower slot wins, and 'x' wins over the
        // classes.
        strip += *most == 0 ? '-' : "x123"[most - cell.begin()];
    }
    return strip;
}

std::string EntryJson(const IndexEntry& entry) {
    std::string out = "{\"name\":" + JsonString(entry.name) + ",\"status\":" + JsonString(entry.status) +
                      ",\"reason\":" + JsonString(entry.reason) + ",\"page\":" + JsonString(entry.pageUrl) +
                      ",\"duration\":" + JsonNumber(entry.duration) + ",\"strip\":" + JsonString(entry.strip) +
                      ",\"totals\":[";
    for (size_t c = 0; c < entry.totals.size(); ++c) out += (c ? "," : "") + std::to_string(entry.totals[c]);
    return out + "]}";
}


}  // namespace

IndexEntry IndexEntryOf(const InputResult& input, const std::string& status, const std::string& reason,
                        const std::string& pageUrl) {
    IndexEntry entry;
    entry.name = input.name;
    entry.status = status;
    entry.reason = reason;
    entry.pageUrl = pageUrl;
    int64_t end = 0;
    for (const ReportRow& row : input.report) {
        ++entry.totals[SlotOf(row.record.classId)];
        // One past the latest reported second, whatever the order of the rows.
        end = std::max(end, row.time / kUnitsPerSecond + 1);
    }
    entry.duration = input.fromAudio ? input.audioSeconds : static_cast<double>(end);
    // The longer of the two lengths keeps rows beyond the audio's duration on the strip; 1.0
    // avoids dividing by zero when both are zero.
    entry.strip = ClassStrip(input, std::max(entry.duration, static_cast<double>(end)) > 0
                                        ? std::max(entry.duration, static_cast<double>(end)) : 1.0);
    return entry;
}

std::string FormatFolderIndex(const std::vector<IndexEntry>& entries, const ClassNames& names,
                              const std::string& version, const IndexParts& parts) {
    std::string data = "{\"version\":" + JsonString(version) + ",\"classNames\":[";
    for (int32_t c = 1; c <= 3; ++c) data += (c > 1 ? "," : "") + JsonString(names.Label(c));
    data += "],\"inputs\":[";
    for (size_t i = 0; i < entries.size(); ++i) data += (i ? "," : "") + EntryJson(entries[i]);
    data += "],\"parts\":[";
    for (size_t i = 0; i < parts.names.size(); ++i)
        data += (i ? "," : "") + JsonString(parts.names[i]);
    data += "],\"part\":" + std::to_string(parts.self) + "}";
    return FillTemplate(kFolderIndexPage, {{"@VERSION@", XmlText(version)},
                                           {"@COLOURS@", ClassColourStyle()},
                                           {"@CSS@", kHtmlReportStyle},
                                           {"@COMMON_JS@", kPageCommonScript},
                                          {"@JS@", kFolderIndexScript},
                                           {"@DATA@", ScriptSafe(data)}});
}
