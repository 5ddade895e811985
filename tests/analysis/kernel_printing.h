// Test messages name the kernel instead of printing its bytes.
#ifndef HARKWAVE_TESTS_ANALYSIS_KERNEL_PRINTING_H
#define HARKWAVE_TESTS_ANALYSIS_KERNEL_PRINTING_H

#include <ostream>

#include "analysis/analysis_kernel.h"

inline void PrintTo(AnalysisKernel kernel, std::ostream* out) { *out << KernelName(kernel); }

#endif
