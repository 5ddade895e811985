// Which instruction sets the engine may use, from the words the processor
// reports (cpuid) and the register state the operating system saves (XCR0,
// read with xgetbv): the one rule behind KernelRuns, apart from reading them.
#ifndef HARKWAVE_ANALYSIS_CPU_FEATURES_H
#define HARKWAVE_ANALYSIS_CPU_FEATURES_H

#include <cstdint>

// Zero where a leaf is missing or the OS does not offer xgetbv.
struct CpuidWords {
    uint32_t leaf1Ecx = 0;
    uint32_t leaf1Edx = 0;
    uint32_t leaf7Ebx = 0;  // leaf 7, subleaf 0
    uint32_t leaf7Ecx = 0;
    uint32_t leaf7Subleaf1Eax = 0;
    uint32_t savedState = 0;  // XCR0, low half
};

struct CpuFeatures {
    bool sse2 = false;
    bool avx2 = false;     // with FMA and the ymm state saved
    bool avxVnni = false;  // AVX2 with the VEX-coded 8- and 16-bit dot products
    bool avx512 = false;   // AVX2 with AVX-512 F, BW, VL and VNNI, the zmm and opmask state saved
};

CpuFeatures FeaturesFrom(const CpuidWords& words);

#endif
