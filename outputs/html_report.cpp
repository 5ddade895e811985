/*
 * Builds an input's page by writing its results as JSON and filling them into the page template.
 * PageData does most of the work: it lays the report out as parallel columns, one array per value,
 * through AppendColumn. The other functions help decide how a page refers to its audio:
 * RelativeFileUrl makes the link and BrowserPlays tells whether the file can be played as it is.
 * No state is kept between calls.
 */
#include "outputs/html_report.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "host/host_units.h"
#include "outputs/class_colours.h"
#include "outputs/class_names.h"
#include "outputs/embedded_audio.h"
#include "outputs/feature_descriptions.h"
#include "outputs/html_report_assets.h"
#include "outputs/level_envelope.h"
#include "outputs/page_template.h"
#include "outputs/text_forms.h"

namespace {

void AppendJsonString(std::string& out, const std::string& text) { out += JsonString(text); }

void AppendNumber(std::string& out, double value) { out += JsonNumber(value); }

void AppendInteger(std::string& out, int64_t value) {
    // The longest int64_t takes 20 characters with its sign, so the conversion always fits.
    // to_chars writes no terminator, which is why the length comes from result.ptr.
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

// Writes one member such as "value":[3,5], where `value` appends the element for index i itself.
// The name is not escaped, so it must need no escaping. A count of zero gives an empty array.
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

// The waveform's levels as base64, or why the page has none.
void AppendLevels(std::string& out, const InputResult& input) {
    if (input.levels.empty()) {
        out += ",\"levelsNote\":";
        AppendJsonString(out, input.fromAudio ? "No waveform: no audio was read."
                                              : "No waveform: a result file holds no audio.");
        return;
    }
    out += ",\"levels\":{\"step\":";
    AppendNumber(out, kLevelStepSeconds);
    out += ",\"floorDb\":";
    AppendNumber(out, kLevelFloorDb);
    out += ",\"data\":\"";
    out += Base64(std::string(input.levels.begin(), input.levels.end()));
    out += "\"}";
}

// Index i means the same report row in each column under "seconds" and "features", so all of them
// must be written with the same count.
std::string PageData(const InputResult& input, const HtmlReportOptions& options) {
    const size_t count = input.report.size();
    std::string out;
    // A rough size per row, to save reallocations; a longer text still grows as needed.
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
    // Both when the page links its audio but says why it carries no copy.
    if (!options.audioSource.empty()) {
        out += "\"src\":";
        AppendJsonString(out, options.audioSource);
    }
    if (!options.audioNote.empty()) {
        // The comma belongs only between the two members; a note without a source must not start
        // with one.
        if (!options.audioSource.empty()) out += ',';
        out += "\"note\":";
        AppendJsonString(out, options.audioNote);
    }
    out += '}';
    AppendLevels(out, input);
    out += ",\"classNotes\":[";
    for (int32_t c = 1; c <= 3; ++c) {
        if (c > 1) out += ',';
        AppendJsonString(out, ClassTendency(c));
    }
    out += "],\"seconds\":{";
    // A call's time is the start of its second, a whole number of seconds.
    auto second = [&input](size_t i) { return input.report[i].time / kUnitsPerSecond; };
    AppendColumn(out, "second", count, [&](std::string& o, size_t i) { AppendInteger(o, second(i)); });
    out += ',';
    AppendColumn(out, "classId", count,
                 [&](std::string& o, size_t i) { AppendInteger(o, input.report[i].record.classId); });
    out += ',';
    AppendColumn(out, "confidence", count,
                 [&](std::string& o, size_t i) { AppendNumber(o, input.report[i].record.confidence); });
    out += ',';
    AppendColumn(out, "value", count, [&](std::string& o, size_t i) { AppendInteger(o, input.report[i].value); });
    out += '}';
    // Without kept features both members are left out altogether, not written empty.
    if (!input.features.empty()) {
        // The features of the analysed second each report stands for.
        out += ",\"features\":{";
        for (size_t f = 0; f < kSecondFeatureCount; ++f) {
            if (f > 0) out += ',';
            AppendColumn(out, kSecondFeatureNames[f], count, [&](std::string& o, size_t i) {
                const int64_t s = second(i);
                // A reported second may have no analysed features. Writing null keeps the column
                // as long as the others, so later rows do not shift.
                if (s < 0 || static_cast<uint64_t>(s) >= input.features.size()) {
                    o += "null";
                } else {
                    AppendNumber(o, input.features[static_cast<size_t>(s)][f]);
                }
            });
        }
        out += "},\"featureDescriptions\":[";
        for (int f = 0; f < kSecondFeatureCount; ++f) {
            if (f > 0) out += ',';
            AppendJsonString(out, FeatureDescription(f));
        }
        out += ']';
    }
    out += '}';
    return out;
}


}  // namespace

// The version and the title are escaped as markup text, while the JSON goes through ScriptSafe
// instead.
std::string FormatHtmlReport(const InputResult& input, const HtmlReportOptions& options) {
    return FillTemplate(kHtmlReportPage, {{"@VERSION@", XmlText(options.version)},
                                          {"@TITLE@", XmlText(input.name)},
                                          {"@COLOURS@", ClassColourStyle()},
                                          {"@CSS@", kHtmlReportStyle},
                                          {"@COMMON_JS@", kPageCommonScript},
                                          {"@JS@", kHtmlReportScript},
                                          {"@DATA@", ScriptSafe(PageData(input, options))}});
}

// For a page /out/a/talk.html and a target /in/talk 1.wav, with no symbolic links, the result is
// ../../in/talk%201.wav.
std::string RelativeFileUrl(const std::string& pagePath, const std::string& targetPath) {
    namespace fs = std::filesystem;
    std::error_code error;
    // Both paths are made absolute and canonical first, because lexically_relative compares only
    // their text. weakly_canonical accepts a path whose last parts do not exist, so the page need
    // not have been written yet.
    const fs::path page = fs::weakly_canonical(fs::absolute(fs::u8path(pagePath), error), error);
    const fs::path target = fs::weakly_canonical(fs::absolute(fs::u8path(targetPath), error), error);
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
        // A relative URL must not begin with a slash, or it would be resolved from the root; an
        // absolute one needs a slash before each segment.
        if (!first || useAbsolute) url += '/';
        if (!useAbsolute) first = false;
        // Bytes are taken as unsigned, since isalnum is undefined for negative values and %02X
        // must give two digits. A two-byte UTF-8 letter such as é becomes %C3%A9.
        for (unsigned char c : segment) {
            if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
                url += static_cast<char>(c);
            } else {
                // Room for the percent sign, two hex digits and the terminator.
                char escaped[4];
                std::snprintf(escaped, sizeof escaped, "%%%02X", c);
                url += escaped;
            }
        }
    }
    return url;
}

// The container is compared without regard to case, the codec exactly as given.
bool BrowserPlays(const std::string& container, const std::string& codec) {
    std::string name;
    for (char c : container) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "wav") {
        static const char* const kPcm[] = {"pcm_u8", "pcm_s16le", "pcm_s24le", "pcm_s32le", "pcm_f32le"};
        // A WAV whose codec is not known passes as playable.
        return codec.empty() || std::any_of(std::begin(kPcm), std::end(kPcm), [&codec](const char* c) { return codec == c; });
    }
    static const char* const kPlayable[] = {"mp3", "ogg", "opus", "flac", "webm", "mp4", "m4a", "aac"};
    // Outside WAV the container alone decides; the codec is not looked at.
    return std::any_of(std::begin(kPlayable), std::end(kPlayable), [&name](const char* n) { return name == n; });
}
