#include "analysis/hamming_window.h"

#include <cmath>

void BuildHammingWindow(double* window, int32_t n) {
    const double step = 6.2831852 / static_cast<double>(n);
    for (int32_t i = 0; i < n; ++i) {
        // i * step, not 6.2831852 * i / n: the two differ in the last bit.
        window[i] = 0.54 - 0.46 * std::cos(static_cast<double>(i) * step);
    }
}
