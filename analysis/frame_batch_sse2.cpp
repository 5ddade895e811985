// The batch in 128-bit vectors: two doubles, eight 16-bit samples per vector.
#define HARKWAVE_LANES 2
#define HARKWAVE_FUSED 0
#define HARKWAVE_KERNEL_ENTRY AnalyzeFramesSse2
#define HARKWAVE_LAGS_ENTRY ExactLagsSse2
#define HARKWAVE_THRESHOLD_ENTRY ThresholdCrossingsSse2
#include "analysis/frame_batch_vector.inc"
