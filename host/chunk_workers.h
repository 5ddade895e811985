// Worker threads that analyse whole-second chunks of one stream, each with an
// analyzer of its own started fresh for every chunk. Seconds are independent
// (pooling restarts every 50 analysis frames counted from the start of the
// stream), so a chunk cut at a whole-second offset and analysed from a fresh
// state gives exactly the seconds one analyzer fed the whole stream gives
// there. The caller hands chunks in and gathers them in whatever order it
// keeps; the workers take them in the order they were submitted.
#ifndef HARKWAVE_HOST_CHUNK_WORKERS_H
#define HARKWAVE_HOST_CHUNK_WORKERS_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "analysis/audio_analyzer.h"
#include "host/analysed_format.h"
#include "host/chunk_reader.h"
#include "host/stream_analysis.h"

// Seconds in one chunk.
constexpr size_t kChunkSeconds = 1;

// ProcessSamples, its time added to *seconds when that is set.
void ProcessTimed(CAudioAnalyzer& analyzer, const int16_t* block, size_t bytes, double* seconds);

// Hands `bytes` to ProcessSamples in blocks of `blockBytes` (timed into
// *seconds when that is set). Every block starts on a 16-bit boundary: with
// an odd block size, the block is copied into `scratch` first.
void FeedBlocks(CAudioAnalyzer& analyzer, const unsigned char* data, size_t bytes, size_t blockBytes,
                std::vector<int16_t>& scratch, double* seconds);

// Configures `analyzer` for `format` as the filter would. An accepted format
// leaves the analyzer inert only when its buffers could not be allocated:
// then nothing would be analysed, and the stream would seem empty, so that
// throws std::bad_alloc.
void ConfigureAnalyzer(CAudioAnalyzer& analyzer, const PcmFormat& format, bool keepFeatures);

// One analyzer for each of options.threads and as many threads running `work`
// on them as start: fewer workers than asked still give the same results.
// Throws what stopped the first thread (std::system_error) when none starts.
void StartWorkers(const PcmFormat& format, const StreamAnalysisOptions& options,
                  std::vector<std::unique_ptr<CAudioAnalyzer>>& analyzers, std::vector<std::thread>& threads,
                  const std::function<void(CAudioAnalyzer&)>& work);

class ChunkWorkers {
public:
    // options.threads workers (blockBytes, keepFeatures and engineSeconds are
    // used too; `options` must outlive the workers). Throws std::system_error
    // when no thread starts.
    ChunkWorkers(const PcmFormat& format, const StreamAnalysisOptions& options);
    // Finishes every chunk submitted, then stops the threads.
    ~ChunkWorkers();

    ChunkWorkers(const ChunkWorkers&) = delete;
    ChunkWorkers& operator=(const ChunkWorkers&) = delete;

    // Queues a chunk of kChunkSeconds whole seconds; it must stay in place
    // until it is done. Its results and features, or its failure (out of
    // memory), are there once it is. Throws std::bad_alloc, the chunk not
    // queued (not to be waited for), when the queue cannot grow.
    void Submit(Chunk* chunk);
    void WaitUntilDone(Chunk* chunk);
    bool Done(const Chunk* chunk);
    // Chunks done so far: a caller that polls compares it with what it saw
    // last, without taking the workers' lock.
    uint64_t DoneCount() const { return doneCount_.load(std::memory_order_acquire); }

private:
    void Analyze(CAudioAnalyzer& analyzer, Chunk& chunk, std::vector<int16_t>& scratch, double* engineSeconds);
    void Run(CAudioAnalyzer& analyzer);

    const StreamAnalysisOptions& options_;
    std::vector<std::unique_ptr<CAudioAnalyzer>> analyzers_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable workAvailable_;
    std::condition_variable chunkDone_;
    std::deque<Chunk*> queue_;
    bool stopping_ = false;
    std::atomic<uint64_t> doneCount_{0};
};

#endif
