/*
 * Builds a self-contained HTML page from one input's results by filling marks in a page template
 * with style, script, escaped text and a JSON object. PageData writes that object column by
 * column, with one array per quantity and the same index for the same report in each, using the
 * Append helpers, which add to a single growing string. Two separate helpers serve the page's
 * audio: one turns a file path into a URL as seen from the page, the other judges by container and
 * codec whether a browser can play the file.
 */
#include "html_report.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "host/host_units.h"
#include "html_report_assets.h"

namespace {

// In the order of the values in a features entry: name f labels element f, so the order here and
// the loop bound of 7 in PageData must match that layout.
const char* const kFeatureNames[] = {"meanZeroCrossings", "meanThresholdCrossings", "meanPeriodicity",
                                     "agreementRatio",    "meanMagnitude",          "quietRatio",
                                     "aperiodicRatio"};

// Length of the UTF-8 sequence starting at text[i], or 0 where it is not one.
size_t Utf8Length(const std::string& text, size_t i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The leading bits give the length: 110 means 2 bytes, 1110 means 3, 11110 means 4. A
    // continuation byte (10) cannot start a sequence and gives 0.
    size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) return 0;
    // The mask keeps the payload bits of the first byte. For C3 A9, 0xC3 & 0x1F is 3, and the loop
    // makes it 3 << 6 | 0x29 = 0xE9.
    uint32_t code = length == 1 ? c : c & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return 0;
        code = code << 6 | (next & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // For example C0 AF decodes to 0x2F, below the 0x80 that two bytes must reach, so it is
    // refused.
    if (code < kSmallest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
    return length;
}

// A JSON string that can stand inside a <script> element: bytes that are not
// UTF-8 become U+FFFD, and '<' is escaped so that no "</script" can close it.
void AppendJsonString(std::string& out, const std::string& text) {
    out += '"';
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t length = Utf8Length(text, i);
        if (length == 0) {
            // Only one byte is skipped, so a valid character right after a bad byte is still
            // found.
            out += "\\ufffd";
            ++i;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == '<' || c == '>' || c == '&' || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out.append(text, i, length);
        }
        i += length;
    }
    out += '"';
}

// The shortest text that reads back as the same double; null for NaN and infinities.
void AppendNumber(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    // to_chars writes no terminator, so the end comes from result.ptr. The longest shortest-form
    // double takes 24 characters.
    out.append(text, result.ptr);
}

void AppendInteger(std::string& out, int64_t value) {
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

// Writes one named array and calls `value` to append each element, which must be exactly one JSON
// value. The name is written unescaped, so it must need no escaping. A count of 0 gives an empty
// array.
template <class Value>
void AppendColumn(std::string& out, const char* name, size_t count, Value value) {
    out += '"';
    out += name;
    out += "\":[";
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) out += ',';
        value(out, i);
    }
    out += ']';
}

std::string PageData(const InputResult& input, const HtmlReportOptions& options) {
    // Calls and reported seconds are paired by index; the shorter list sets the length of all
    // columns.
    const size_t count = std::min(input.calls.size(), input.reportedSeconds.size());
    std::string out;
    out.reserve(256 + count * 200);
    out += "{\"name\":";
    AppendJsonString(out, input.name);
    out += ",\"format\":";
    AppendJsonString(out, options.formatText);
    out += ",\"version\":";
    AppendJsonString(out, options.version);
    out += ",\"duration\":";
    AppendNumber(out, input.audioSeconds);
    out += ",\"interrupted\":";
    out += input.interrupted ? "true" : "false";
    out += ",\"classNames\":[";
    for (size_t i = 0; i < options.classNames.size(); ++i) {
        if (i > 0) out += ',';
        AppendJsonString(out, options.classNames[i]);
    }
    out += "],\"audio\":{";
    // The audio object holds either a source or a note saying why there is none, never both.
    if (!options.audioSource.empty()) {
        out += "\"src\":";
        AppendJsonString(out, options.audioSource);
    } else {
        out += "\"note\":";
        AppendJsonString(out, options.audioNote);
    }
    out += "},\"seconds\":{";
    // A call's time is the start of its second, a whole number of seconds.
    auto second = [&input](size_t i) { return input.calls[i].time / kUnitsPerSecond; };
    AppendColumn(out, "second", count, [&](std::string& o, size_t i) { AppendInteger(o, second(i)); });
    out += ',';
    AppendColumn(out, "classId", count,
                 [&](std::string& o, size_t i) { AppendInteger(o, input.reportedSeconds[i].classId); });
    out += ',';
    AppendColumn(out, "confidence", count,
                 [&](std::string& o, size_t i) { AppendNumber(o, input.reportedSeconds[i].confidence); });
    out += ',';
    AppendColumn(out, "value", count, [&](std::string& o, size_t i) { AppendInteger(o, input.calls[i].value); });
    out += '}';
    // Without features the key is left out altogether, instead of standing there with empty
    // columns.
    if (!input.features.empty()) {
        // The features of the analysed second each report stands for.
        out += ",\"features\":{";
        for (size_t f = 0; f < 7; ++f) {
            if (f > 0) out += ',';
            AppendColumn(out, kFeatureNames[f], count, [&](std::string& o, size_t i) {
                // Features are looked up by the second's number, not by the report's index: if the
                // first report is for second 5, it takes features[5]. A second outside the list
                // gives null, which keeps the columns equally long.
                const int64_t s = second(i);
                if (s < 0 || static_cast<uint64_t>(s) >= input.features.size()) {
                    o += "null";
                } else {
                    AppendNumber(o, input.features[static_cast<size_t>(s)][f]);
                }
            });
        }
        out += '}';
    }
    out += '}';
    return out;
}

// Fits element text and double-quoted attributes. Control characters below 0x20, line breaks and
// tabs included, are dropped; bytes from 0x80 up pass through unchanged.
std::string HtmlText(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default:
                if (static_cast<unsigned char>(c) >= 0x20) out += c;
        }
    }
    return out;
}

// Replaces the first occurrence only, and leaves the page as it is when the mark is absent.
void Replace(std::string& page, const std::string& mark, const std::string& text) {
    const size_t at = page.find(mark);
    if (at != std::string::npos) page.replace(at, mark.size(), text);
}

}  // namespace

// Version and name are escaped as HTML, the data carries its own JSON escapes, and style and
// script go in verbatim.
std::string FormatHtmlReport(const InputResult& input, const HtmlReportOptions& options) {
    std::string page = kHtmlReportPage;
    // The data goes in last, so that nothing it holds is taken for a mark.
    Replace(page, "@VERSION@", HtmlText(options.version));
    Replace(page, "@TITLE@", HtmlText(input.name));
    Replace(page, "@CSS@", kHtmlReportStyle);
    Replace(page, "@JS@", kHtmlReportScript);
    Replace(page, "@DATA@", PageData(input, options));
    return page;
}

std::string RelativeFileUrl(const std::string& pagePath, const std::string& targetPath) {
    namespace fs = std::filesystem;
    std::error_code error;
    // weakly_canonical accepts a path whose last parts do not exist, so the page need not have
    // been written yet.
    const fs::path page = fs::weakly_canonical(fs::absolute(fs::u8path(pagePath), error), error);
    const fs::path target = fs::weakly_canonical(fs::absolute(fs::u8path(targetPath), error), error);
    // Relative to the page's directory: from /out/report.html, /audio/my song.wav becomes
    // ../audio/my%20song.wav. The result is empty when no relative path exists, as between two
    // roots, and then an absolute file URL is built.
    fs::path relative = target.lexically_relative(page.parent_path());
    const bool useAbsolute = relative.empty();
    std::string url;
    if (useAbsolute) url = "file://";
    bool first = true;
    for (const fs::path& part : useAbsolute ? target : relative) {
        std::string segment = part.u8string();
        if (segment == "/" || (!segment.empty() && segment.back() == ':')) {
            // The root (and, on Windows, the drive) start an absolute URL.
            if (segment != "/") url += "/" + segment;
            continue;
        }
        if (!first || useAbsolute) url += '/';
        if (!useAbsolute) first = false;
        // Escapes byte by byte, so a UTF-8 character becomes several escapes, such as %C3%A9, and
        // a literal '%' becomes %25.
        for (unsigned char c : segment) {
            if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
                url += static_cast<char>(c);
            } else {
                char escaped[4];
                std::snprintf(escaped, sizeof escaped, "%%%02X", c);
                url += escaped;
            }
        }
    }
    return url;
}

// The container is matched without regard to case, the codec exactly. The codec counts only for
// wav, where an empty one is accepted: "WAV" with "adpcm_ms" gives false, "MP3" gives true with
// any codec.
bool BrowserPlays(const std::string& container, const std::string& codec) {
    std::string name;
    for (char c : container) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "wav") {
        static const char* const kPcm[] = {"pcm_u8", "pcm_s16le", "pcm_s24le", "pcm_s32le", "pcm_f32le"};
        return codec.empty() || std::any_of(std::begin(kPcm), std::end(kPcm), [&codec](const char* c) { return codec == c; });
    }
    static const char* const kPlayable[] = {"mp3", "ogg", "opus", "flac", "webm", "mp4", "m4a", "aac"};
    return std::any_of(std::begin(kPlayable), std::end(kPlayable), [&name](const char* n) { return name == n; });
}
