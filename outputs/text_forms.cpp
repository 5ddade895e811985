/*
 * Spells names and numbers for the output formats. Utf8SequenceLength is the base of the text
 * half: ValidUtf8 and JsonString step through a string by the lengths it returns, and XmlText
 * filters what ValidUtf8 gives, while CsvField copies bytes unchecked. ShortestDouble is the base
 * for doubles: ReadingNumber hands it the non-finite values, JsonNumber the finite ones. No call
 * leaves state behind for the next.
 */
#include "outputs/text_forms.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>


#include "host/host_units.h"
#include "platform/platform.h"

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";

}  // namespace

// The lead byte gives the length and the top bits of the code point, and each continuation byte
// adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC and returns 3.
size_t Utf8SequenceLength(const std::string& text, size_t i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) return 1;
    size_t length = 0;
    uint32_t code = 0;
    // C0 and C1 could begin only overlong forms of ASCII, so starting at C2 spares two-byte
    // sequences the range check below.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        code = c & 0x07;
    } else {
        return 0;
    }
    // Must come before the loop, which reads up to text[i + length - 1]; a sequence cut off by the
    // end of the text is invalid.
    if (i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return 0;
        code = (code << 6) | (next & 0x3F);
    }
    if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
        (length == 4 && (code < 0x10000 || code > 0x10FFFF)))
        return 0;
    return length;
}


std::string ValidUtf8(const std::string& original) {
    const std::string text = SystemTextAsUtf8(original);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t length = Utf8SequenceLength(text, i);
        if (length == 0) {
            out += kReplacement;
            // Skips just the one bad byte, so a valid character right after it is still found. A
            // cut-off E2 82 at the end gives two replacements.
            ++i;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    return out;
}

std::string JsonString(const std::string& original) {
    const std::string text = SystemTextAsUtf8(original);
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const size_t length = Utf8SequenceLength(text, i);
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (length == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        // Longer sequences are copied whole here, which leaves only ASCII for the switch.
        if (length > 1) {
            out.append(text, i, length);
            i += length;
            continue;
        }
        ++i;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

std::string CsvField(const std::string& text) {
    const bool quote = text.find_first_of(",\"\r\n") != std::string::npos ||
                       (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote) return text;
    std::string out = "\"";
    // Doubling the quotes inside turns say "hi" into "say ""hi""".
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string XmlText(const std::string& text) {
    std::string out;
    for (char c : ValidUtf8(text)) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default:
                // Without the cast, UTF-8 bytes would be negative where char is signed and would
                // be dropped. Tabs and line breaks are below 0x20 and go too.
                if (static_cast<unsigned char>(c) >= 0x20) out += c;
        }
    }
    return out;
}

std::string DecimalSeconds(int64_t units) {
    const bool negative = units < 0;
    // Magnitude as unsigned: INT64_MIN has no positive counterpart.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(units) : static_cast<uint64_t>(units);
    char fraction[8];
    // The zero padding keeps each digit in its place: 10000001 units leave a remainder of 1,
    // written 0000001, for 1.0000001. Trimming then stops at three digits, so 5000000 units give
    // 0.500.
    std::snprintf(fraction, sizeof fraction, "%07llu", static_cast<unsigned long long>(magnitude % kUnitsPerSecond));
    std::string digits = fraction;
    while (digits.size() > 3 && digits.back() == '0') digits.pop_back();
    return (negative ? "-" : "") + std::to_string(magnitude / kUnitsPerSecond) + "." + digits;
}

std::string ShortestDouble(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char buffer[32];
    // to_chars writes no terminator, so the string is built from the returned end.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

std::string ReadingNumber(double value) {
    if (!std::isfinite(value)) return ShortestDouble(value);
    // The largest double has 309 digits before the point; sign, point, decimals and terminator
    // still fit.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", kReadingDecimals, value);
    // No "-0.0000" for a value that rounds to zero.
    if (buffer[0] == '-' && std::strspn(buffer + 1, "0.") == std::strlen(buffer + 1)) return buffer + 1;
    return buffer;
}

std::string JsonNumber(double value) {
    if (!std::isfinite(value)) return "null";
    return ShortestDouble(value);
}

namespace {

std::vector<std::string> PathParts(const std::string& path) {
    // Starting with one empty part keeps back() valid, even for an empty path.
    std::vector<std::string> parts(1);
    for (char c : path) {
        if (c == '/' || c == '\\') {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

}  // namespace

// For each path, `shared` shrinks to the shortest run of leading folders it has in common with any
// path of the same file name. For a/x/one.wav and a/y/one.wav it falls from 2 to 1, giving
// x/one.wav and y/one.wav. Identical paths both keep the bare file name, so the results are not
// necessarily unique.
std::vector<std::string> ShortNames(const std::vector<std::string>& paths) {
    std::vector<std::vector<std::string>> parts;
    for (const std::string& path : paths) parts.push_back(PathParts(path));
    std::vector<std::string> names;
    for (size_t i = 0; i < paths.size(); ++i) {
        // The folders shared by this input and every other of the same file name.
        size_t shared = parts[i].size() - 1;
        bool clash = false;
        for (size_t j = 0; j < paths.size(); ++j) {
            if (j == i || parts[j].back() != parts[i].back()) continue;
            clash = true;
            size_t k = 0;
            while (k < shared && k + 1 < parts[j].size() && parts[j][k] == parts[i][k]) ++k;
            shared = k;
        }
        if (!clash) shared = parts[i].size() - 1;
        std::string name;
        for (size_t k = shared; k < parts[i].size(); ++k) name += (k > shared ? "/" : "") + parts[i][k];
        names.push_back(name);
    }
    return names;
}
