// How names and numbers are spelled in the outputs: JSON strings that are
// always valid UTF-8, CSV fields, exact decimal seconds, shortest doubles.
#ifndef HARKWAVE_OUTPUTS_TEXT_FORMS_H
#define HARKWAVE_OUTPUTS_TEXT_FORMS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Length of the valid UTF-8 sequence at text[i] (1 for ASCII), 0 when there
// is none (overlong forms, surrogates and code points above U+10FFFF are
// invalid).
size_t Utf8SequenceLength(const std::string& text, size_t i);

// The text with every byte that is not part of a valid UTF-8 sequence
// replaced by U+FFFD, so that a file name in any encoding gives valid text.
// On Windows the text is first taken from the system's code page to UTF-8.
std::string ValidUtf8(const std::string& text);
// A quoted JSON string of ValidUtf8(text): quote, backslash and control
// characters escaped, U+FFFD written as \ufffd so the replacement shows.
std::string JsonString(const std::string& text);
// A CSV field: as it is, or quoted (quotes doubled) when it holds a comma, a
// quote, a line break or leading/trailing space.
std::string CsvField(const std::string& text);
// Text for XML and HTML, of ValidUtf8(text): & < > " escaped, other control
// characters left out.
std::string XmlText(const std::string& text);
// What to call each of several inputs where a name must be short (a
// TextGrid's tiers): its file name, or, where two file names are equal, its
// path below the folder that those inputs share. '/' and '\' both separate.
std::vector<std::string> ShortNames(const std::vector<std::string>& paths);
// 100 ns units as seconds with three decimals at least, exact: 12.000, 0.500, 1.0000001.
std::string DecimalSeconds(int64_t units);
// The shortest decimal that reads back as the same double; NaN and the
// infinities as null in JSON (JsonNumber), as nan/inf/-inf elsewhere.
std::string ShortestDouble(double value);
// A confidence or feature value in the tables meant for reading (seconds,
// runs, RTTM): rounded to kReadingDecimals decimals, "0.9400" rather than
// 0.9400000000000001; nan/inf/-inf as ShortestDouble. Exact forms (JSON, the
// features CSV, the result file) keep every bit.
constexpr int kReadingDecimals = 4;
std::string ReadingNumber(double value);
std::string JsonNumber(double value);

#endif
