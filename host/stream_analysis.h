// Feeds a PCM stream to an analyzer, on one thread or on several.
//
// Seconds are independent: pooling restarts every 50 analysis frames counted
// from the start of the stream, and the engine is deterministic. So the stream
// is cut at whole-second byte offsets, each chunk is analysed from a fresh state
// by a worker's own analyzer, and the chunks' seconds are appended in stream
// order to the caller's analyzer, which then analyses the partial tail itself.
// Its secondResults (and secondFeatureLog when kept) end up exactly as if it had
// been given the whole stream. Memory stays bounded: a fixed number of chunks
// is in flight at a time. Data read only in order (a pipe) is read ahead by a
// thread of its own, which hands each second to the workers while the caller
// gathers the earlier ones. Data that can be read at any offset (a file) is
// cut into ranges of whole seconds that each worker reads itself, so that no
// thread copies the whole stream for the others.
#ifndef HARKWAVE_HOST_STREAM_ANALYSIS_H
#define HARKWAVE_HOST_STREAM_ANALYSIS_H

#include <cstddef>
#include <cstdint>
#include <functional>

#include "analysis/audio_analyzer.h"
#include "host/analysed_format.h"
#include "host/host_units.h"

// Next bytes of the PCM data, at most n; fewer only at its end (0 at the end).
// With several threads it is called on a reading thread, one call at a time;
// what it throws reaches the caller once the seconds read before are in.
using PcmRead = std::function<size_t(void* buffer, size_t n)>;
// Up to n bytes of the PCM data from `offset` (counted from the start of the
// data), callable from any thread at once; fewer only at the end of the data,
// or where reading stopped (a failure, an interruption): then the stream ends there.
using PcmReadAt = std::function<size_t(uint64_t offset, void* buffer, size_t n)>;
// Bytes consumed so far; called now and then from the calling thread.
using ProgressUpdate = std::function<void(uint64_t bytesRead)>;
// Called on the calling thread whenever seconds may have been added to the
// analyzer's secondResults (and secondFeatureLog); it may take them out.
using SecondsReady = std::function<void(CAudioAnalyzer& analyzer)>;

struct StreamAnalysisOptions {
    size_t blockBytes = 1 << 20;  // bytes per ProcessSamples call
    unsigned threads = 1;       // 1: the caller's thread analyses
    // With one thread: read the next block on a second thread while the
    // engine analyses this one (worth it only with a second CPU to run on,
    // and only for blocks of 64 KiB and more).
    bool readAhead = false;
    bool keepFeatures = false;  // fill secondFeatureLog
    // With several threads, when set: the data is `rangeBytes` long and the
    // workers read their own ranges of it with readAt; `read` is not called.
    PcmReadAt readAt;
    uint64_t rangeBytes = 0;
    ProgressUpdate progress;
    SecondsReady secondsReady;
    // When set, receives the time spent inside ProcessSamples, summed over
    // the threads (seconds).
    double* engineSeconds = nullptr;
};

// Configures `analyzer` for `format` as the filter would and analyses the whole
// stream. Returns the number of bytes analysed.
uint64_t AnalyzeStream(CAudioAnalyzer& analyzer, const PcmFormat& format, const PcmRead& read,
                       const StreamAnalysisOptions& options);

// Bytes of one second of input: 50 analysis frames.
inline size_t SecondBytes(const PcmFormat& format) {
    return static_cast<size_t>(SecondBytes(format.sampleRate, format.channels));
}

#endif
