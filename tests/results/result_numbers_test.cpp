/*
 * Pins the two number readers of the result format. Both read the longest valid start of a text,
 * ignore what follows and give 0 when there is no number. Results beyond the range saturate, to
 * the 32-bit limits for integers and to infinity for decimals.
 */
#include "results/result_numbers.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

using namespace std::string_literals;

TEST(ReadResultInteger, ReadsSignAndDigitsAfterWhiteSpace) {
    struct Case {
        std::string text;
        int32_t value;
    };
    // One sign may stand directly before the digits, so "+-3" and "- 3" have no number. The rows
    // around 2147483647 and -2147483648 sit on both sides of each limit. "\xa0" and "5" are
    // separate literals because the hex escape would otherwise take in the 5.
    const Case cases[] = {
        {"0", 0},
        {"42", 42},
        {"-17", -17},
        {"+8", 8},
        {" \t\v\f\r\n12", 12},
        {"12abc", 12},
        {"3.9", 3},
        {"1 2", 1},
        {"7\0" "8"s, 7},
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {"+-3", 0},
        {"- 3", 0},
        {"\xa0" "5", 0},  // not C white space
        {"0x1F", 0},
        {"00000000000000000000000000012", 12},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"99999999999999999999999999", 2147483647},
        {"-2147483648", std::numeric_limits<int32_t>::min()},
        {"-2147483649", std::numeric_limits<int32_t>::min()},
        {"-99999999999999999999999999", std::numeric_limits<int32_t>::min()},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadResultInteger(c.text), c.value) << '"' << c.text << '"';
}

TEST(ReadResultDecimal, FollowsTheFileGrammarOnly) {
    struct Case {
        std::string text;
        double value;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // An exponent without digits is dropped whole, so "1e+" is 1. The mantissa and exponent count
    // together: 10 to the 50th times 10 to the -49th is 10. 9007199254740993 is 2^53 + 1, halfway
    // between two doubles, and rounds to the even one; any later nonzero digit moves it up.
    const Case cases[] = {
        {"0.99", 0.99},
        {"1.0", 1.0},
        {"1", 1.0},
        {"  +0.5", 0.5},
        {"-0.25", -0.25},
        {"1.", 1.0},
        {".5", 0.5},
        {"-.5", -0.5},
        {"1e2", 100.0},
        {"1E-2", 0.01},
        {"2.5e+1", 25.0},
        {"1e", 1.0},
        {"1e+", 1.0},
        {"1e-x", 1.0},
        {"1.5.5", 1.5},
        {"0.9,", 0.9},
        {"0.7\0" "1"s, 0.7},
        {"", 0.0},
        {".", 0.0},
        {"-", 0.0},
        {"e5", 0.0},
        {".e5", 0.0},
        {"inf", 0.0},
        {"-infinity", 0.0},
        {"nan", 0.0},
        {"NAN(1)", 0.0},
        {"0x1p3", 0.0},  // reads the 0 before the x
        {"1e999", inf},
        {"-1e999", -inf},
        {"1e99999999999999999999", inf},
        {"1e-999", 0.0},
        {"1e-99999999999999999999", 0.0},
        {"4.9406564584124654e-324", 4.9406564584124654e-324},
        {"1.7976931348623157e308", 1.7976931348623157e308},
        {"1.7976931348623159e308", inf},
        {"0.000000000000000000000000000000000000000000000000001e51", 1.0},
        {"100000000000000000000000000000000000000000000000000e-49", 10.0},
        // Halfway between two doubles, and a hair above it: rounding must be exact.
        {"9007199254740993", 9007199254740992.0},
        {"9007199254740993.0000000000000000000000000000001", 9007199254740994.0},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadResultDecimal(c.text), c.value) << '"' << c.text << '"';
}

TEST(ReadResultDecimal, KeepsTheSignOfZeroAndIgnoresTheLocaleDecimalPoint) {
    // The table above cannot see the sign, since -0.0 equals 0.0. A lone minus has no digits and
    // gives a plain zero.
    EXPECT_TRUE(std::signbit(ReadResultDecimal("-0")));
    EXPECT_TRUE(std::signbit(ReadResultDecimal("-1e-999")));
    EXPECT_FALSE(std::signbit(ReadResultDecimal("-")));
    EXPECT_EQ(ReadResultDecimal("0,5"), 0.0);
}

TEST(ReadResultDecimal, ReadsAVeryLongNumberCorrectly) {
    // The 1 stands at decimal place 100001, so the exponent brings it back to exactly 1. Neither
    // part alone fits in a double.
    std::string digits = "0." + std::string(100000, '0') + "1e100001";
    EXPECT_EQ(ReadResultDecimal(digits), 1.0);
    std::string many = "1" + std::string(5000, '0') + "e-5000";
    EXPECT_EQ(ReadResultDecimal(many), 1.0);
}
