// ProcessSamples on 44100 and 48000 Hz stereo with every kernel, in seconds of
// audio analysed per second of one core, on the test signal and on the same
// four times as loud (in 1 s blocks, and with the fastest
// kernel also in 4096-byte blocks), the exact autocorrelation of one frame as
// the nested 64-bit loop and in each kernel's form, and each frame step alone
// on a full batch at 48000 Hz in every kernel (frames per second). The summary at
// the end prints the ratios to the plain forms; with repetitions, each
// benchmark's best run counts (other load on the machine only slows runs down).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "analysis/audio_analyzer.h"
#include "analysis/frame_batch.h"
#include "analysis/frame_features.h"
#include "analysis/hamming_window.h"
#include "tests/support/synthetic_pcm.h"

namespace {

// Sets the length of the generated signal and converts iterations into seconds of audio in
// ProcessSamples. WindowedFrame and FrameStep start reading 5 s in, so the signal has to reach
// well past that point.
constexpr double kSeconds = 20.0;
constexpr double kBlockSeconds = 1.0;  // ProcessSamples blocks, as a host hands them over
// At four bytes per stereo frame this is 1024 frames, about 21.3 ms at 48000 Hz.
constexpr size_t kSmallBlockBytes = 4096;  // as GStreamer's parsers hand them over
const int32_t kRates[] = {44100, 48000};

const std::vector<unsigned char>& Signal(int32_t rate) {
    // Generated once per rate and kept until the program ends. Callers fetch it before their timed
    // loops, so generation is not measured, and a map's references stay valid when another rate is
    // added.
    static std::map<int32_t, std::vector<unsigned char>> signals;
    auto found = signals.find(rate);
    if (found == signals.end()) found = signals.emplace(rate, SyntheticPcm(rate, 2, kSeconds, 12345)).first;
    return found->second;
}

// The same signal four times as loud, clipped at full scale: music as it is
// mastered today, where 32-bit sums of the exact autocorrelation hold only a
// few pairs.
const std::vector<unsigned char>& LoudSignal(int32_t rate) {
    static std::map<int32_t, std::vector<unsigned char>> signals;
    auto found = signals.find(rate);
    if (found == signals.end()) {
        // A copy, because Signal's cached bytes must stay as they are for the normal runs.
        std::vector<unsigned char> pcm = Signal(rate);
        for (size_t i = 0; i + 1 < pcm.size(); i += 2) {
            // The low byte comes first. Going through uint16_t to int16_t restores the sign: bytes
            // 0x00 0x80 give 0x8000, which is -32768.
            const int32_t v = static_cast<int16_t>(static_cast<uint16_t>(pcm[i] | pcm[i + 1] << 8));
            // Scaled in 32 bits and clamped before it goes back into two bytes, so loud samples
            // clip instead of wrapping: 10000 becomes 40000 and is stored as 32767, -9000 becomes
            // -36000 and is stored as -32768.
            const int32_t loud = std::max(-32768, std::min(32767, 4 * v));
            pcm[i] = static_cast<unsigned char>(loud & 0xff);
            pcm[i + 1] = static_cast<unsigned char>((loud >> 8) & 0xff);
        }
        found = signals.emplace(rate, std::move(pcm)).first;
    }
    return found->second;
}

const std::vector<unsigned char>& SignalOf(int32_t rate, bool loud) { return loud ? LoudSignal(rate) : Signal(rate); }

// One iteration analyses the whole signal, cut into blocks of blockBytes. Setting up the analyzer
// stays outside the timed loop; resetting it is inside.
void ProcessSamples(benchmark::State& state, AnalysisKernel kernel, int32_t rate, size_t blockBytes, bool loud) {
    if (!KernelRuns(kernel)) {
        state.SkipWithError("kernel not available on this CPU");
        return;
    }
    const std::vector<unsigned char>& pcm = SignalOf(rate, loud);
    CAudioAnalyzer analyzer;
    analyzer.SelectKernel(kernel);
    // rate / 50 input frames are 20 ms, 960 at 48000 Hz. The frame benchmarks below cover the same
    // 20 ms with rate / 100 samples, because they take every second input frame.
    analyzer.Configure(rate / 50, 2);
    for (auto _ : state) {
        // Without the reset, each iteration would continue the previous one and its per-second
        // results would pile up instead of repeating the same work.
        analyzer.ResetAnalysis();
        for (size_t pos = 0; pos < pcm.size(); pos += blockBytes) {
            // The last block is cut to what remains, so the read never passes the end of the
            // signal. The size handed over is in bytes, although the pointer is to 16-bit samples.
            const size_t size = std::min(blockBytes, pcm.size() - pos);
            analyzer.ProcessSamples(reinterpret_cast<const int16_t*>(pcm.data() + pos), static_cast<int64_t>(size));
        }
        benchmark::DoNotOptimize(analyzer.SecondResults().data());
    }
    // kIsRate divides the total by the measured time: 10 iterations of 20 s in 2 s of running time
    // give 100 s of audio per second.
    state.counters["audio_s_per_s"] =
        benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// One windowed frame from the middle of the signal.
std::vector<int16_t> WindowedFrame(int32_t rate, bool loud) {
    const int32_t n = rate / 100;
    const std::vector<unsigned char>& pcm = SignalOf(rate, loud);
    std::vector<double> window(static_cast<size_t>(n));
    BuildHammingWindow(window.data(), n);
    std::vector<int16_t> frame(static_cast<size_t>(n)), windowed(frame.size());
    for (int32_t k = 0; k < n; ++k) {
        // Reads the first channel of every second stereo frame, from 5 s into the signal. At 48000
        // Hz, k = 1 is input frame 240002, byte 960008.
        const unsigned char* s = pcm.data() + static_cast<size_t>(2 * k + 5 * rate) * 4;
        frame[static_cast<size_t>(k)] = static_cast<int16_t>(static_cast<uint16_t>(s[0] | s[1] << 8));
    }
    ApplyWindow(frame.data(), window.data(), n, windowed.data());
    return windowed;
}

// Step 2's exact sums: the plain kernel is the nested 64-bit loop.
void ExactAutocorrelation(benchmark::State& state, AnalysisKernel kernel, int32_t rate, bool loud) {
    if (!KernelRuns(kernel)) {
        state.SkipWithError("kernel not available on this CPU");
        return;
    }
    const std::vector<int16_t> windowed = WindowedFrame(rate, loud);
    const int32_t n = static_cast<int32_t>(windowed.size());
    BatchWorkspace workspace;
    // The second argument is p, the linear-prediction order: 24 for n = 480 and 22 for n = 441.
    // Allocating here keeps it out of the measured time.
    workspace.Allocate(n, n / 20);
    std::vector<int64_t> lags(windowed.size());
    for (auto _ : state) {
        ComputeExactLags(kernel, windowed.data(), workspace, lags.data());
        // The input is the same in every iteration, so without these two barriers the compiler
        // could drop or merge the repeated work.
        benchmark::DoNotOptimize(lags.data());
        benchmark::ClobberMemory();
    }
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// One step on a batch of kBatchFrames frames of the signal, the steps before
// it already computed in the same kernel.
struct NamedStep {
    const char* name;
    void (*step)(AnalysisKernel, const FrameBatch&, BatchWorkspace&);
};
const NamedStep kSteps[] = {
    {"ApplyWindow", ApplyWindow},
    {"ComputePeriodicity", ComputePeriodicity},
    {"CountZeroCrossings", CountZeroCrossings},
    {"ComputeWeightedMagnitude", ComputeWeightedMagnitude},
    {"ComputeLpcAutocorrelation", ComputeLpcAutocorrelation},
    {"SolveLevinsonDurbin", SolveLevinsonDurbin},
    {"ExtendAutocorrelation", ExtendAutocorrelation},
    {"FindFirstPeaks", FindFirstPeaks},
    {"CountThresholdCrossings", CountThresholdCrossings},
};

// Times one step in isolation. The batch is prepared once, and the step then rewrites its own
// outputs in the workspace on every iteration.
void FrameStep(benchmark::State& state, AnalysisKernel kernel, int32_t rate, const NamedStep& step) {
    if (!KernelRuns(kernel)) {
        state.SkipWithError("kernel not available on this CPU");
        return;
    }
    const int32_t n = rate / 100;
    const std::vector<unsigned char>& pcm = Signal(rate);
    std::vector<double> window(static_cast<size_t>(n));
    BuildHammingWindow(window.data(), n);
    std::vector<int16_t> frames(static_cast<size_t>(kBatchFrames) * static_cast<size_t>(n));
    for (size_t k = 0; k < frames.size(); ++k) {
        // k runs across the whole batch, so the frames follow each other in time without overlap:
        // frame 1 begins at k = n, which is 2n input frames after frame 0.
        const unsigned char* s = pcm.data() + (2 * k + static_cast<size_t>(5 * rate)) * 4;
        frames[k] = static_cast<int16_t>(static_cast<uint16_t>(s[0] | s[1] << 8));
    }
    BatchWorkspace workspace;
    workspace.Allocate(n, n / 20);
    const FrameBatch batch{frames.data(), kBatchFrames, window.data()};
    // Runs the full chain once, so whichever step is measured finds the results of the earlier
    // ones in the workspace.
    AnalyzeFrames(kernel, batch, workspace);
    for (auto _ : state) {
        step.step(kernel, batch, workspace);
        benchmark::ClobberMemory();
    }
    // One iteration handles the whole batch, so it counts as kBatchFrames frames.
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBatchFrames,
                                                        benchmark::Counter::kIsRate);
}

// Register names the benchmarks with this function and main looks their rates up with it, so both
// sides change together. A name built by hand in one place would leave its ratio out of the
// summary.
std::string Name(const char* what, AnalysisKernel kernel, int32_t rate) {
    return std::string(what) + "/" + KernelName(kernel) + "/" + std::to_string(rate) + "_stereo";
}

std::string SmallBlocksName(int32_t rate) {
    return Name("ProcessSamples", FastestKernel(), rate) + "/" + std::to_string(kSmallBlockBytes) + "_byte_blocks";
}

std::string LoudName(const char* what, AnalysisKernel kernel, int32_t rate) {
    return Name(what, kernel, rate) + "_loud";
}

void Register() {
    for (int32_t rate : kRates) {
        for (bool loud : {false, true}) {
            for (AnalysisKernel kernel : kEveryKernel) {
                // One second of 16-bit stereo in bytes: 44100 * 4 = 176400 at 44100 Hz.
                const size_t secondBlocks = static_cast<size_t>(kBlockSeconds * rate) * 4;
                const std::string name = loud ? LoudName("ProcessSamples", kernel, rate) : Name("ProcessSamples", kernel, rate);
                benchmark::RegisterBenchmark(name.c_str(),
                                             [kernel, rate, secondBlocks, loud](benchmark::State& state) {
                                                 // The lambda runs after Register has returned, so
                                                 // the loop variables are captured by value.
                                                 ProcessSamples(state, kernel, rate, secondBlocks, loud);
                                             })
                    ->Unit(benchmark::kMillisecond);
            }
        }
        const AnalysisKernel fastest = FastestKernel();
        benchmark::RegisterBenchmark(SmallBlocksName(rate).c_str(),
                                     [fastest, rate](benchmark::State& state) {
                                         ProcessSamples(state, fastest, rate, kSmallBlockBytes, false);
                                     })
            ->Unit(benchmark::kMillisecond);
        for (bool loud : {false, true}) {
            for (AnalysisKernel kernel : kEveryKernel) {
                const std::string name =
                    loud ? LoudName("ExactAutocorrelation", kernel, rate) : Name("ExactAutocorrelation", kernel, rate);
                benchmark::RegisterBenchmark(name.c_str(),
                                             [kernel, rate, loud](benchmark::State& state) {
                                                 ExactAutocorrelation(state, kernel, rate, loud);
                                             })
                    ->Unit(benchmark::kMicrosecond);
            }
        }
    }
    for (const NamedStep& step : kSteps) {
        for (AnalysisKernel kernel : kEveryKernel) {
            // These names carry no "_stereo" ending and main does not look them up: they show in
            // the benchmark table but not in the summary.
            const int32_t rate = 48000;
            benchmark::RegisterBenchmark((std::string("FrameStep/") + step.name + "/" + KernelName(kernel) + "/" +
                                          std::to_string(rate)).c_str(),
                                         [kernel, rate, &step](benchmark::State& state) {
                                             // Capturing step by reference works because it refers
                                             // to an element of kSteps, which lives as long as the
                                             // program.
                                             FrameStep(state, kernel, rate, step);
                                         })
                ->Unit(benchmark::kMicrosecond);
        }
    }
}

// The best rate of every benchmark, for the ratios.
std::map<std::string, double>& BestRates() {
    // Filled by RatioReporter and read by main. Looking up a missing name with [] adds 0.0, which
    // main takes to mean that the benchmark did not run.
    static std::map<std::string, double> rates;
    return rates;
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Leaves out kernels that were skipped with an error, and the mean, median and
            // deviation rows that repetitions add, which are not runs of their own.
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            for (const char* counter : {"audio_s_per_s", "frames_per_s"}) {
                const auto found = run.counters.find(counter);
                if (found == run.counters.end()) continue;
                // The name comes without the repetition suffix, so repeated runs share one entry:
                // rates of 210, 230 and 220 leave 230.
                double& best = BestRates()[run.run_name.function_name];
                best = std::max(best, found->second.value);
            }
        }
        // The base class still prints the usual table; this class only listens in.
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

// Initialize takes the library's own flags out of the arguments, registration has to come before
// the run, and the summary needs the rates that the run collected.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Register();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nOne core, fastest kernel on this CPU: %s\n", KernelName(FastestKernel()));
    for (int32_t rate : kRates) {
        const double plain = BestRates()[Name("ProcessSamples", AnalysisKernel::kPlain, rate)];
        const double plainLags = BestRates()[Name("ExactAutocorrelation", AnalysisKernel::kPlain, rate)];
        for (AnalysisKernel kernel : kEveryKernel) {
            if (kernel == AnalysisKernel::kPlain) continue;
            const double fast = BestRates()[Name("ProcessSamples", kernel, rate)];
            const double lags = BestRates()[Name("ExactAutocorrelation", kernel, rate)];
            // Both rates are zero-checked, because a command-line filter or an unavailable kernel
            // leaves 0.0, and plain is the divisor. Rates of 6000 and 1500 print 4.0x.
            if (plain > 0.0 && fast > 0.0) {
                std::printf("%d Hz stereo, %s: %.0f s of audio per s, plain %.0f s/s: %.1fx", rate, KernelName(kernel),
                            fast, plain, fast / plain);
                if (plainLags > 0.0 && lags > 0.0) {
                    std::printf("; exact autocorrelation %.1fx the nested loop", lags / plainLags);
                }
                std::printf("\n");
            }
        }
        const double small = BestRates()[SmallBlocksName(rate)];
        if (small > 0.0) {
            std::printf("%d Hz stereo, %s, %zu-byte blocks: %.0f s of audio per s\n", rate,
                        KernelName(FastestKernel()), kSmallBlockBytes, small);
        }
        // The plain kernel is included here, as each kernel is compared with itself: 0.80 means
        // that the loud signal runs at 80 % of the normal signal's rate.
        for (AnalysisKernel kernel : kEveryKernel) {
            const double loud = BestRates()[LoudName("ProcessSamples", kernel, rate)];
            const double quiet = BestRates()[Name("ProcessSamples", kernel, rate)];
            if (loud > 0.0 && quiet > 0.0) {
                std::printf("%d Hz stereo, %s, loud (clipped 4x): %.0f s of audio per s, %.2f of the original's\n", rate,
                            KernelName(kernel), loud, loud / quiet);
            }
        }
    }
    benchmark::Shutdown();
    return 0;
}
