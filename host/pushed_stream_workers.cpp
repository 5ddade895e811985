#include "host/pushed_stream_workers.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <utility>

namespace {

// Four seconds in work per worker: a push of several seconds at once keeps
// every worker busy while the oldest is still being analysed.
constexpr size_t kInWorkSecondsPerThread = 4;
constexpr size_t kMostInWorkSeconds = 64;

StreamAnalysisOptions WorkerOptions(unsigned threads) {
    StreamAnalysisOptions options;
    options.threads = threads;
    options.keepFeatures = true;
    return options;
}

}  // namespace

PushedStreamWorkers::PushedStreamWorkers(const PcmFormat& format, unsigned threads)
    : format_(format),
      options_(WorkerOptions(threads)),
      secondBytes_(SecondBytes(format) * kChunkSeconds),
      inWorkLimit_(std::min(kMostInWorkSeconds, kInWorkSecondsPerThread * std::max(1u, threads))),
      workers_(std::make_unique<ChunkWorkers>(format, options_)) {}

PushedStreamWorkers::~PushedStreamWorkers() { workers_.reset(); }

Chunk* PushedStreamWorkers::FreeChunk() {
    if (free_.empty()) {
        auto chunk = std::make_unique<Chunk>();
        chunk->data.resize((secondBytes_ + 1) / 2);
        // Room for every chunk: giving one back never allocates, so a chunk
        // is never lost to a failure on the way back.
        free_.reserve(pool_.size() + 1);
        pool_.push_back(std::move(chunk));
        free_.push_back(pool_.back().get());
    }
    Chunk* chunk = free_.back();
    free_.pop_back();
    chunk->bytes = 0;
    return chunk;
}

size_t PushedStreamWorkers::TakeFront(CAudioAnalyzer& into) {
    Chunk* chunk = inWork_.front();
    workers_->WaitUntilDone(chunk);
    inWork_.pop_front();
    free_.push_back(chunk);
    if (chunk->failure) std::rethrow_exception(std::exchange(chunk->failure, nullptr));
    if (!into.AppendCompletedSeconds(chunk->results.data(), chunk->features.data(), chunk->results.size()))
        throw std::bad_alloc();
    return chunk->results.size();
}

size_t PushedStreamWorkers::Push(const uint8_t* data, size_t size, CAudioAnalyzer& into) {
    size_t appended = 0;
    for (;;) {
        // A second filled by an earlier push that could not be handed over
        // (out of memory) goes first.
        if (filling_ != nullptr && filling_->bytes == secondBytes_) SubmitFilling();
        if (size == 0) return appended;
        if (filling_ == nullptr) {
            if (inWork_.size() >= inWorkLimit_) {
                appended += TakeFront(into);
            }
            filling_ = FreeChunk();
        }
        const size_t n = std::min(size, secondBytes_ - filling_->bytes);
        std::memcpy(reinterpret_cast<uint8_t*>(filling_->data.data()) + filling_->bytes, data, n);
        filling_->bytes += n;
        data += n;
        size -= n;
    }
}

// Hands the filled second to the workers; where that fails for want of
// memory, it stays filled, and nothing waits for a second not in work.
void PushedStreamWorkers::SubmitFilling() {
    inWork_.push_back(filling_);
    try {
        workers_->Submit(filling_);
    } catch (...) {
        inWork_.pop_back();
        throw;
    }
    filling_ = nullptr;
}

size_t PushedStreamWorkers::TakeAnalysed(CAudioAnalyzer& into, bool wait) {
    // Polled after every push: without a second done since, the workers'
    // lock is left alone.
    const uint64_t doneCount = workers_->DoneCount();
    if (!wait && doneCount == seenDoneCount_) return 0;
    seenDoneCount_ = doneCount;
    size_t appended = 0;
    while (!inWork_.empty() && (wait || workers_->Done(inWork_.front()))) {
        appended += TakeFront(into);
    }
    return appended;
}

void PushedStreamWorkers::Restart() {
    for (Chunk* chunk : inWork_) {
        workers_->WaitUntilDone(chunk);
        chunk->failure = nullptr;
        free_.push_back(chunk);
    }
    inWork_.clear();
    if (filling_ != nullptr) free_.push_back(std::exchange(filling_, nullptr));
}
