// The batch in 256-bit vectors: four doubles, sixteen 16-bit samples per vector.
// Compiled with -mavx2 -mfma, and run only where the CPU has both. FMA is used
// only where a single rounding of the exact sum is the step's definition;
// -ffp-contract=off keeps the compiler from fusing anything else.
#define HARKWAVE_LANES 4
#define HARKWAVE_FUSED 1
#define HARKWAVE_KERNEL_ENTRY AnalyzeFramesAvx2
#define HARKWAVE_LAGS_ENTRY ExactLagsAvx2
#define HARKWAVE_THRESHOLD_ENTRY ThresholdCrossingsAvx2
#include "analysis/frame_batch_vector.inc"
