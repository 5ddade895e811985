#include "analysis/analysis_kernel.h"

#include <cstdint>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#define HARKWAVE_X86 1
#endif
// The 512-bit form is built for 64-bit x86 only: with eight vector registers
// the 32-bit build would gain nothing from it.
#if defined(__x86_64__)
#define HARKWAVE_HAS_AVX512 1
#else
#define HARKWAVE_HAS_AVX512 0
#endif

namespace {

struct CpuFeatures {
    bool sse2 = false;
    bool avx2 = false;
    bool avxVnni = false;
    bool avx512 = false;
};

#if HARKWAVE_X86
// The register state the OS saves on a switch (XCR0).
uint32_t SavedState() {
    uint32_t low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return low;
}
// AVX needs the xmm and ymm halves saved (bits 1 and 2); AVX-512 the opmask
// registers and both halves of the zmm registers too (bits 5 to 7).
constexpr uint32_t kYmmState = 0x6u;
constexpr uint32_t kZmmState = 0xE0u;
#endif

CpuFeatures DetectCpu() {
    CpuFeatures cpu;
#if HARKWAVE_X86
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) {
        return cpu;
    }
    cpu.sse2 = (edx & bit_SSE2) != 0;
    const bool osxsave = (ecx & bit_OSXSAVE) != 0;
    const uint32_t saved = osxsave ? SavedState() : 0;
    const bool avx = (ecx & bit_AVX) != 0 && (saved & kYmmState) == kYmmState;
    const bool fma = (ecx & bit_FMA) != 0;
    if (avx && __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0) {
        // The AVX2 form also uses FMA; every processor with AVX2 has it, but a
        // virtual machine may hide one of the two.
        cpu.avx2 = (ebx & bit_AVX2) != 0 && fma;
        // Leaf 7, subleaf 0: AVX-512 F and BW in EBX, VL too, VNNI in ECX.
        const uint32_t avx512Bits = bit_AVX512F | bit_AVX512BW | bit_AVX512VL;
        const bool avx512Vnni = (ecx & bit_AVX512VNNI) != 0;
        const bool zmm = (saved & (kYmmState | kZmmState)) == (kYmmState | kZmmState);
        cpu.avx512 = cpu.avx2 && zmm && (ebx & avx512Bits) == avx512Bits && avx512Vnni;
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
        case AnalysisKernel::kAvx512: return HARKWAVE_HAS_AVX512 && Cpu().avx512;
#else
        case AnalysisKernel::kSse2:
        case AnalysisKernel::kAvx2:
        case AnalysisKernel::kAvxVnni:
        case AnalysisKernel::kAvx512: return false;
#endif
    }
    return false;
}

AnalysisKernel FastestKernel() {
    if (KernelRuns(AnalysisKernel::kAvx512)) return AnalysisKernel::kAvx512;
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
        case AnalysisKernel::kAvx512: return "avx512";
    }
    return "unknown";
}
