/*
 * Runs the analysis steps over a batch of frames, picking for each call either a table of vector
 * routines or a plain loop over the frames. Most step functions hand RunStep two things: a member
 * pointer into VectorSteps and a lambda that calls the single-frame overload of the same name.
 * Data passes between steps only through the workspace, so a step called on its own needs the
 * outputs of the earlier steps it reads to be there already. AnalyzeFrames calls the steps in a
 * working order and, in checking builds, recomputes vector results in the plain form. The last
 * three functions work on single sequences instead of batches.
 */
#include "analysis/frame_batch.h"

#include <cstddef>

#include "analysis/vector_steps.h"

#if HARKWAVE_CHECK_KERNELS
#include <cstdio>
#include <cstdlib>

#include "analysis/kernel_check.h"
#endif

namespace {

// The vector form of the kernel, or null for the plain form.
const VectorSteps* VectorFormOf(AnalysisKernel kernel, int32_t n, int32_t p) {
#if defined(__i386__) || defined(__x86_64__)
    // Holds for n from 2 to 2048 and p from 0 to 63; a one-sample frame therefore takes the plain
    // form whatever the kernel.
    if (!VectorStepsHold(n, p)) return nullptr;
#if defined(__x86_64__)
    if (kernel == AnalysisKernel::kAvx512 && KernelRuns(kernel)) return &kAvx512Steps;
#endif
    if (kernel == AnalysisKernel::kAvxVnni && KernelRuns(kernel)) return &kAvxVnniSteps;
    if (kernel == AnalysisKernel::kAvx2 && KernelRuns(kernel)) return &kAvx2Steps;
    if (kernel == AnalysisKernel::kSse2 && KernelRuns(kernel)) return &kSse2Steps;
#else
    (void)kernel;
    (void)n;
    (void)p;
#endif
    // A kernel the CPU can't run ends here too: the choice never steps down to a narrower vector
    // form, so a refused kAvx512 gives the plain form and not kAvx2Steps.
    return nullptr;
}

const VectorSteps* VectorFormOf(AnalysisKernel kernel, const BatchWorkspace& workspace) {
    return VectorFormOf(kernel, workspace.FrameLength(), workspace.Order());
}

// A batch of 0 or of more than 64 frames is refused, as is a workspace without a frame length; the
// steps then return without writing, and earlier results stay in the workspace.
bool Holds(const FrameBatch& batch, const BatchWorkspace& workspace) {
    return batch.count >= 1 && batch.count <= kBatchFrames && workspace.FrameLength() >= 1;
}

// Frame f's part of a sequence of frames of length `length`.
template <typename T>
T* At(T* sequences, int32_t f, int32_t length) {
    // The index is widened before the multiplication, so the product is not formed in 32 bits.
    // With length 480, frame 3 starts at element 1440.
    return sequences + static_cast<std::ptrdiff_t>(f) * length;
}

// Runs the vector form's step, or the plain step on every frame.
template <typename Plain>
void RunStep(AnalysisKernel kernel, const FrameBatch& batch, BatchWorkspace& workspace,
             void (*VectorSteps::*step)(const BatchView&), Plain plain) {
    // Tested before View, so neither form ever sees a refused batch.
    if (!Holds(batch, workspace)) return;
    const BatchView view = workspace.View(batch);
    if (const VectorSteps* vector = VectorFormOf(kernel, workspace)) {
        (vector->*step)(view);
        return;
    }
    for (int32_t f = 0; f < view.count; ++f) plain(view, f);
}

#if HARKWAVE_CHECK_KERNELS
// The plain form of the same batch, compared bit by bit.
void CheckAgainstPlainForm(AnalysisKernel kernel, const FrameBatch& batch, const BatchWorkspace& computed) {
    // Kept per thread and reused between batches; it is allocated again only when the frame length
    // or order changes, since the comparison needs both workspaces in the same shape.
    thread_local BatchWorkspace plain;
    if (plain.FrameLength() != computed.FrameLength() || plain.Order() != computed.Order()) {
        if (!plain.Allocate(computed.FrameLength(), computed.Order())) {
            std::fprintf(stderr, "harkwave: kernel check: no memory for the plain form\n");
            std::abort();
        }
    }
    // This nested call can't start another check: kPlain matches no vector form, so the test at
    // the end of AnalyzeFrames fails.
    AnalyzeFrames(AnalysisKernel::kPlain, batch, plain);
    const StepDifference difference = FirstDifference(plain, computed, batch.count);
    if (difference.frame >= 0) {
        std::fprintf(stderr,
                     "harkwave: kernel check: the %s kernel parts from the plain form in frame %d of a batch of %d "
                     "(n %d, p %d), step %d %s, element %d\n",
                     KernelName(kernel), difference.frame, batch.count, computed.FrameLength(), computed.Order(),
                     difference.step, difference.stepName, difference.index);
        std::abort();
    }
}
#endif

}  // namespace

void AnalyzeFrames(AnalysisKernel kernel, const FrameBatch& batch, BatchWorkspace& workspace) {
    if (!Holds(batch, workspace)) return;
    // The order follows the data: steps 2 and 3 read the windowed frames, 4 and 5 the raw ones, 6
    // the lags of 5, 7 the outputs of 2 and 6, the peak search those of 2 and 7, and step 11 the
    // model of 7.
    ApplyWindow(kernel, batch, workspace);
    ComputePeriodicity(kernel, batch, workspace);
    CountZeroCrossings(kernel, batch, workspace);
    ComputeWeightedMagnitude(kernel, batch, workspace);
    ComputeLpcAutocorrelation(kernel, batch, workspace);
    SolveLevinsonDurbin(kernel, batch, workspace);
    ExtendAutocorrelation(kernel, batch, workspace);
    FindFirstPeaks(kernel, batch, workspace);
    ComputePeakAgreement(batch, workspace);
    CountThresholdCrossings(kernel, batch, workspace);
#if HARKWAVE_CHECK_KERNELS
    if (VectorFormOf(kernel, workspace) != nullptr) CheckAgainstPlainForm(kernel, batch, workspace);
#endif
}

void ApplyWindow(AnalysisKernel kernel, const FrameBatch& batch, BatchWorkspace& workspace) {
    RunStep(kernel, batch, workspace, &VectorSteps::applyWindow, [](const BatchView& v, int32_t f) {
        ApplyWindow(At(v.frames, f, v.n), v.window, v.n, At(v.windowed, f, v.n));
    });
}

void ComputePeriodicity(AnalysisKernel kernel, const FrameBatch& batch, BatchWorkspace& workspace) {
    RunStep(kernel, batch, workspace, &VectorSteps::computePeriodicity, [](const BatchView& v, int32_t f) {
        // One call gives two results: the returned feature, and the autocorrelation that steps 7
        // and 8 read later.
        v.features[f].periodicity = ComputePeriodicity(At(v.windowed, f, v.n), v.n, At(v.autocorrelation, f, v.n));
    });
}

void CountZeroCrossings(AnalysisKernel kernel, const FrameBatch& batch, BatchWorkspace& workspace) {
    RunStep(kernel, batch, workspace, &VectorSteps::countZeroCrossings, [](const BatchView& v, int32_t f) {
        v.features[f].zeroCrossings = CountZeroCrossings(At(v.windowed, f, v.n), v.n);
    });
}

void ComputeWeightedMagnitude(AnalysisKernel kernel, const FrameBatch& batch, BatchWorkspace& workspace) {
    RunStep(kernel, batch, workspace, &VectorSteps::computeWeightedMagnitude, [](const BatchView& v, int32_t f) {
        v.features[f].weightedMagnitude = ComputeWeightedMagnitude(At(v.frames, f, v.n), v.window, v.n);
    });
}

void ComputeLpcAutocorrelation(AnalysisKernel kernel, const FrameBatch& batch, BatchWorkspace& workspace) {
    RunStep(kernel, batch, workspace, &VectorSteps::computeLpcAutocorrelation, [](const BatchView& v, int32_t f) {
        ComputeLpcAutocorrelation(At(v.frames, f, v.n), v.n, v.p, At(v.lpc, f, v.p + 1));
    });
}

void SolveLevinsonDurbin(AnalysisKernel kernel, const FrameBatch& batch, BatchWorkspace& workspace) {
    // One scratch buffer serves the whole batch because the plain form solves the frames one after
    // another.
    float* recursion = workspace.LevinsonScratch();
    RunStep(kernel, batch, workspace, &VectorSteps::solveLevinsonDurbin, [recursion](const BatchView& v, int32_t f) {
        // The plain step works in place on r; step 5's r stays as it was.
        const float* r = At(v.lpc, f, v.p + 1);
        float* coefficients = At(v.coefficients, f, v.p + 1);
        // Copies p + 1 values, lag 0 included, because the recursion needs r[0] as well as the
        // lags it replaces.
        for (int32_t k = 0; k <= v.p; ++k) coefficients[k] = r[k];
        SolveLevinsonDurbin(coefficients, v.p, recursion);
    });
}

void ExtendAutocorrelation(AnalysisKernel kernel, const FrameBatch& batch, BatchWorkspace& workspace) {
    RunStep(kernel, batch, workspace, &VectorSteps::extendAutocorrelation, [](const BatchView& v, int32_t f) {
        // Frames lie n apart in the autocorrelation and model but p + 1 apart in the coefficients.
        ExtendAutocorrelation(At(v.autocorrelation, f, v.n), At(v.coefficients, f, v.p + 1), v.n, v.p,
                              At(v.model, f, v.n));
    });
}

void FindFirstPeaks(AnalysisKernel kernel, const FrameBatch& batch, BatchWorkspace& workspace) {
    RunStep(kernel, batch, workspace, &VectorSteps::findFirstPeaks, [](const BatchView& v, int32_t f) {
        v.autocorrelationPeaks[f] = FindFirstPeak(At(v.autocorrelation, f, v.n), v.n, v.p);
        v.modelPeaks[f] = FindFirstPeak(At(v.model, f, v.n), v.n, v.p);
    });
}

void ComputePeakAgreement(const FrameBatch& batch, BatchWorkspace& workspace) {
    // This step doesn't go through RunStep, so it has to test the batch itself.
    if (!Holds(batch, workspace)) return;
    const BatchView v = workspace.View(batch);
    for (int32_t f = 0; f < v.count; ++f) {
        v.features[f].peakAgreement = ComputePeakAgreement(v.autocorrelationPeaks[f], v.modelPeaks[f]);
    }
}

void CountThresholdCrossings(AnalysisKernel kernel, const FrameBatch& batch, BatchWorkspace& workspace) {
    RunStep(kernel, batch, workspace, &VectorSteps::countThresholdCrossings, [](const BatchView& v, int32_t f) {
        v.features[f].thresholdCrossings = CountThresholdCrossings(At(v.model, f, v.n), v.n);
    });
}

void ComputeExactLags(AnalysisKernel kernel, const int16_t* windowed, BatchWorkspace& workspace, int64_t* lags) {
    const int32_t n = workspace.FrameLength();
    if (const VectorSteps* vector = VectorFormOf(kernel, workspace)) {
        vector->computeExactLags(windowed, n, workspace.Vector(), lags);
        return;
    }
    for (int32_t k = 0; k < n; ++k) {
        int64_t sum = 0;
        // A product of two 16-bit samples is at most 2^30 and fits 32 bits, but two such products
        // already reach 2^31, hence the 64-bit sum. Lag k adds n - k products: with n = 4, lag 3
        // is x[0] * x[3] alone.
        for (int32_t i = 0; i + k < n; ++i) sum += static_cast<int32_t>(windowed[i]) * static_cast<int32_t>(windowed[i + k]);
        lags[k] = sum;
    }
}

int32_t FindFirstPeak(AnalysisKernel kernel, const float* v, int32_t n, int32_t p) {
    // A single sequence has no frame-length bound in the vector form.
    if (const VectorSteps* vector = VectorFormOf(kernel, 2, 0)) return vector->findFirstPeak(v, n, p);
    return FindFirstPeak(v, n, p);
}

int32_t CountThresholdCrossings(AnalysisKernel kernel, const float* model, int32_t n) {
    // The arguments 2 and 0 always pass the size test, so only the kernel and the CPU decide; the
    // real n goes to the routine itself.
    if (const VectorSteps* vector = VectorFormOf(kernel, 2, 0)) return vector->countThresholdCrossingsOf(model, n);
    return CountThresholdCrossings(model, n);
}
