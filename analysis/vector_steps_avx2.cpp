// The steps in 256-bit vectors: four doubles, sixteen 16-bit samples per
// vector. Compiled with -mavx2 -mfma, and run only where the CPU has both. FMA
// is used only where a single rounding of the exact sum is the step's
// definition; -ffp-contract=off keeps the compiler from fusing anything else.
#define HARKWAVE_LANES 4
#define HARKWAVE_FUSED 1
#define HARKWAVE_VNNI 0
#define HARKWAVE_STEPS kAvx2Steps
#include "analysis/vector_steps.inc"
