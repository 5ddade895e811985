// Names as they may be shown on a terminal: a file name can hold any byte but
// '/' and NUL, and a newline or an escape sequence in it must not reach the
// terminal as such.
#ifndef HARKWAVE_OUTPUTS_TERMINAL_TEXT_H
#define HARKWAVE_OUTPUTS_TERMINAL_TEXT_H

#include <string>

// The text with every control character written as an escape: \n, \r, \t,
// and \xHH for the other C0 controls and DEL. Where names are bytes (not
// Windows, whose names are in the code page), C1 controls encoded in UTF-8
// (U+0080 to U+009F) become \u0080 to \u009F and a byte that is not part of
// valid UTF-8 becomes \xHH. Everything else, backslashes included, stays.
std::string TerminalSafe(const std::string& text);

#endif
