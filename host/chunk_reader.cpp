/*
 * Runs one reading thread that fills chunks and passes them to the caller through a queue. A chunk
 * circulates from TakeFree through reading, dispatch and the ready queue to Next, and returns by
 * Release. One mutex guards both lists, the stop flag and the stored failure, while reading and
 * dispatching happen outside it.
 */
#include "host/chunk_reader.h"

#include <utility>

size_t ReadFull(const PcmRead& read, unsigned char* buffer, size_t n) {
    size_t total = 0;
    while (total < n) {
        size_t got = read(buffer + total, n - total);
        // A short read is not the end, as pipes often return less than asked; only 0 ends the
        // loop.
        if (got == 0) break;
        total += got;
    }
    return total;
}

ChunkReader::ChunkReader(const PcmRead& read, size_t chunkBytes, unsigned chunkLimit, ChunkPool& pool,
                         std::function<void(Chunk*)> dispatch)
    : read_(read), chunkBytes_(chunkBytes), chunkLimit_(chunkLimit), pool_(pool), dispatch_(std::move(dispatch)),
      thread_([this] { Run(); }) {}

ChunkReader::~ChunkReader() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    chunkFree_.notify_all();
    thread_.join();
}

Chunk* ChunkReader::Next() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Ready chunks win over a failure, so data read before the error is still delivered. After the
    // tail neither condition comes true again, and another call would block.
    chunkRead_.wait(lock, [this] { return !ready_.empty() || failure_; });
    if (ready_.empty()) std::rethrow_exception(failure_);
    Chunk* chunk = ready_.front();
    ready_.pop_front();
    return chunk;
}

void ChunkReader::Release(Chunk* chunk) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        free_.push_back(chunk);
    }
    chunkFree_.notify_one();
}

Chunk* ChunkReader::TakeFree() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // With a limit of 3, a fourth chunk is never made: the thread sleeps here until Release or
        // the destructor wakes it.
        chunkFree_.wait(lock, [this] { return stopping_ || !free_.empty() || pool_.size() < chunkLimit_; });
        if (stopping_) return nullptr;
        if (!free_.empty()) {
            Chunk* chunk = free_.back();
            free_.pop_back();
            return chunk;
        }
    }
    // A new chunk, made only when every earlier one is in use.
    auto chunk = std::make_unique<Chunk>();
    chunk->data.resize((chunkBytes_ + 1) / 2);  // int16_t storage: 16-bit aligned
    // No lock is needed, since only this thread touches the pool while it runs. Growing the vector
    // moves the pointers, not the chunks, so addresses already handed out stay valid.
    pool_.push_back(std::move(chunk));
    return pool_.back().get();
}

void ChunkReader::Queue(Chunk* chunk, bool last) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ready_.push_back(chunk);
        if (last) stopping_ = true;
    }
    chunkRead_.notify_one();
}

void ChunkReader::Run() {
    try {
        for (;;) {
            Chunk* chunk = TakeFree();
            if (!chunk) return;
            chunk->bytes = ReadFull(read_, reinterpret_cast<unsigned char*>(chunk->data.data()), chunkBytes_);
            // A stream of exactly two chunks gives two whole ones and then an empty tail of 0
            // bytes, which is how the caller learns of the end.
            const bool whole = chunk->bytes == chunkBytes_;
            // Dispatched before it is queued: the caller may wait for its analysis once it sees it.
            if (whole) dispatch_(chunk);
            Queue(chunk, !whole);
            if (!whole) return;
        }
    } catch (...) {
        // The caller's Next rethrows it after the chunks read before it.
        {
            std::lock_guard<std::mutex> lock(mutex_);
            failure_ = std::current_exception();
        }
        chunkRead_.notify_one();
    }
}
