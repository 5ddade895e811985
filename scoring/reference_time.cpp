/*
 * Turns decimal text into ticks by working on its digits, so no floating-point rounding enters.
 * ParseSecondsText gathers the mantissa's digits without the point, tracks the power of ten of the
 * last one, and shifts to ticks by cutting or appending digits. It rounds once, by the first digit
 * cut, and writes ticks only when all has succeeded.
 */
#include "scoring/reference_time.h"

#include <cctype>
#include <cstdlib>
#include <limits>

namespace {

constexpr int kTickDigits = 7;  // kTicksPerSecond = 10^7
constexpr int kLargestExponent = 400;

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The digits read as one integer; false beyond int64_t.
bool DigitsValue(const std::string& digits, int64_t& value) {
    value = 0;
    for (char c : digits) {
        const int64_t digit = c - '0';
        // Tested before multiplying, because signed overflow is undefined.
        if (value > (std::numeric_limits<int64_t>::max() - digit) / 10) return false;
        value = value * 10 + digit;
    }
    return true;
}

}  // namespace

bool ParseSecondsText(const std::string& text, int64_t& ticks) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::string digits;  // of the mantissa, the point left out
    int exponent = 0;    // of the last digit
    bool any = false;
    for (; i < text.size() && IsDigit(text[i]); ++i, any = true) digits += text[i];
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && IsDigit(text[i]); ++i, any = true) {
            digits += text[i];
            --exponent;
        }
    }
    if (!any) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        char* end = nullptr;
        const long e = std::strtol(text.c_str() + i + 1, &end, 10);
        // Catches an "e" without a number. The limit also bounds how many zeros are appended
        // below.
        if (end == text.c_str() + i + 1 || e > kLargestExponent || e < -kLargestExponent) return false;
        exponent += static_cast<int>(e);
        i = static_cast<size_t>(end - text.c_str());
    }
    if (i != text.size()) return false;
    // value = digits x 10^(exponent + 7) ticks
    exponent += kTickDigits;
    bool roundUp = false;
    if (exponent < 0) {
        const size_t dropped = static_cast<size_t>(-exponent);
        // With more places to drop than digits, the first dropped place is a zero ahead of them,
        // so the value becomes 0. With just as many, the first digit still decides: ".5e-7" rounds
        // up to 1 tick.
        if (dropped >= digits.size() + 1) {
            digits.clear();
        } else {
            const size_t kept = digits.size() - dropped;
            roundUp = digits[kept] >= '5';
            digits.resize(kept);
        }
    } else {
        const size_t first = digits.find_first_not_of('0');
        if (first != std::string::npos) digits.append(static_cast<size_t>(exponent), '0');
    }
    const size_t first = digits.find_first_not_of('0');
    digits = first == std::string::npos ? std::string() : digits.substr(first);
    int64_t value = 0;
    if (!DigitsValue(digits, value)) return false;
    if (roundUp) {
        if (value == std::numeric_limits<int64_t>::max()) return false;
        ++value;
    }
    ticks = negative ? -value : value;
    return true;
}
