/*
 * Analyses chunks on a group of threads, each looping in Run with its own analyzer. Submit queues
 * a chunk, a worker takes it, Analyze writes the seconds or a failure into it, and the done flag,
 * set under the mutex, hands it back to the caller. Until that flag is set the chunk belongs to
 * the worker, so its results must not be read earlier. The helpers before the class feed, time and
 * configure an analyzer and do not depend on the class.
 */
#include "host/chunk_workers.h"

#include <chrono>
#include <algorithm>
#include <cstring>
#include <exception>
#include <new>

namespace {
using Clock = std::chrono::steady_clock;
}  // namespace

void ProcessTimed(CAudioAnalyzer& analyzer, const int16_t* block, size_t bytes, double* seconds) {
    if (!seconds) {
        analyzer.ProcessSamples(block, static_cast<int64_t>(bytes));
        return;
    }
    Clock::time_point start = Clock::now();
    analyzer.ProcessSamples(block, static_cast<int64_t>(bytes));
    *seconds += std::chrono::duration<double>(Clock::now() - start).count();
}

void FeedBlocks(CAudioAnalyzer& analyzer, const unsigned char* data, size_t bytes, size_t blockBytes,
                std::vector<int16_t>& scratch, double* seconds) {
    for (size_t offset = 0; offset < bytes; offset += blockBytes) {
        size_t n = std::min(blockBytes, bytes - offset);
        const unsigned char* block = data + offset;
        // The data starts aligned, so only odd offsets need the copy. With 8 bytes in blocks of 3,
        // the blocks start at 0, 3 and 6, and only the one at 3 goes through scratch, as 2
        // samples. The block size must be above 0 for the loop to advance.
        if (offset % 2 != 0) {
            scratch.resize((n + 1) / 2);
            std::memcpy(scratch.data(), block, n);
            block = reinterpret_cast<const unsigned char*>(scratch.data());
        }
        ProcessTimed(analyzer, reinterpret_cast<const int16_t*>(block), n, seconds);
    }
}

void ConfigureAnalyzer(CAudioAnalyzer& analyzer, const PcmFormat& format, bool keepFeatures) {
    analyzer.Configure(InputFramesPerAnalysisFrame(format.sampleRate), format.channels);
    if (!analyzer.Configured()) throw std::bad_alloc();
    analyzer.KeepSecondFeatures(keepFeatures);
}

void StartWorkers(const PcmFormat& format, const StreamAnalysisOptions& options,
                  std::vector<std::unique_ptr<CAudioAnalyzer>>& analyzers, std::vector<std::thread>& threads,
                  const std::function<void(CAudioAnalyzer&)>& work) {
    // All analyzers are configured before any thread exists, so a failure here leaves no thread to
    // join. Threads hold plain pointers to them, so the analyzers must outlive the threads.
    for (unsigned i = 0; i < options.threads; ++i) {
        analyzers.push_back(std::make_unique<CAudioAnalyzer>());
        ConfigureAnalyzer(*analyzers.back(), format, options.keepFeatures);
    }
    for (unsigned i = 0; i < options.threads; ++i) {
        CAudioAnalyzer* analyzer = analyzers[i].get();
        try {
            // The function is copied into each thread because the reference may be gone once this
            // call returns.
            threads.emplace_back([work, analyzer] { work(*analyzer); });
        } catch (...) {
            if (threads.empty()) {
                analyzers.clear();
                throw;
            }
            // At least one thread runs, and they share one queue, so the work still gets done; the
            // analyzers left over stay idle.
            break;
        }
    }
}

ChunkWorkers::ChunkWorkers(const PcmFormat& format, const StreamAnalysisOptions& options) : options_(options) {
    // Started in the body, when every member, including the mutex and queue that Run uses, is
    // already constructed.
    StartWorkers(format, options, analyzers_, threads_, [this](CAudioAnalyzer& analyzer) { Run(analyzer); });
}

ChunkWorkers::~ChunkWorkers() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    workAvailable_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void ChunkWorkers::Submit(Chunk* chunk) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Chunks are reused, so a flag left from the previous round would let a waiter return
        // before the new analysis.
        chunk->done = false;
        queue_.push_back(chunk);
    }
    workAvailable_.notify_one();
}

void ChunkWorkers::WaitUntilDone(Chunk* chunk) {
    std::unique_lock<std::mutex> lock(mutex_);
    chunkDone_.wait(lock, [chunk] { return chunk->done; });
}

bool ChunkWorkers::Done(const Chunk* chunk) {
    std::lock_guard<std::mutex> lock(mutex_);
    return chunk->done;
}

// The chunk's seconds, all of them: a second the engine could not store
// (out of memory) would shift every later one.
void ChunkWorkers::Analyze(CAudioAnalyzer& analyzer, Chunk& chunk, std::vector<int16_t>& scratch,
                           double* engineSeconds) {
    // The same analyzer serves many chunks; without the reset, seconds of the previous one would
    // remain in its list and be copied again.
    analyzer.ResetAnalysis();
    chunk.failure = nullptr;
    FeedBlocks(analyzer, reinterpret_cast<const unsigned char*>(chunk.data.data()), chunk.bytes,
               options_.blockBytes, scratch, engineSeconds);
    if (analyzer.LostSeconds() != 0) throw std::bad_alloc();
    chunk.results.assign(analyzer.SecondResults().begin(), analyzer.SecondResults().end());
    chunk.features.assign(analyzer.SecondFeatureLog().begin(), analyzer.SecondFeatureLog().end());
}

void ChunkWorkers::Run(CAudioAnalyzer& analyzer) {
    std::vector<int16_t> scratch;
    double engineSeconds = 0.0;
    for (;;) {
        Chunk* chunk = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            workAvailable_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Stopping alone does not end the loop: the queue is emptied first, so destruction
            // completes every submitted chunk.
            if (queue_.empty()) return;
            chunk = queue_.front();
            queue_.pop_front();
        }
        engineSeconds = 0.0;
        try {
            Analyze(analyzer, *chunk, scratch, options_.engineSeconds ? &engineSeconds : nullptr);
        } catch (...) {
            // The chunk is still marked done below, so a waiter wakes and finds the failure
            // instead of blocking forever.
            chunk->failure = std::current_exception();  // an end of this stream, not of the process
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            chunk->done = true;
            // Sums the engine time of all workers, so the total can exceed the elapsed time. The
            // lock keeps their additions apart.
            if (options_.engineSeconds) *options_.engineSeconds += engineSeconds;
        }
        // Raised after the flag is set, so a poller that sees the new count also finds the chunk
        // done.
        doneCount_.fetch_add(1, std::memory_order_release);
        // Waiters may each want a different chunk, and waking just one could pick the wrong one.
        chunkDone_.notify_all();
    }
}
