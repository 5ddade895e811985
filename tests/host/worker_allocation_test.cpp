// Memory running out on a worker of the threaded stream analysis: the caller
// gets the failure, as it would on its own thread, and the process goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

#include "analysis/audio_analyzer.h"
#include "host/stream_analysis.h"
#include "tests/support/synthetic_pcm.h"

namespace {
const std::thread::id mainThread = std::this_thread::get_id();
// Armed: the next allocation on any other thread fails, once.
std::atomic<bool> failOnAWorker{false};
}  // namespace

// GCC takes the replaced pair for a mismatch; malloc and free are the pair.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
    if (std::this_thread::get_id() != mainThread && failOnAWorker.exchange(false)) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// With `ranges`, the workers read their own ranges of the data; else the
// caller reads it in order and hands out chunks.
uint64_t Analyze(const std::vector<unsigned char>& pcm, const PcmFormat& format, unsigned threads,
                 CAudioAnalyzer& analyzer, bool ranges = false) {
    size_t at = 0;
    const PcmRead read = [&](void* buffer, size_t n) {
        const size_t take = std::min(n, pcm.size() - at);
        std::copy(pcm.begin() + static_cast<std::ptrdiff_t>(at), pcm.begin() + static_cast<std::ptrdiff_t>(at + take),
                  static_cast<unsigned char*>(buffer));
        at += take;
        return take;
    };
    StreamAnalysisOptions options;
    options.threads = threads;
    options.blockBytes = 4096;
    if (ranges) {
        options.rangeBytes = pcm.size();
        options.readAt = [&pcm](uint64_t offset, void* buffer, size_t n) {
            const size_t take = offset >= pcm.size() ? 0 : std::min(n, pcm.size() - static_cast<size_t>(offset));
            std::copy_n(pcm.begin() + static_cast<std::ptrdiff_t>(offset), take, static_cast<unsigned char*>(buffer));
            return take;
        };
    }
    return AnalyzeStream(analyzer, format, read, options);
}

TEST(WorkerOutOfMemory, ReachesTheCallerAndTheNextStreamIsWhole) {
#if HARKWAVE_CHECK_KERNELS
    // The kernel check's own copy of a batch is allocated on the worker too,
    // and the check ends the process when it cannot have it.
    GTEST_SKIP() << "the kernel check ends the process when it has no memory for its plain form";
#endif
    PcmFormat format;
    format.sampleRate = 44100;
    format.channels = 2;
    const std::vector<unsigned char> pcm = SyntheticPcm(format.sampleRate, format.channels, 12.5, 3);
    CAudioAnalyzer single;
    Analyze(pcm, format, 1, single);
    ASSERT_EQ(single.SecondResults().size(), 12u);

    for (bool ranges : {false, true}) {
        SCOPED_TRACE(ranges ? "ranges read by the workers" : "chunks handed out");
        failOnAWorker = true;
        CAudioAnalyzer failing;
        EXPECT_THROW(Analyze(pcm, format, 3, failing, ranges), std::bad_alloc);
        EXPECT_FALSE(failOnAWorker);  // a worker's allocation did fail

        CAudioAnalyzer again;
        Analyze(pcm, format, 3, again, ranges);
        EXPECT_TRUE(again.SecondResults() == single.SecondResults());
    }
}

}  // namespace
