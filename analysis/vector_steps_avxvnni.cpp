// The AVX2 steps with the 16- and 8-bit dot products of AVX-VNNI: the exact
// autocorrelation accumulates in one instruction, and loud frames take the
// high bytes' pass instead of flushing every few pairs. Compiled with -mavx2
// -mfma -mavxvnni, and run only where the CPU has all three.
#define HARKWAVE_LANES 4
#define HARKWAVE_FUSED 1
#define HARKWAVE_VNNI 1
#define HARKWAVE_STEPS kAvxVnniSteps
#include "analysis/vector_steps.inc"
