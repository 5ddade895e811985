// The steps in 512-bit vectors where they pay (vector_steps.inc lists them):
// thirty-two 16-bit samples, sixty-four bytes, sixteen floats or eight doubles
// per vector, with AVX-512's 8-bit dot products in the loud frames' pass.
// Compiled with -mavx2 -mfma -mavx512f -mavx512bw -mavx512vl -mavx512vnni
// (not -mavxvnni: CPUs with AVX-512 VNNI need not have the VEX-coded AVX-VNNI,
// and the compiler must not pick it), and run only where the CPU has them all
// and the OS saves the zmm registers.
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
