// The forms in which frames can be computed. All give the same bits; the plain
// form is the definition, the others do the same arithmetic in a faster order.
//
// Which forms the CPU runs is found once (cpuid) and never changes, so it may
// be read from any number of threads.
#ifndef HARKWAVE_ANALYSIS_ANALYSIS_KERNEL_H
#define HARKWAVE_ANALYSIS_ANALYSIS_KERNEL_H

enum class AnalysisKernel {
    kPlain,  // scalar loops, exactly as the steps are written
    kSse2,   // 128-bit vectors; the floor of every x86 build
    kAvx2,   // 256-bit vectors, with FMA
    kAvxVnni, // the same with AVX-VNNI's dot products in the exact autocorrelation
    kAvx512   // the same, with the hot steps in 512-bit vectors (AVX-512 F, BW, VL and VNNI)
};

// Every kernel, plainest first: the list that tests and measurements walk.
constexpr AnalysisKernel kEveryKernel[] = {AnalysisKernel::kPlain, AnalysisKernel::kSse2, AnalysisKernel::kAvx2,
                                           AnalysisKernel::kAvxVnni, AnalysisKernel::kAvx512};

// True when this build has the kernel and this CPU can run it.
bool KernelRuns(AnalysisKernel kernel);

// The fastest kernel that KernelRuns.
AnalysisKernel FastestKernel();

const char* KernelName(AnalysisKernel kernel);

#endif
