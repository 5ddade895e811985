// A block size larger than the input costs no more memory than the input:
// every allocation of the program is watched (operator new is replaced here),
// and the largest one must stay near the input's size, whatever --block-bytes
// says, on one thread (with and without reading ahead) and on several.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "host/stream_analysis.h"

namespace {
std::atomic<size_t> largestAllocation{0};
// Allocations of exactly this many bytes are counted.
std::atomic<size_t> countedSize{0};
std::atomic<size_t> countedAllocations{0};
}  // namespace

// GCC takes the replaced pair for a mismatch; malloc and free are the pair.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(size_t n) {
    if (n == countedSize.load()) ++countedAllocations;
    size_t seen = largestAllocation.load();
    while (n > seen && !largestAllocation.compare_exchange_weak(seen, n)) {
    }
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { ::operator delete(p); }

namespace {

TEST(StreamMemory, BlocksLargerThanTheInputCostOnlyTheInput) {
    const PcmFormat format{44100, 2};
    struct Case { size_t inputBytes; unsigned threads; bool readAhead; };
    const Case cases[] = {{600, 1, false}, {600, 1, true}, {600, 4, false},
                          {3 * 176400 + 1000, 1, false}, {3 * 176400 + 1000, 1, true}, {3 * 176400 + 1000, 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.inputBytes) + " bytes, " + std::to_string(c.threads) + " threads" +
                     (c.readAhead ? ", reading ahead" : ""));
        std::vector<unsigned char> input(c.inputBytes);
        for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<unsigned char>(i * 131 + (i >> 9));
        size_t offset = 0;
        PcmRead read = [&](void* buffer, size_t n) {
            n = std::min(n, input.size() - offset);
            std::memcpy(buffer, input.data() + offset, n);
            offset += n;
            return n;
        };
        StreamAnalysisOptions options;
        options.blockBytes = size_t{1} << 30;
        options.threads = c.threads;
        options.readAhead = c.readAhead;
        CAudioAnalyzer analyzer;
        largestAllocation = 0;
        uint64_t analysed = AnalyzeStream(analyzer, format, read, options);
        EXPECT_EQ(analysed, c.inputBytes);
        EXPECT_EQ(analyzer.SecondResults().size(), c.inputBytes / 176400);
        // The buffer doubles as data fills it: at most twice the input, past a
        // small first size.
        EXPECT_LE(largestAllocation.load(), std::max<size_t>(2 * c.inputBytes, 256 * 1024));
    }
}

// A pipe read ahead of slow workers holds a fixed number of whole-second
// chunks, however long the stream: two per worker. It never reads further
// ahead of the seconds the caller has gathered than those chunks hold, and
// makes no more of them.
TEST(StreamMemory, ReadingAheadHoldsAFixedNumberOfChunks) {
    const PcmFormat format{44100, 2};
    const size_t second = SecondBytes(format);
    const unsigned threads = 2;
    const size_t chunks = 2 * threads;
    std::vector<unsigned char> input(40 * second + 777);
    for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<unsigned char>(i * 131 + (i >> 9));
    std::atomic<size_t> gathered{0};  // seconds the caller has taken
    size_t offset = 0;
    PcmRead read = [&](void* buffer, size_t n) {
        n = std::min(n, input.size() - offset);
        EXPECT_LE(offset + n, (gathered.load() + chunks) * second + input.size() % second)
            << "read ahead beyond the chunks in flight";
        std::memcpy(buffer, input.data() + offset, n);
        offset += n;
        return n;
    };
    StreamAnalysisOptions options;
    options.blockBytes = 64;  // slow workers: the reading thread runs ahead
    options.threads = threads;
    options.secondsReady = [&gathered](CAudioAnalyzer& analyzer) {
        gathered += analyzer.SecondResults().size();
        analyzer.DropCompletedSeconds(analyzer.SecondResults().size());
    };
    CAudioAnalyzer analyzer;
    countedAllocations = 0;
    countedSize = second;  // one chunk's buffer
    const uint64_t analysed = AnalyzeStream(analyzer, format, read, options);
    countedSize = 0;
    EXPECT_EQ(analysed, input.size());
    EXPECT_EQ(gathered.load(), 40u);
    EXPECT_GE(countedAllocations.load(), 1u);
    EXPECT_LE(countedAllocations.load(), chunks);
}

}  // namespace
