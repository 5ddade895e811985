// The analysis window's weights: for the two frame lengths in use, the same bits
// as the defining formula computed with the GNU C library's cos (what every
// stored result was made with); for any other length, as close to the formula
// in extended precision as double arithmetic allows, on every platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "analysis/hamming_window.h"

namespace {

uint64_t Bits(double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

std::vector<double> Window(int32_t n) {
    std::vector<double> window(static_cast<size_t>(n));
    BuildHammingWindow(window.data(), n);
    return window;
}


#if defined(__GLIBC__)
TEST(HammingWindow, WeightsOfBothRatesAreTheFormulaWithTheCLibrarysCos) {
    for (int32_t n : {441, 480}) {
        const std::vector<double> window = Window(n);
        const double step = 6.2831852 / static_cast<double>(n);
        for (int32_t i = 0; i < n; ++i) {
            const double expected = 0.54 - 0.46 * std::cos(static_cast<double>(i) * step);
            ASSERT_EQ(Bits(window[static_cast<size_t>(i)]), Bits(expected)) << "n = " << n << ", i = " << i;
        }
    }
}
#endif

// The formula's own last step, 0.54 - 0.46 * c in double, rounds by up to an
// ulp of 1.0 / 2 whatever the cosine: the bound is that, twice.
TEST(HammingWindow, EveryLengthIsWithinTheFormulasRoundingOfTheExactWeights) {
    const double bound = std::ldexp(1.0, -52);
    for (int32_t n = 1; n <= 1200; ++n) {
        const std::vector<double> window = Window(n);
        const double step = 6.2831852 / static_cast<double>(n);
        for (int32_t i = 0; i < n; ++i) {
            const long double argument = static_cast<long double>(static_cast<double>(i) * step);
            const long double exact = 0.54L - 0.46L * std::cos(argument);
            const double apart = static_cast<double>(std::fabs(window[static_cast<size_t>(i)] - exact));
            ASSERT_LE(apart, bound) << "n = " << n << ", i = " << i;
        }
    }
}

TEST(HammingWindow, FirstWeightIsExactAndNoWeightReachesOne) {
    struct Case { int32_t n; int32_t peak; };
    for (const Case c : {Case{441, 220}, Case{480, 240}, Case{160, 80}, Case{1000, 500}, Case{7, 3}}) {
        const std::vector<double> window = Window(c.n);
        EXPECT_EQ(Bits(window[0]), Bits(0.54 - 0.46)) << c.n;
        const auto peak = std::max_element(window.begin(), window.end());
        EXPECT_LT(*peak, 1.0) << c.n;
        EXPECT_GE(peak - window.begin(), c.peak) << c.n;
        EXPECT_LE(peak - window.begin(), c.peak + 1) << c.n;
    }
}

}  // namespace
