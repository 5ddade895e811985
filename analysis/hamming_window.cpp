#include "analysis/hamming_window.h"

#include <algorithm>

namespace {

#include "analysis/hamming_window.inc"

// pi / 2 in three parts; the first two have 33 significant bits, so k * part is
// exact for the small quadrant counts k that arguments below 2 pi give.
constexpr double kHalfPi1 = 0x1.921fb544p+0;
constexpr double kHalfPi2 = 0x1.0b4611a6p-34;
constexpr double kHalfPi3 = 0x1.3198a2e037073p-69;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;

// Taylor series on |r| <= pi / 4 (a few hundredths beyond after rounding k):
// the first omitted terms are below 1e-19.
double SinNearZero(double r) {
    const double z = r * r;
    double p = 1.0 / 355687428096000.0;  // 1 / 17!
    p = p * z - 1.0 / 1307674368000.0;
    p = p * z + 1.0 / 6227020800.0;
    p = p * z - 1.0 / 39916800.0;
    p = p * z + 1.0 / 362880.0;
    p = p * z - 1.0 / 5040.0;
    p = p * z + 1.0 / 120.0;
    p = p * z - 1.0 / 6.0;
    return r + r * (z * p);
}

double CosNearZero(double r) {
    const double z = r * r;
    double p = -1.0 / 6402373705728000.0;  // -1 / 18!
    p = p * z + 1.0 / 20922789888000.0;
    p = p * z - 1.0 / 87178291200.0;
    p = p * z + 1.0 / 479001600.0;
    p = p * z - 1.0 / 3628800.0;
    p = p * z + 1.0 / 40320.0;
    p = p * z - 1.0 / 720.0;
    p = p * z + 1.0 / 24.0;
    const double half = 0.5 * z;
    const double rest = z * z * p;
    // 1 - z / 2 rounded first keeps the large part exact to the last bit.
    const double head = 1.0 - half;
    return head + (((1.0 - head) - half) + rest);
}

// cos(x) for 0 <= x < 2 pi, the arguments of the window. Pure double
// arithmetic, so every IEEE platform gives the same bits.
double WindowCos(double x) {
    const int quadrant = static_cast<int>(x * kTwoOverPi + 0.5);
    const double k = static_cast<double>(quadrant);
    const double r = ((x - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3;
    switch (quadrant & 3) {
        case 0: return CosNearZero(r);
        case 1: return -SinNearZero(r);
        case 2: return -CosNearZero(r);
        default: return SinNearZero(r);
    }
}

}  // namespace

void BuildHammingWindow(double* window, int32_t n) {
    if (n == 441) {
        std::copy(kHammingWindow441, kHammingWindow441 + 441, window);
        return;
    }
    if (n == 480) {
        std::copy(kHammingWindow480, kHammingWindow480 + 480, window);
        return;
    }
    const double step = 6.2831852 / static_cast<double>(n);
    for (int32_t i = 0; i < n; ++i) {
        // i * step, not 6.2831852 * i / n: the two differ in the last bit.
        window[i] = 0.54 - 0.46 * WindowCos(static_cast<double>(i) * step);
    }
}
