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
// thread copies the whole stream for the others. Data that decodes from any
// offset (a compressed file) is cut the same way, each worker decoding its own
// ranges, and a range is taken only where the bytes its worker decoded just
// before it equal the end of the range before: every seam is checked.
#ifndef HARKWAVE_HOST_STREAM_ANALYSIS_H
#define HARKWAVE_HOST_STREAM_ANALYSIS_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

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
// A reader of the PCM data of one worker's own (a decoder of its own over the
// same file), used by one thread at a time.
class PcmRangeReader {
public:
    virtual ~PcmRangeReader() = default;
    // Up to n bytes from `offset` (whole frames), fastest onward from where the
    // last read ended; fewer only at the end of the data or where reading
    // stopped (then Failed() may tell why it cannot be trusted from there on).
    virtual size_t ReadAt(uint64_t offset, void* buffer, size_t n) = 0;
    virtual bool Failed() const = 0;
    // From another thread, while it may be reading: what it reads is no
    // longer wanted, so it may stop at once (giving fewer bytes).
    virtual void Abandon() {}
};
// A new reader, on the thread that will use it; null when none can be made.
using OpenPcmRangeReader = std::function<std::unique_ptr<PcmRangeReader>()>;
// Bytes consumed so far; called now and then from the calling thread.
using ProgressUpdate = std::function<void(uint64_t bytesRead)>;
// Called on the calling thread whenever seconds may have been added to the
// analyzer's secondResults (and secondFeatureLog); it may take them out.
using SecondsReady = std::function<void(CAudioAnalyzer& analyzer)>;

// What became of ranges read with openRangeReader.
struct CheckedRanges {
    uint64_t taken = 0;       // ranges spliced in, each after its seam was checked
    bool inOrder = false;     // from some range on, the data was read in order instead
    uint64_t inOrderFrom = 0;  // from this byte
};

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
    // With several threads, when set (and readAt is not): the workers read
    // their own ranges of whole seconds, each with a reader of its own, planned
    // over `rangeBytes` (then an estimate: the last range reads to the end). A
    // range is taken only where the `seamBytes` (whole frames, at most a
    // second) its reader gives just before it equal the last `seamBytes` of the
    // range before, and its reader did not fail; from the first range that is
    // not, the data comes from `read` instead, the bytes already analysed
    // skipped, as if it had been read in order from the start.
    OpenPcmRangeReader openRangeReader;
    size_t seamBytes = 0;
    CheckedRanges* checkedRanges = nullptr;  // when set, told what became of them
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

// Seam bytes that check a decoded range (options.seamBytes): a quarter second.
inline size_t SeamBytes(const PcmFormat& format) {
    return static_cast<size_t>(format.sampleRate / 4) * 2 * static_cast<size_t>(format.channels);
}

#endif
