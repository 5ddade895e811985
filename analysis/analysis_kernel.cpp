/*
 * Answers which kernels this build and processor can run, and picks the fastest. ReadCpuid
 * collects the raw cpuid and XCR0 words, FeaturesFrom turns them into flags, and Cpu keeps those
 * flags for the life of the process. KernelRuns joins the flags with what the build contains, and
 * FastestKernel only asks KernelRuns, so both follow one rule.
 */
#include "analysis/analysis_kernel.h"

#include <cstdint>

#include "analysis/cpu_features.h"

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

// The words FeaturesFrom reads, from this processor and its OS.
CpuidWords ReadCpuid() {
    CpuidWords words;
#if HARKWAVE_X86
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    // Without leaf 1 the words stay zero, FeaturesFrom clears every flag, and only the plain
    // kernel is left.
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return words;
    words.leaf1Ecx = ecx;
    words.leaf1Edx = edx;
    // xgetbv is an invalid instruction unless the OS has enabled it, which this bit reports. The
    // test must come before the leaf 7 query, which overwrites ecx.
    if ((ecx & bit_OSXSAVE) != 0) {
        uint32_t low = 0, high = 0;
        __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        words.savedState = low;
    }
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0) {
        words.leaf7Ebx = ebx;
        words.leaf7Ecx = ecx;
        if (__get_cpuid_count(7, 1, &eax, &ebx, &ecx, &edx) != 0) words.leaf7Subleaf1Eax = eax;
    }
#endif
    return words;
}

// Detected once, then only read: safe from any thread.
const CpuFeatures& Cpu() {
    static const CpuFeatures cpu = FeaturesFrom(ReadCpuid());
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
    // Reached only by a value outside the enumerators. There is no default case, so a compiler can
    // warn when a new kernel is not handled.
    return false;
}

// Several kernels can run at once, since the AVX-VNNI and AVX-512 flags both require the AVX2 one,
// so the order of the tests decides. A CPU with avx2 and avxVnni but not avx512 gets kAvxVnni.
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
