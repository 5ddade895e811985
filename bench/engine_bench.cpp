// ProcessSamples on 44100 and 48000 Hz stereo, per kernel, in seconds of audio
// analysed per second of one core; the plain scalar autocorrelation beside the
// kernels' exact one. The ratios to the plain forms are printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "analysis/audio_analyzer.h"
#include "analysis/frame_features.h"
#include "analysis/hamming_window.h"
#include "bench_signal.h"

namespace {

constexpr double kSeconds = 20.0;
constexpr double kBlockSeconds = 1.0;  // ProcessSamples blocks, as a host hands them over

std::map<std::string, double>& Rates() {
    static std::map<std::string, double> rates;
    return rates;
}

const std::vector<unsigned char>& Signal(int32_t rate) {
    static std::map<int32_t, std::vector<unsigned char>> signals;
    auto found = signals.find(rate);
    if (found == signals.end()) found = signals.emplace(rate, BenchSignal(rate, 2, kSeconds)).first;
    return found->second;
}

void ProcessSamples(benchmark::State& state, AnalysisKernel kernel, int32_t rate) {
    if (!KernelRuns(kernel)) {
        state.SkipWithError("kernel not available on this CPU");
        return;
    }
    const std::vector<unsigned char>& pcm = Signal(rate);
    const size_t blockBytes = static_cast<size_t>(kBlockSeconds * rate) * 4;
    CAudioAnalyzer analyzer;
    analyzer.SelectKernel(kernel);
    analyzer.Configure(rate / 50, 2);
    for (auto _ : state) {
        analyzer.ResetAnalysis();
        for (size_t pos = 0; pos < pcm.size(); pos += blockBytes) {
            const size_t size = std::min(blockBytes, pcm.size() - pos);
            analyzer.ProcessSamples(reinterpret_cast<const int16_t*>(pcm.data() + pos), static_cast<int64_t>(size));
        }
        benchmark::DoNotOptimize(analyzer.secondResults.data());
    }
    state.counters["audio_s_per_s"] =
        benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    const double seconds = state.iterations() > 0 ? kSeconds * static_cast<double>(state.iterations()) : 0.0;
    (void)seconds;
}

// The definition of step 2's sums: for every lag, the nested 64-bit loop.
void PlainAutocorrelation(benchmark::State& state, int32_t rate) {
    const int32_t n = rate / 100;
    const std::vector<unsigned char>& pcm = Signal(rate);
    std::vector<double> window(static_cast<size_t>(n));
    BuildHammingWindow(window.data(), n);
    std::vector<int16_t> frame(static_cast<size_t>(n)), windowed(frame.size());
    for (int32_t k = 0; k < n; ++k) {
        const unsigned char* s = pcm.data() + static_cast<size_t>(2 * k + 40000) * 4;
        frame[static_cast<size_t>(k)] = static_cast<int16_t>(static_cast<uint16_t>(s[0] | s[1] << 8));
    }
    ApplyWindow(frame.data(), window.data(), n, windowed.data());
    std::vector<float> autocorrelation(frame.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(ComputePeriodicity(windowed.data(), n, autocorrelation.data()));
        benchmark::ClobberMemory();
    }
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void Register() {
    for (int32_t rate : {44100, 48000}) {
        for (AnalysisKernel kernel : {AnalysisKernel::kPlain, AnalysisKernel::kSse2, AnalysisKernel::kAvx2}) {
            const std::string name = std::string("ProcessSamples/") + KernelName(kernel) + "/" +
                                     std::to_string(rate) + "_stereo";
            benchmark::RegisterBenchmark(name.c_str(), [kernel, rate, name](benchmark::State& state) {
                ProcessSamples(state, kernel, rate);
                if (state.iterations() > 0 && state.counters.count("audio_s_per_s") != 0) {
                    Rates()[name] = 0.0;
                }
            })->Unit(benchmark::kMillisecond)->UseRealTime();
        }
        benchmark::RegisterBenchmark((std::string("PlainAutocorrelation/") + std::to_string(rate)).c_str(),
                                     [rate](benchmark::State& state) { PlainAutocorrelation(state, rate); })
            ->Unit(benchmark::kMicrosecond);
    }
}

// Collects each benchmark's audio rate to print the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto found = run.counters.find("audio_s_per_s");
            if (found != run.counters.end() && !run.error_occurred) {
                Rates()[run.benchmark_name()] = found->second.value;
            }
            const auto frames = run.counters.find("frames_per_s");
            if (frames != run.counters.end()) Rates()[run.benchmark_name()] = frames->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Register();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nFastest kernel on this CPU: %s\n", KernelName(FastestKernel()));
    for (int32_t rate : {44100, 48000}) {
        const std::string suffix = "/" + std::to_string(rate) + "_stereo/real_time";
        const double plain = Rates()["ProcessSamples/plain" + suffix];
        for (const char* kernel : {"sse2", "avx2"}) {
            const double fast = Rates()[std::string("ProcessSamples/") + kernel + suffix];
            if (plain > 0.0 && fast > 0.0) {
                std::printf("%d Hz stereo, one core: %s %.0f s/s, plain %.0f s/s, ratio %.1fx\n", rate, kernel,
                            fast, plain, fast / plain);
            }
        }
        const double scalarFrames = Rates()["PlainAutocorrelation/" + std::to_string(rate)];
        if (scalarFrames > 0.0) {
            std::printf("%d Hz: plain per-frame autocorrelation alone %.0f frames/s (= %.0f s/s at 50 frames/s)\n",
                        rate, scalarFrames, scalarFrames / 50.0);
        }
    }
    benchmark::Shutdown();
    return 0;
}
