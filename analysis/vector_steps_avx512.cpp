// The AVX-VNNI steps with the exact autocorrelation's passes in 512-bit
// vectors: thirty-two 16-bit samples or sixty-four bytes per vector, with
// AVX-512's 16- and 8-bit dot products. Compiled with -mavx512f -mavx512bw
// -mavx512vl -mavx512vnni besides the AVX-VNNI form's options, and run only
// where the CPU has them all and the OS saves the zmm registers.
//
// GCC 12's AVX-512 headers start many results from an "undefined" vector,
// which its own flow analysis then reports as uninitialized (fixed in
// GCC 13); the warning says nothing about this code.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ < 13
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#define HARKWAVE_LANES 4
#define HARKWAVE_FUSED 1
#define HARKWAVE_VNNI 1
#define HARKWAVE_AVX512 1
#define HARKWAVE_STEPS kAvx512Steps
#include "analysis/vector_steps.inc"
