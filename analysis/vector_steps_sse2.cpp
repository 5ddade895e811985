// The steps in 128-bit vectors: two doubles, eight 16-bit samples per vector.
#define HARKWAVE_LANES 2
#define HARKWAVE_FUSED 0
#define HARKWAVE_VNNI 0
#define HARKWAVE_STEPS kSse2Steps
#include "analysis/vector_steps.inc"
