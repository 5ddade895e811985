// A stream pushed in blocks of any size, as a media framework delivers it,
// analysed on worker threads one whole second at a time (host/chunk_workers.h);
// its seconds come out in stream order, exactly those one analyzer fed the
// whole stream completes. The bytes after the last whole second wait for the
// next push. Memory stays bounded: at most a fixed number of seconds is in
// work, and a push waits for the oldest one beyond that.
//
// One thread calls it (the one that pushes); not thread-safe otherwise.
#ifndef HARKWAVE_HOST_PUSHED_STREAM_WORKERS_H
#define HARKWAVE_HOST_PUSHED_STREAM_WORKERS_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "analysis/audio_analyzer.h"
#include "host/analysed_format.h"
#include "host/chunk_reader.h"
#include "host/chunk_workers.h"
#include "host/stream_analysis.h"

class PushedStreamWorkers {
public:
    // `threads` workers for interleaved S16LE in `format` (44100 or 48000 Hz,
    // 1 or 2 channels), the per-second features kept. Throws
    // std::system_error when no thread starts.
    PushedStreamWorkers(const PcmFormat& format, unsigned threads);
    // Waits for the seconds in work and drops them.
    ~PushedStreamWorkers();

    PushedStreamWorkers(const PushedStreamWorkers&) = delete;
    PushedStreamWorkers& operator=(const PushedStreamWorkers&) = delete;

    unsigned Threads() const { return options_.threads; }
    const PcmFormat& Format() const { return format_; }

    // Appends `size` bytes of the stream; every second they complete goes to
    // the workers. Where the seconds in work reach the limit, the oldest is
    // waited for and appended to `into` first. Returns the seconds appended.
    size_t Push(const uint8_t* data, size_t size, CAudioAnalyzer& into);
    // Appends the analysed seconds at the front to `into`, in stream order:
    // those already done, or with `wait` every second pushed. Returns how
    // many. Throws std::bad_alloc where a worker or `into` ran out of memory
    // (that second and the ones before it are out of work then).
    size_t TakeAnalysed(CAudioAnalyzer& into, bool wait);
    // Drops the partial second and every second in work (after waiting for
    // them): the next push starts a new stream.
    void Restart();

private:
    Chunk* FreeChunk();
    void SubmitFilling();
    size_t TakeFront(CAudioAnalyzer& into);  // the oldest second in work, once done

    const PcmFormat format_;
    StreamAnalysisOptions options_;
    const size_t secondBytes_;
    const size_t inWorkLimit_;
    // Declared before the workers, so that the workers stop before the chunks go.
    ChunkPool pool_;
    std::vector<Chunk*> free_;
    std::deque<Chunk*> inWork_;  // stream order
    Chunk* filling_ = nullptr;   // the second being pushed, not yet in work
    uint64_t seenDoneCount_ = 0;
    std::unique_ptr<ChunkWorkers> workers_;
};

#endif
