// The analysis window: periodic Hamming weights, 0.54 - 0.46 cos(i * step).
#ifndef HARKWAVE_HAMMING_WINDOW_H
#define HARKWAVE_HAMMING_WINDOW_H

#include <cstdint>

// window[i] = 0.54 - 0.46 * cos(i * (6.2831852 / n)) for i = 0 ... n - 1, all in
// double. The constant lies just below 2 pi, so no weight reaches 1.0.
void BuildHammingWindow(double* window, int32_t n);

#endif
