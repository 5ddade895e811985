#include "results/result_numbers.h"

#include <charconv>
#include <cstddef>
#include <limits>
#include <system_error>

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Skips white space and a sign; returns whether the sign was a minus.
bool SkipSpaceAndSign(std::string_view text, size_t& i) {
    while (i < text.size() && IsSpace(text[i])) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) return text[i++] == '-';
    return false;
}

size_t SkipDigits(std::string_view text, size_t i) {
    while (i < text.size() && IsDigit(text[i])) ++i;
    return i;
}

}  // namespace

int32_t ReadResultInteger(std::string_view text) {
    size_t i = 0;
    const bool negative = SkipSpaceAndSign(text, i);
    // Accumulate the magnitude up to one past the largest that fits, then stop growing.
    constexpr int64_t kCap = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t magnitude = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > kCap) magnitude = kCap;
    }
    if (negative) return static_cast<int32_t>(-magnitude);  // -2^31 fits
    return magnitude >= kCap ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(magnitude);
}

double ReadResultDecimal(std::string_view text) {
    size_t i = 0;
    const bool negative = SkipSpaceAndSign(text, i);
    const size_t begin = i;
    const size_t integerEnd = SkipDigits(text, i);
    size_t end = integerEnd;
    size_t fractionBegin = end;
    if (end < text.size() && text[end] == '.') {
        fractionBegin = end + 1;
        end = SkipDigits(text, fractionBegin);
    }
    const size_t digitCount = (integerEnd - begin) + (end - fractionBegin);
    if (digitCount == 0) return 0.0;

    // Decimal exponent of the leading nonzero digit, ignoring the exponent part:
    // it tells an overflow from an underflow when the conversion is out of range.
    int64_t leadingPower = 0;
    bool nonzero = false;
    for (size_t d = begin; d < integerEnd; ++d) {
        if (text[d] != '0') {
            leadingPower = static_cast<int64_t>(integerEnd - d) - 1;
            nonzero = true;
            break;
        }
    }
    if (!nonzero) {
        for (size_t d = fractionBegin; d < end; ++d) {
            if (text[d] != '0') {
                leadingPower = -static_cast<int64_t>(d - fractionBegin) - 1;
                nonzero = true;
                break;
            }
        }
    }

    int64_t exponent = 0;
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        size_t e = end + 1;
        bool exponentNegative = false;
        if (e < text.size() && (text[e] == '+' || text[e] == '-')) exponentNegative = text[e++] == '-';
        const size_t exponentEnd = SkipDigits(text, e);
        if (exponentEnd > e) {
            for (size_t d = e; d < exponentEnd; ++d) {
                if (exponent < 100000000) exponent = exponent * 10 + (text[d] - '0');
            }
            if (exponentNegative) exponent = -exponent;
            end = exponentEnd;
        }
    }

    double value = 0.0;
    const auto parsed = std::from_chars(text.data() + begin, text.data() + end, value, std::chars_format::general);
    if (parsed.ec == std::errc::result_out_of_range) {
        value = nonzero && leadingPower + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (parsed.ec != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}
