// The analysis window: periodic Hamming weights, 0.54 - 0.46 cos(i * step).
#ifndef HARKWAVE_ANALYSIS_HAMMING_WINDOW_H
#define HARKWAVE_ANALYSIS_HAMMING_WINDOW_H

#include <cstdint>

// window[i] = 0.54 - 0.46 * cos(i * (6.2831852 / n)) for i = 0 ... n - 1, all in
// double. The constant lies just below 2 pi, so no weight reaches 1.0.
//
// The same bits on every platform and compiler: for n = 441 and 480 (the frame
// lengths of 44100 and 48000 Hz) the weights are the stored ones that every
// result was made with (the GNU C library's cos); for any other n the cosine is
// this module's own, from IEEE double operations only, within an ulp or two of
// the exact value. The platform's cos is never called.
void BuildHammingWindow(double* window, int32_t n);

#endif
