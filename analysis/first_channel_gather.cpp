/*
 * Gathers one analysis frame's samples, by SSE2 where the stride allows, otherwise singly.
 */
#include "analysis/first_channel_gather.h"

void GatherFirstChannel(AnalysisKernel kernel, const unsigned char* bytes, int64_t stride, int32_t length,
                        int16_t* frame) {
    int32_t k = 0;
#if defined(__i386__) || defined(__x86_64__)
    if (kernel != AnalysisKernel::kPlain && (stride == 4 || stride == 8) && KernelRuns(AnalysisKernel::kSse2)) {
        // Of 441 samples, 440 go here and one to the loop.
        k = length / 8 * 8;
        GatherFirstChannelSse2(bytes, stride, k, frame);
    }
#else
    (void)kernel;
#endif
    for (; k < length; ++k) frame[k] = ReadSample(bytes + k * stride);
}
