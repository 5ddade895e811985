// Speed of the result handling on large stores: a result file of a million
// segments read, merged and reported; commits into a growing store.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "results/commit_segment.h"
#include "results/merge_segments.h"
#include "results/report_segments.h"
#include "results/result_file_reader.h"
#include "results/result_file_writer.h"

namespace {

// Does next to nothing per call, so the benchmarks time the reporting itself. Handing sum to
// DoNotOptimize keeps the calls from being optimised away.
class CountingReceiver final : public ResultReceiver {
public:
    void AddResult(uint32_t, int32_t, int64_t time, int32_t value) override {
        sum += time + value;
        ++calls;
    }
    int64_t sum = 0;
    int64_t calls = 0;
};

// segments touching segments of `seconds` records each, classes cycling.
std::vector<Segment> TouchingStore(int64_t segments, int64_t seconds) {
    std::vector<Segment> store;
    store.reserve(static_cast<size_t>(segments));
    for (int64_t i = 0; i < segments; ++i) {
        // Each segment stops where the next starts: with 10 seconds each they are 0 to 10, 10 to
        // 20 and so on.
        Segment segment(i * seconds, (i + 1) * seconds);
        for (int64_t s = 0; s < seconds; ++s) {
            SecondResult r;
            // Neighbouring seconds within a segment differ in class, in keeping with the run
            // length of 1 set below. For i = 0 the classes go 1, 2, 3, 1; for i = 1 they start at
            // 2.
            r.classId = static_cast<int32_t>((i + s) % 3 + 1);
            // Run bounds count from the start of the segment, not from the start of the store.
            r.runStart = static_cast<int32_t>(s);
            r.runEnd = static_cast<int32_t>(s + 1);
            r.runLength = 1;
            r.confidence = 0.92;
            segment.results.push_back(r);
        }
        store.push_back(std::move(segment));
    }
    return store;
}

void BM_ParseMergeReport(benchmark::State& state) {
    // The text is formatted once, outside the timing; each pass parses it into a new, empty store.
    const std::string text = FormatResultFile(TouchingStore(state.range(0), 1));
    for (auto _ : state) {
        std::vector<Segment> store;
        ParseResultFile(text, store);
        CountingReceiver receiver;
        ReportSegments(store, &receiver, 0);
        benchmark::DoNotOptimize(receiver.sum);
    }
    // Items are segments, so the runs with 1000 and 1000000 can be compared per segment.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseMergeReport)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_LoadFileMergeReport(benchmark::State& state) {
    // A relative path: the file is written to the working directory and removed after the loop.
    const std::string path = "harkwave-bench-result-file.txt";
    if (!WriteResultFile(path.c_str(), TouchingStore(state.range(0), 1))) {
        state.SkipWithError("cannot write the result file");
        return;
    }
    for (auto _ : state) {
        std::vector<Segment> store;
        LoadResultFile(path.c_str(), store);
        CountingReceiver receiver;
        ReportSegments(store, &receiver, 0);
        benchmark::DoNotOptimize(receiver.sum);
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadFileMergeReport)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A million announced segments that the file does not hold.
void BM_ParseAnnouncedOnly(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<Segment> store;
        // The text announces 2147483647 segments, the largest int32_t, and ends there, so the time
        // shows what a large count costs without any data behind it.
        ParseResultFile("2147483647\n", store);
        benchmark::DoNotOptimize(store.data());
    }
}
BENCHMARK(BM_ParseAnnouncedOnly)->Unit(benchmark::kMillisecond);

void BM_MergeChain(benchmark::State& state) {
    const std::vector<Segment> original = TouchingStore(state.range(0), 10);
    for (auto _ : state) {
        // Merging changes the store, so each pass needs a new copy of the original; the pause
        // keeps the copying out of the measured time.
        state.PauseTiming();
        std::vector<Segment> store = original;
        state.ResumeTiming();
        MergeSegments(store);
        benchmark::DoNotOptimize(store.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MergeChain)->Arg(100000)->Unit(benchmark::kMillisecond);

// Hour-long stretches committed in time order, as a host's cycle does.
void BM_CommitInOrder(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<Segment> store;
        // The store starts empty and grows by commits, so the time per item is an average over all
        // sizes up to the argument.
        for (int64_t i = 0; i < state.range(0); ++i) {
            std::vector<SecondResult> list(1);
            list[0].classId = 2;
            int64_t stop = (i + 1) * 60;
            // Commit i runs from i * 60 to (i + 1) * 60, so 0 to 60 is followed by 60 to 120, each
            // starting where the last one stopped.
            CommitSegment(list, store, i * 60, stop);
        }
        benchmark::DoNotOptimize(store.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CommitInOrder)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
