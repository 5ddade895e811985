#include "analysis/analysis_kernel.h"

bool KernelRuns(AnalysisKernel kernel) {
    return kernel == AnalysisKernel::kPlain;
}

AnalysisKernel FastestKernel() {
    return AnalysisKernel::kPlain;
}

const char* KernelName(AnalysisKernel kernel) {
    switch (kernel) {
        case AnalysisKernel::kPlain: return "plain";
        case AnalysisKernel::kSse2: return "sse2";
        case AnalysisKernel::kAvx2: return "avx2";
    }
    return "unknown";
}
