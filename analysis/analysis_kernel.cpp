#include "analysis/analysis_kernel.h"

#include <cstdint>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#define HARKWAVE_X86 1
#endif

namespace {

struct CpuFeatures {
    bool sse2 = false;
    bool avx2 = false;
    bool avxVnni = false;
};

#if HARKWAVE_X86
// The OS must save the ymm registers (XCR0 bits 1 and 2) for AVX to be usable.
bool OsSavesYmm() {
    uint32_t low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (low & 0x6u) == 0x6u;
}
#endif

CpuFeatures DetectCpu() {
    CpuFeatures cpu;
#if HARKWAVE_X86
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) {
        return cpu;
    }
    cpu.sse2 = (edx & bit_SSE2) != 0;
    const bool avx = (ecx & bit_AVX) != 0 && (ecx & bit_OSXSAVE) != 0 && OsSavesYmm();
    const bool fma = (ecx & bit_FMA) != 0;
    if (avx && __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0) {
        // The AVX2 form also uses FMA; every processor with AVX2 has it, but a
        // virtual machine may hide one of the two.
        cpu.avx2 = (ebx & bit_AVX2) != 0 && fma;
        // AVX-VNNI: leaf 7, subleaf 1, EAX bit 4.
        if (cpu.avx2 && __get_cpuid_count(7, 1, &eax, &ebx, &ecx, &edx) != 0) cpu.avxVnni = (eax & (1u << 4)) != 0;
    }
#endif
    return cpu;
}

// Detected once, then only read: safe from any thread.
const CpuFeatures& Cpu() {
    static const CpuFeatures cpu = DetectCpu();
    return cpu;
}

}  // namespace

bool KernelRuns(AnalysisKernel kernel) {
    switch (kernel) {
        case AnalysisKernel::kPlain: return true;
#if HARKWAVE_X86
        case AnalysisKernel::kSse2: return Cpu().sse2;
        case AnalysisKernel::kAvx2: return Cpu().avx2;
        case AnalysisKernel::kAvxVnni: return Cpu().avxVnni;
#else
        case AnalysisKernel::kSse2:
        case AnalysisKernel::kAvx2:
        case AnalysisKernel::kAvxVnni: return false;
#endif
    }
    return false;
}

AnalysisKernel FastestKernel() {
    if (KernelRuns(AnalysisKernel::kAvxVnni)) return AnalysisKernel::kAvxVnni;
    if (KernelRuns(AnalysisKernel::kAvx2)) return AnalysisKernel::kAvx2;
    if (KernelRuns(AnalysisKernel::kSse2)) return AnalysisKernel::kSse2;
    return AnalysisKernel::kPlain;
}

const char* KernelName(AnalysisKernel kernel) {
    switch (kernel) {
        case AnalysisKernel::kPlain: return "plain";
        case AnalysisKernel::kSse2: return "sse2";
        case AnalysisKernel::kAvx2: return "avx2";
        case AnalysisKernel::kAvxVnni: return "avxvnni";
    }
    return "unknown";
}
