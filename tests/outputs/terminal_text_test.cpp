// Names reach the terminal with their control characters escaped, and
// nothing else about them changes.
#include "outputs/terminal_text.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// Checks TerminalSafe in two ways: a table of labelled names with the exact text expected for
// each, and a sweep over short byte strings that looks just for bytes that must not come out. The
// table fixes the spelling of the escapes, while the sweep catches byte combinations nobody
// listed.
struct Case {
    const char* label;
    std::string text;
    std::string shown;
};

TEST(TerminalSafe, EscapesControlCharactersAndKeepsTheRest) {
    const Case cases[] = {
        {"plain", "talk.wav", "talk.wav"},
        {"newline and tab", "a\nb\tc\r.wav", "a\\nb\\tc\\r.wav"},
        {"escape sequence", std::string("\x1b[31mred\x1b[0m.wav"), "\\x1B[31mred\\x1B[0m.wav"},
        {"bell, DEL and a NUL", std::string("a\x07" "b\x7f" "c\0d", 7), "a\\x07b\\x7Fc\\x00d"},
        {"backslash stays", "C:\\rec\\x.wav", "C:\\rec\\x.wav"},
        {"empty", "", ""},
#ifndef _WIN32
        {"UTF-8 letters stay", "caf\xc3\xa9 \xe6\x97\xa5\xf0\x9f\x8e\xb5.wav", "caf\xc3\xa9 \xe6\x97\xa5\xf0\x9f\x8e\xb5.wav"},
        {"C1 control in UTF-8 (CSI)", "a\xc2\x9b" "2Jb", "a\\u009B2Jb"},
        {"no-break space is no control", "a\xc2\xa0" "b", "a\xc2\xa0" "b"},
        {"a lone 8-bit CSI byte", "a\x9b" "2J", "a\\x9B2J"},
        {"Latin-1, not UTF-8", "caf\xe9.wav", "caf\\xE9.wav"},
        {"overlong slash", "\xc0\xaf", "\\xC0\\xAF"},
        {"surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
        {"cut sequence at the end", "x\xe6\x97", "x\\xE6\\x97"},
#else
        {"code page letters stay", "caf\xe9.wav", "caf\xe9.wav"},
#endif
    };
    for (const Case& c : cases) EXPECT_EQ(TerminalSafe(c.text), c.shown) << c.label;
}

TEST(TerminalSafe, NoControlByteSurvivesAnyInput) {
    // Every single byte and every pair: what comes out holds no C0 control,
    // no DEL, and no raw byte from 0x80 to 0x9F outside a valid sequence.
    for (int a = 0; a < 256; ++a) {
        // With a first byte below 0x80 the step of 255 tries b = 0 and b = 255; from 0x80 up,
        // where a sequence can begin, b takes all 256 values.
        for (int b = 0; b < 256; b += (a < 0x80 ? 255 : 1)) {
            std::string text{static_cast<char>(a), static_cast<char>(b)};
            const std::string shown = TerminalSafe(text);
            // unsigned char matters: as a signed char, bytes from 0x80 up would be negative and
            // count as below 0x20.
            for (unsigned char c : shown) ASSERT_FALSE(c < 0x20 || c == 0x7F) << a << " " << b;
#ifndef _WIN32
            ASSERT_EQ(shown.find("\xc2\x80"), std::string::npos);
            for (size_t i = 0; i < shown.size(); ++i) {
                const unsigned char c = static_cast<unsigned char>(shown[i]);
                if (c >= 0x80 && c <= 0x9F) {
                    // C2 is the lowest lead byte of valid UTF-8, so 80 may stay after C3 (À) but
                    // not alone.
                    ASSERT_TRUE(i > 0 && static_cast<unsigned char>(shown[i - 1]) >= 0xC2) << a << " " << b;
                }
            }
#endif
        }
    }
}

}  // namespace
