// The two number forms of the result file, read from the start of a text.
//
// Both skip C white space (space, \t, \n, \v, \f, \r) and take an optional sign;
// reading stops at the first byte that does not continue the number, and text
// without a number reads as 0. Independent of the C locale.
#ifndef HARKWAVE_RESULTS_RESULT_NUMBERS_H
#define HARKWAVE_RESULTS_RESULT_NUMBERS_H

#include <cstdint>
#include <string_view>

// Decimal digits; a value beyond 32 bits saturates at the nearest limit.
int32_t ReadResultInteger(std::string_view text);

// digits [. digits] or . digits, then optionally e or E, a sign and digits (an
// exponent without digits is not part of the number). Correctly rounded;
// overflow gives +/-infinity. "inf", "nan" and hexadecimal forms read as 0.0.
double ReadResultDecimal(std::string_view text);

#endif
