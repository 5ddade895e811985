// The two number forms of the result file, read piece by piece: a number may
// arrive split over several pieces (a line read in blocks), and however long
// its text is, a scanner keeps only what decides its value.
//
// Both skip C white space (space, \t, \n, \v, \f, \r) and take an optional sign;
// the number ends at the first byte that does not continue it, and every byte
// after that is ignored. Text without a number reads as 0. TextAfter() tells
// whether a byte was ignored so (the number did not end where its text did),
// for a reader that warns of it.
#ifndef HARKWAVE_RESULTS_RESULT_NUMBER_SCANNERS_H
#define HARKWAVE_RESULTS_RESULT_NUMBER_SCANNERS_H

#include <cstdint>
#include <string_view>

// Decimal digits; a value beyond 32 bits saturates at the nearest limit.
class IntegerScanner {
public:
    void Reset() { *this = IntegerScanner(); }
    void Feed(std::string_view piece);
    int32_t Value() const;
    bool SawDigits() const { return digits_; }
    bool TextAfter() const { return state_ == State::kDone; }

private:
    enum class State { kSpace, kSigned, kDigits, kDone };
    State state_ = State::kSpace;
    bool negative_ = false;
    bool digits_ = false;
    int64_t magnitude_ = 0;  // stops growing one past the largest that fits
};

// digits [. digits] or . digits, then optionally e or E, a sign and digits (an
// exponent without digits is not part of the number). Correctly rounded;
// overflow gives +/-infinity. "inf", "nan" and hexadecimal forms read as 0.0.
class DecimalScanner {
public:
    DecimalScanner() { Reset(); }
    void Reset();
    void Feed(std::string_view piece);
    double Value() const;
    bool SawDigits() const { return anyDigit_; }
    // An exponent mark or sign without digits is text after the number too.
    bool TextAfter() const {
        return state_ == State::kDone || state_ == State::kExponentMark || state_ == State::kExponentSign;
    }

private:
    // Enough significant digits to round any decimal to the nearest double:
    // an exact halfway point between two doubles has at most 767 of them.
    // Digits past these only tell whether the rest is zero.
    static constexpr int kKeptDigits = 800;

    // Short numbers, as most are, are converted from their own text.
    static constexpr int kTextBytes = 48;

    void TakeDigit(char digit, bool inFraction);
    // A byte of the number's text; `tentative` for an exponent mark and sign,
    // which belong to the number only once a digit follows.
    void TakeText(char c, bool tentative) {
        const int64_t at = textCount_ + pendingText_;
        if (at < kTextBytes) text_[at] = c;
        if (tentative) {
            ++pendingText_;
        } else {
            textCount_ = at + 1;
            pendingText_ = 0;
        }
    }

    enum class State { kSpace, kSigned, kInteger, kFraction, kExponentMark, kExponentSign, kExponent, kDone };
    State state_;
    bool negative_;
    bool anyDigit_;
    bool leadFound_;             // a nonzero digit has been seen
    int64_t leadingPower_;       // decimal power of the first nonzero digit
    int64_t integerDigits_;      // integer digits from the first nonzero one on
    int64_t fractionZeros_;      // fraction zeros before the first nonzero digit
    char kept_[kKeptDigits];
    int keptCount_;
    bool nonzeroBeyond_;         // a nonzero digit past the kept ones
    bool exponentNegative_;
    int64_t exponentDigitsValue_;  // saturates past 10^8
    int64_t exponent_;             // taken once the exponent has a digit
    char text_[kTextBytes];        // the number after its sign, while short
    int64_t textCount_;            // bytes of it, up to the last that belongs
    int64_t pendingText_;          // bytes of an exponent mark and sign not yet part of it
};

#endif
