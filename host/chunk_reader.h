// Reads a stream that comes only in order (a pipe) on a thread of its own,
// into whole-second chunks, ahead of the thread that gathers their seconds, so
// that reading, analysing and gathering overlap. Memory stays bounded: at
// most `chunkLimit` chunks exist, and a chunk is read into again only once the
// caller has released it.
//
// Each whole chunk is handed to `dispatch` on the reading thread as soon as it
// is read (for the workers to analyse it), then queued for Next in stream
// order. The first chunk shorter than a whole one (the tail, perhaps empty)
// ends the stream: it is queued but not dispatched, and nothing more is read.
#ifndef HARKWAVE_HOST_CHUNK_READER_H
#define HARKWAVE_HOST_CHUNK_READER_H

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "analysis/audio_analyzer.h"
#include "host/stream_analysis.h"

// Reads until `n` bytes are in or the data ends.
size_t ReadFull(const PcmRead& read, unsigned char* buffer, size_t n);

// One whole-second chunk of the stream and, once analysed, its seconds.
struct Chunk {
    std::vector<int16_t> data;
    size_t bytes = 0;
    bool done = false;
    std::vector<SecondResult> results;
    std::vector<SecondFeatures> features;
    std::exception_ptr failure;  // what stopped its analysis, for the caller to rethrow
};

// The chunks' storage. It belongs to the caller and must outlive both the
// reader and whatever `dispatch` hands the chunks to.
using ChunkPool = std::vector<std::unique_ptr<Chunk>>;

class ChunkReader {
public:
    // Starts the reading thread; throws std::system_error when it cannot
    // start (nothing has been read then). `read` and `dispatch` are called on
    // that thread only, one call at a time.
    ChunkReader(const PcmRead& read, size_t chunkBytes, unsigned chunkLimit, ChunkPool& pool,
                std::function<void(Chunk*)> dispatch);
    // Stops reading after the read in progress and waits for the thread.
    ~ChunkReader();

    ChunkReader(const ChunkReader&) = delete;
    ChunkReader& operator=(const ChunkReader&) = delete;

    // The next chunk in stream order: a whole one, already dispatched, or the
    // tail (bytes below chunkBytes), after which Next is not called again.
    // Where reading failed, rethrows the failure once every chunk read before
    // it has been taken.
    Chunk* Next();
    // Gives back a chunk taken from Next, to be read into again.
    void Release(Chunk* chunk);

private:
    void Run();
    Chunk* TakeFree();  // nullptr once stopping
    void Queue(Chunk* chunk, bool last);

    const PcmRead& read_;
    const size_t chunkBytes_;
    const unsigned chunkLimit_;
    ChunkPool& pool_;  // grown by the reading thread only
    const std::function<void(Chunk*)> dispatch_;
    std::mutex mutex_;
    std::condition_variable chunkRead_;
    std::condition_variable chunkFree_;
    std::deque<Chunk*> ready_;  // stream order
    std::vector<Chunk*> free_;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::thread thread_;  // last: it starts once everything it uses is there
};

#endif
