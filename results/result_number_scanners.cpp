/*
 * Reads numbers with state machines that take one byte at a time. All progress is kept in members,
 * so "12" and then "5" give the same 125 as "125" fed at once, and Value can be asked at any point
 * without disturbing it. The integer side builds a clamped magnitude; the decimal side gathers the
 * short text and the significant digits in parallel, and its Value converts from the text while
 * that is complete, else from the digits. Reset must come between two numbers, or the second
 * continues the first or is ignored.
 */
#include "results/result_number_scanners.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <limits>
#include <string>
#include <system_error>

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// White space, then an optional sign: the start both forms share. At the
// first other byte `state` moves on to kSigned; true when `c` was taken.
template <class State>
bool TakeStart(char c, State& state, bool& negative) {
    if (IsSpace(c)) return true;
    // Leaving kSpace here allows one sign at most and no space after it: "--5" and "- 5" read as
    // 0.
    state = State::kSigned;
    if (c == '+' || c == '-') {
        negative = c == '-';
        return true;
    }
    return false;
}

}  // namespace

void IntegerScanner::Feed(std::string_view piece) {
    constexpr int64_t kCap = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (size_t i = 0; i < piece.size() && state_ != State::kDone; ++i) {
        const char c = piece[i];
        switch (state_) {
            case State::kSpace:
                if (TakeStart(c, state_, negative_)) break;
                // The byte that was not taken may be the first digit, so it is handled in this
                // same pass.
                [[fallthrough]];
            case State::kSigned:
            case State::kDigits:
                if (!IsDigit(c)) {
                    state_ = State::kDone;
                    break;
                }
                state_ = State::kDigits;
                digits_ = true;
                magnitude_ = magnitude_ * 10 + (c - '0');
                // Clamping at every step keeps the next product far from 64-bit overflow. The cap
                // is 2147483648, not one less, so that "-2147483648" comes out exact while the
                // same digits without a minus give 2147483647.
                if (magnitude_ > kCap) magnitude_ = kCap;
                break;
            case State::kDone: break;
        }
    }
}

int32_t IntegerScanner::Value() const {
    constexpr int64_t kCap = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    if (negative_) return static_cast<int32_t>(-magnitude_);  // -2^31 fits
    return magnitude_ >= kCap ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(magnitude_);
}

// The bytes in kept_ and text_ stay as they are; their counts of 0 keep them from being read.
void DecimalScanner::Reset() {
    state_ = State::kSpace;
    negative_ = false;
    anyDigit_ = false;
    leadFound_ = false;
    leadingPower_ = 0;
    integerDigits_ = 0;
    fractionZeros_ = 0;
    keptCount_ = 0;
    nonzeroBeyond_ = false;
    exponentNegative_ = false;
    exponentDigitsValue_ = 0;
    exponent_ = 0;
    textCount_ = 0;
    pendingText_ = 0;
}

// Leading zeros are not kept; those in the fraction only shift the power. In "0.0025" two fraction
// zeros are counted, then the 2 sets leadingPower_ to -3 and the kept digits are 25.
void DecimalScanner::TakeDigit(char digit, bool inFraction) {
    TakeText(digit, false);
    anyDigit_ = true;
    if (!leadFound_) {
        if (digit == '0') {
            if (inFraction) ++fractionZeros_;
            return;
        }
        leadFound_ = true;
        leadingPower_ = inFraction ? -fractionZeros_ - 1 : 0;
    }
    if (!inFraction) ++integerDigits_;
    if (keptCount_ < kKeptDigits) {
        kept_[keptCount_++] = digit;
    } else if (digit != '0') {
        nonzeroBeyond_ = true;
    }
}

void DecimalScanner::Feed(std::string_view piece) {
    for (size_t i = 0; i < piece.size() && state_ != State::kDone; ++i) {
        const char c = piece[i];
        switch (state_) {
            case State::kSpace:
                if (TakeStart(c, state_, negative_)) break;
                [[fallthrough]];
            case State::kSigned:
            case State::kInteger:
                if (IsDigit(c)) {
                    state_ = State::kInteger;
                    TakeDigit(c, false);
                } else if (c == '.') {
                    TakeText(c, false);
                    state_ = State::kFraction;
                } else if ((c == 'e' || c == 'E') && anyDigit_) {
                    // Pending until a digit follows: "5e+" ends with textCount_ at 1, so only "5"
                    // is converted.
                    TakeText(c, true);
                    state_ = State::kExponentMark;
                } else {
                    state_ = State::kDone;
                }
                break;
            case State::kFraction:
                if (IsDigit(c)) {
                    TakeDigit(c, true);
                } else if ((c == 'e' || c == 'E') && anyDigit_) {
                    TakeText(c, true);
                    state_ = State::kExponentMark;
                } else {
                    state_ = State::kDone;
                }
                break;
            case State::kExponentMark:
                if (c == '+' || c == '-') {
                    TakeText(c, true);
                    exponentNegative_ = c == '-';
                    state_ = State::kExponentSign;
                    break;
                }
                [[fallthrough]];
            case State::kExponentSign:
            case State::kExponent:
                if (!IsDigit(c)) {
                    state_ = State::kDone;
                    break;
                }
                state_ = State::kExponent;
                TakeText(c, false);
                if (exponentDigitsValue_ < 100000000) exponentDigitsValue_ = exponentDigitsValue_ * 10 + (c - '0');
                exponent_ = exponentNegative_ ? -exponentDigitsValue_ : exponentDigitsValue_;
                break;
            case State::kDone: break;
        }
    }
}

double DecimalScanner::Value() const {
    if (!anyDigit_) return 0.0;
    double value = 0.0;
    // The power of ten of the first nonzero digit, exponent included: 120.5 has three integer
    // digits, so the power is 2, as in 1.205e2; for 0.0025 it is -3.
    const int64_t power = (integerDigits_ > 0 ? integerDigits_ - 1 : leadingPower_) + exponent_;
    if (textCount_ <= kTextBytes) {
        const auto parsed = std::from_chars(text_, text_ + textCount_, value, std::chars_format::general);
        if (parsed.ec == std::errc::result_out_of_range) {
            // from_chars reports overflow and underflow alike; the sign of the power tells them
            // apart, so 1e999 becomes infinity and 1e-999 becomes 0.
            value = leadFound_ && power > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        } else if (parsed.ec != std::errc()) {
            value = 0.0;
        }
    } else if (leadFound_) {
        // The kept digits as d.ddd...e<power>: the same number, rounded the same.
        std::string text;
        text.reserve(static_cast<size_t>(keptCount_) + 32);
        text.push_back(kept_[0]);
        text.push_back('.');
        text.append(kept_ + 1, static_cast<size_t>(keptCount_ - 1));
        // One nonzero digit stands for all those dropped: it lifts a value just above a halfway
        // point, which would otherwise round as an exact tie.
        if (nonzeroBeyond_) text.push_back('1');
        char exponentText[32];
        std::snprintf(exponentText, sizeof exponentText, "e%" PRId64, power);
        text += exponentText;
        const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
        if (parsed.ec == std::errc::result_out_of_range) {
            value = power > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        } else if (parsed.ec != std::errc()) {
            value = 0.0;
        }
    }
    // The sign is never stored with the text or digits, so it is applied last; "-0" gives negative
    // zero.
    return negative_ ? -value : value;
}
