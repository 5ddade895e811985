/*
 * Rewrites a name for display in one left-to-right pass, each step consuming either one byte or
 * one whole UTF-8 sequence. Bytes below 0x80 are settled first, so the code page test and the
 * UTF-8 decoding see high bytes only.
 */
#include "outputs/terminal_text.h"

#include <cstdio>

#include "outputs/text_forms.h"
#include "platform/platform.h"

namespace {

void AppendHex(std::string& out, const char* prefix, unsigned value, int digits) {
    char text[12];
    std::snprintf(text, sizeof text, "%s%0*X", prefix, digits, value);
    out += text;
}

}  // namespace

std::string TerminalSafe(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            if (c == '\n') out += "\\n";
            else if (c == '\r') out += "\\r";
            else if (c == '\t') out += "\\t";
            else AppendHex(out, "\\x", c, 2);
            ++i;
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        if (NamesAreCodePageText()) {
            // In a code page these bytes are letters.
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        const size_t length = Utf8SequenceLength(text, i);
        if (length == 0) {
            AppendHex(out, "\\x", c, 2);
            ++i;
        } else if (length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            AppendHex(out, "\\u", static_cast<unsigned char>(text[i + 1]), 4);
            i += 2;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    return out;
}
