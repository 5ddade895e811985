// Where the vector steps keep their work, for frame length n and order p with
// kBatchFrames frames per batch: the one description that the workspace
// allocates from and that the vector steps read and write by.
//
// The functions have internal linkage on purpose: each instruction set's
// translation unit compiles its own copy, so none compiled for a wider set
// can be picked by the linker for code that runs without it.
#ifndef HARKWAVE_ANALYSIS_VECTOR_SCRATCH_LAYOUT_H
#define HARKWAVE_ANALYSIS_VECTOR_SCRATCH_LAYOUT_H

#include <cstddef>
#include <cstdint>

// Frames one batch holds.
constexpr int32_t kBatchFrames = 64;

// The largest frame length and order the vector steps hold: the exact
// autocorrelation keeps one energy per 16 samples on the stack, and step 5
// keeps the p + 1 lags in registers.
constexpr int32_t kMaxVectorFrameLength = 2048;
constexpr int32_t kMaxVectorOrder = 63;
constexpr int32_t kEnergyBlockSamples = 16;
constexpr int32_t kMaxEnergyBlocks = kMaxVectorFrameLength / kEnergyBlockSamples;

static constexpr bool VectorStepsHold(int32_t n, int32_t p) {
    return n >= 2 && n <= kMaxVectorFrameLength && p >= 0 && p <= kMaxVectorOrder;
}

// The windowed frame for step 2 (and its two halves when a pair sum could
// overflow): kSampleLead zeros, the n samples, kSampleTail zeros. Blocks of
// lags read up to 32 samples past the last one, and the odd pairs start at
// x[-1]; 16 leading samples keep the copy 32-byte aligned.
constexpr std::size_t kSampleLead = 16;
constexpr std::size_t kSampleTail = 64;
static constexpr std::size_t SampleCopyLength(int32_t n) {
    return kSampleLead + static_cast<std::size_t>(n) + kSampleTail;
}

// The high bytes of the windowed frame, for loud frames on CPUs with 8-bit
// dot products: quads of samples start up to 3 before the frame, and a block
// of 64 lags (the 512-bit form) reads up to 66 samples past it.
constexpr std::size_t kByteLead = 32;
constexpr std::size_t kByteTail = 96;
static constexpr std::size_t ByteCopyLength(int32_t n) {
    return kByteLead + static_cast<std::size_t>(n) + kByteTail;
}

// Step 2's exact sums, written in whole blocks of lags past n, and their
// quotients in single precision, written four at a time.
constexpr std::size_t kLagTail = 128;
constexpr std::size_t kQuotientTail = 8;
static constexpr std::size_t LagCount(int32_t n) { return static_cast<std::size_t>(n) + kLagTail; }
static constexpr std::size_t QuotientCount(int32_t n) { return static_cast<std::size_t>(n) + kQuotientTail; }

// Step 5 works on two frames at a time; each has a slot of its samples:
// backwards (x[n - 1 - j] at j), kLpcGap zeros that the highest lags read,
// forwards, kLpcTail zeros. The AVX2 form keeps them as floats, the SSE2 form
// as doubles; both hold the 16-bit samples exactly.
constexpr int32_t kLpcSlots = 2;
constexpr std::size_t kLpcGap = 128;
constexpr std::size_t kLpcTail = 64;
static constexpr std::size_t LpcForwardOffset(int32_t n) { return static_cast<std::size_t>(n) + kLpcGap; }
static constexpr std::size_t LpcSlotLength(int32_t n) { return LpcForwardOffset(n) + static_cast<std::size_t>(n) + kLpcTail; }
static constexpr std::size_t LpcSampleCount(int32_t n) { return kLpcSlots * LpcSlotLength(n); }

// The 512-bit form's step 5 puts sixteen frames side by side instead: row m
// holds sample m of each frame as floats, after kLpcLaneLead rows of zeros
// that the highest lags read, and one row more lets the rows start on a
// 64-byte line. Its floats share the slots' memory.
constexpr int32_t kLpcLaneFrames = 16;
constexpr std::size_t kLpcLaneLead = kMaxVectorOrder + 1;
static constexpr std::size_t LpcLaneCount(int32_t n) {
    return (kLpcLaneLead + static_cast<std::size_t>(n) + 1) * kLpcLaneFrames;
}
static constexpr std::size_t LpcFloatCount(int32_t n) {
    return LpcSampleCount(n) > LpcLaneCount(n) ? LpcSampleCount(n) : LpcLaneCount(n);
}

// Step 4's products |x| w, frame after frame, for one group of frames whose
// sums run side by side.
constexpr int32_t kMagnitudeChains = 8;
static constexpr std::size_t MagnitudeCount(int32_t n) {
    return static_cast<std::size_t>(kMagnitudeChains) * static_cast<std::size_t>(n);
}

// Steps 6 and 7 with the frames side by side: entry k * kBatchFrames + f is
// lag (or coefficient) k of frame f.
static constexpr std::size_t LaneOrderCount(int32_t p) {
    return static_cast<std::size_t>(p + 1) * static_cast<std::size_t>(kBatchFrames);
}
static constexpr std::size_t LaneModelCount(int32_t n) {
    return static_cast<std::size_t>(n / 2 + 1) * static_cast<std::size_t>(kBatchFrames);
}

#endif
