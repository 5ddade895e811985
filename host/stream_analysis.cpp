#include "host/stream_analysis.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "host/chunk_reader.h"
#include "host/chunk_workers.h"

namespace {

constexpr unsigned kMaxInFlightChunks = 64;
// Ranges read by the workers themselves: enough per worker to even out their
// speeds, few enough that handing them out costs nothing; read in pieces of
// about kRangePieceBytes.
constexpr uint64_t kRangesPerWorker = 8;
constexpr uint64_t kMostRangeSeconds = 16;
constexpr size_t kRangePieceBytes = 256 * 1024;
// Ranges that are decoded: each costs its reader a pre-roll before it, so
// fewer and longer ones; the last one reads to the end of the data.
constexpr uint64_t kDecodedRangesPerWorker = 4;
constexpr uint64_t kMostDecodedRangeSeconds = 64;
constexpr uint64_t kToTheEnd = UINT64_MAX / 2;
// The first decoded range is this short, so that a codec whose seams never
// agree is found out, and decoded in order, after little work.
constexpr uint64_t kFirstDecodedRangeSeconds = 2;
// Below this, handing a block to the reading thread costs more than its copy.
constexpr size_t kReadAheadBlockBytes = 64 * 1024;
// A block buffer starts this small and doubles while the data fills it, so a
// large --block-bytes costs memory only for input that is there.
constexpr size_t kFirstBufferBytes = 64 * 1024;

// Reads up to `blockBytes` into `buffer`, growing it only as the data comes.
size_t ReadBlock(const PcmRead& read, std::vector<int16_t>& buffer, size_t blockBytes) {
    size_t total = 0;
    size_t room = std::min(blockBytes, kFirstBufferBytes);
    for (;;) {
        if (buffer.size() * 2 < room) buffer.resize((room + 1) / 2);
        total += ReadFull(read, reinterpret_cast<unsigned char*>(buffer.data()) + total, room - total);
        if (total < room || room == blockBytes) return total;
        room = blockBytes - room < room ? blockBytes : 2 * room;
    }
}

// A second the analyzer could not store puts every later one a place early.
void CheckNoSecondLost(const CAudioAnalyzer& analyzer, uint64_t lostBefore) {
    if (analyzer.LostSeconds() != lostBefore) throw std::bad_alloc();
}

// Reads whole blocks, on a thread of its own when one can start: Request
// starts the read of the next block, Take waits for it. Without the thread
// (or not asked for one), Take reads on the caller's thread.
class BlockReader {
public:
    BlockReader(const PcmRead& read, size_t blockBytes, bool ownThread) : read_(read), blockBytes_(blockBytes) {
        if (!ownThread) return;
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            // Reading on the caller's thread gives the same bytes.
        }
    }

    ~BlockReader() {
        if (!thread_.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();  // after the read in progress, which writes into the caller's buffer
    }

    BlockReader(const BlockReader&) = delete;
    BlockReader& operator=(const BlockReader&) = delete;

    void Request(std::vector<int16_t>* buffer) {
        if (!thread_.joinable()) {
            buffer_ = buffer;
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            buffer_ = buffer;
            requested_ = true;
        }
        changed_.notify_all();
    }

    // The requested block's bytes: blockBytes, or fewer at the end of the data.
    size_t Take() {
        if (!thread_.joinable()) return ReadBlock(read_, *buffer_, blockBytes_);
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return !requested_; });
        if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
        return got_;
    }

private:
    void Run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return requested_ || stopping_; });
            if (!requested_) return;
            std::vector<int16_t>* buffer = buffer_;
            lock.unlock();
            size_t got = 0;
            std::exception_ptr failure;
            try {
                got = ReadBlock(read_, *buffer, blockBytes_);
            } catch (...) {
                failure = std::current_exception();  // the caller's Take rethrows it
            }
            lock.lock();
            got_ = got;
            failure_ = failure;
            requested_ = false;
            changed_.notify_all();
        }
    }

    const PcmRead& read_;
    const size_t blockBytes_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int16_t>* buffer_ = nullptr;
    bool requested_ = false;
    bool stopping_ = false;
    size_t got_ = 0;
    std::exception_ptr failure_;
    std::thread thread_;
};

uint64_t AnalyzeOnCallerThread(CAudioAnalyzer& analyzer, const PcmRead& read,
                               const StreamAnalysisOptions& options) {
    // int16_t storage keeps every block 16-bit aligned. Two blocks: the engine
    // analyses one while the reader fills the other.
    const bool twoBuffers = options.readAhead && options.blockBytes >= kReadAheadBlockBytes;
    // They grow as the data fills them (ReadBlock).
    std::vector<int16_t> buffers[2];
    // Declared after the buffers, so that its thread stops before they go.
    BlockReader reader(read, options.blockBytes, twoBuffers);
    int current = 0;
    reader.Request(&buffers[current]);
    uint64_t total = 0;
    const uint64_t lostBefore = analyzer.LostSeconds();
    for (;;) {
        size_t got = reader.Take();
        if (got == 0) break;
        const bool last = got < options.blockBytes;
        const int next = twoBuffers ? 1 - current : current;
        if (!last && twoBuffers) reader.Request(&buffers[next]);
        ProcessTimed(analyzer, buffers[current].data(), got, options.engineSeconds);
        CheckNoSecondLost(analyzer, lostBefore);
        if (options.secondsReady) options.secondsReady(analyzer);
        total += got;
        if (options.progress) options.progress(total);
        if (last) break;
        if (!twoBuffers) reader.Request(&buffers[next]);
        current = next;
    }
    return total;
}

// Reads the stream on a thread of its own (ChunkReader), which hands each
// whole second to the workers; the caller gathers the seconds in stream order.
uint64_t AnalyzeInChunks(CAudioAnalyzer& analyzer, const PcmFormat& format, const PcmRead& read,
                         const StreamAnalysisOptions& options) {
    const size_t chunkBytes = SecondBytes(format) * kChunkSeconds;
    // Two chunks per worker: the oldest may still be in work while the others run.
    const unsigned inFlightLimit = std::min(kMaxInFlightChunks, 2 * options.threads);
    // Declared first, so that the reader, then the workers, stop before the chunks go.
    ChunkPool pool;
    std::unique_ptr<ChunkWorkers> workers;
    std::unique_ptr<ChunkReader> reader;
    try {
        workers = std::make_unique<ChunkWorkers>(format, options);
        reader = std::make_unique<ChunkReader>(read, chunkBytes, inFlightLimit, pool,
                                               [&workers](Chunk* chunk) { workers->Submit(chunk); });
    } catch (const std::system_error&) {
        reader.reset();
        workers.reset();
        return AnalyzeOnCallerThread(analyzer, read, options);  // no thread could start; nothing was read
    }

    uint64_t total = 0;
    for (;;) {
        Chunk* chunk = reader->Next();
        total += chunk->bytes;
        if (chunk->bytes < chunkBytes) {
            // The tail, shorter than a chunk: after every earlier second is in,
            // the caller's analyzer takes it from a fresh second boundary.
            if (options.progress && chunk->bytes > 0) options.progress(total);
            std::vector<int16_t> scratch;
            const uint64_t lostBefore = analyzer.LostSeconds();
            FeedBlocks(analyzer, reinterpret_cast<const unsigned char*>(chunk->data.data()), chunk->bytes,
                       options.blockBytes, scratch, options.engineSeconds);
            CheckNoSecondLost(analyzer, lostBefore);
            if (options.secondsReady) options.secondsReady(analyzer);
            return total;
        }
        workers->WaitUntilDone(chunk);
        if (chunk->failure) std::rethrow_exception(std::exchange(chunk->failure, nullptr));
        // Both lists grow together or not at all; out of memory as the inserts were.
        if (!analyzer.AppendCompletedSeconds(chunk->results.data(),
                                             options.keepFeatures ? chunk->features.data() : nullptr,
                                             chunk->results.size())) {
            throw std::bad_alloc();
        }
        if (options.progress) options.progress(total);
        if (options.secondsReady) options.secondsReady(analyzer);
        reader->Release(chunk);
    }
}

// The data read in order from readAt, for when no worker thread starts.
PcmRead SequentialReader(const PcmReadAt& readAt, uint64_t bytes, uint64_t& offset) {
    return [&readAt, bytes, &offset](void* buffer, size_t n) -> size_t {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(n, bytes - offset));
        const size_t got = want == 0 ? 0 : readAt(offset, buffer, want);
        offset += got;
        return got;
    };
}

// A range of whole seconds and, once analysed, its seconds.
struct Range {
    uint64_t offset = 0;
    uint64_t bytes = 0;
    uint64_t got = 0;  // fewer than bytes: the data ended (or reading stopped) in it
    bool done = false;
    std::vector<SecondResult> results;
    std::vector<SecondFeatures> features;
    // Read by a reader of the worker's own (checked seams): the seam bytes just
    // before the range and its last ones; where the data ended in it, the bytes
    // after its last whole second; whether its reader failed.
    std::vector<unsigned char> leadIn;
    std::vector<unsigned char> end;
    std::vector<unsigned char> rest;
    bool failed = false;
};

// Workers that take the next range, read it with readAt (or a reader of
// their own) and analyse it, each with its own analyzer and buffer; the
// caller collects the ranges in order.
class RangeWorkers {
public:
    RangeWorkers(const PcmFormat& format, const StreamAnalysisOptions& options, std::vector<Range>& ranges)
        : options_(options), ranges_(ranges), secondBytes_(SecondBytes(format)), checked_(!options.readAt) {
        // A checked range's pieces start on whole seconds: its partial last
        // second and its seam bytes lie in its last piece.
        const size_t unit = checked_ ? static_cast<size_t>(secondBytes_) : options.blockBytes;
        pieceBytes_ = std::max<size_t>(1, kRangePieceBytes / unit) * unit;
        StartWorkers(format, options, analyzers_, threads_, [this](CAudioAnalyzer& analyzer) { Run(analyzer); });
    }

    ~RangeWorkers() {
        stopping_ = true;
        {
            // The caller waits for no range any more.
            std::lock_guard<std::mutex> lock(mutex_);
            abandoned_ = true;
            for (PcmRangeReader* reader : readers_) reader->Abandon();
        }
        for (std::thread& t : threads_) t.join();
    }

    RangeWorkers(const RangeWorkers&) = delete;
    RangeWorkers& operator=(const RangeWorkers&) = delete;

    // Range i once analysed; rethrows what a worker could not do.
    Range& Wait(size_t i) {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this, i] { return ranges_[i].done; });
        if (failure_) std::rethrow_exception(failure_);
        return ranges_[i];
    }

private:
    // Keeps what the caller checks a seam with, from a piece just read.
    void KeepEnds(Range& range, const unsigned char* piece, size_t bytes, bool last) const {
        if (!last && bytes >= options_.seamBytes)
            range.end.assign(piece + bytes - options_.seamBytes, piece + bytes);
        if (last) range.rest.assign(piece + bytes - bytes % secondBytes_, piece + bytes);
    }

    // Reads the range (after the seam bytes before it, when checked) and analyses it.
    void AnalyzeRange(CAudioAnalyzer& analyzer, const PcmReadAt& readAt, Range& range, std::vector<int16_t>& buffer,
                      std::vector<int16_t>& scratch, double* engineSeconds) {
        analyzer.ResetAnalysis();
        if (checked_ && range.offset > 0) {
            range.leadIn.resize(options_.seamBytes);
            range.leadIn.resize(readAt(range.offset - options_.seamBytes, range.leadIn.data(), options_.seamBytes));
        }
        auto* bytes = reinterpret_cast<unsigned char*>(buffer.data());
        uint64_t got = 0;
        while (got < range.bytes && !abandoned_) {
            const size_t want = static_cast<size_t>(std::min<uint64_t>(pieceBytes_, range.bytes - got));
            const size_t piece = readAt(range.offset + got, buffer.data(), want);
            FeedBlocks(analyzer, bytes, piece, options_.blockBytes, scratch, engineSeconds);
            got += piece;
            if (checked_) KeepEnds(range, bytes, piece, piece < want);
            if (piece < want) break;
        }
        range.got = got;
        // A second the engine could not store (out of memory) would shift every later one.
        if (analyzer.LostSeconds() != 0) throw std::bad_alloc();
        range.results.assign(analyzer.SecondResults().begin(), analyzer.SecondResults().end());
        range.features.assign(analyzer.SecondFeatureLog().begin(), analyzer.SecondFeatureLog().end());
    }

    // A worker's own reader, which the caller may abandon while it reads.
    struct OwnReader {
        RangeWorkers& workers;
        std::unique_ptr<PcmRangeReader> reader;
        ~OwnReader() {
            if (!reader) return;
            std::lock_guard<std::mutex> lock(workers.mutex_);
            auto& all = workers.readers_;
            all.erase(std::remove(all.begin(), all.end(), reader.get()), all.end());
        }
        PcmRangeReader* operator->() const { return reader.get(); }
        explicit operator bool() const { return reader != nullptr; }
    };

    void Run(CAudioAnalyzer& analyzer) {
        std::vector<int16_t> buffer, scratch;
        OwnReader reader{*this, nullptr};
        PcmReadAt readAt = options_.readAt;
        double engineSeconds = 0.0;
        std::exception_ptr failure;
        for (;;) {
            // A range once taken is always finished: the caller may be waiting for it.
            if (stopping_) return;
            const uint64_t i = next_++;
            if (i >= ranges_.size()) return;
            Range& range = ranges_[static_cast<size_t>(i)];
            try {
                if (buffer.empty()) buffer.resize((pieceBytes_ + 1) / 2);
                if (checked_ && !reader && (reader.reader = options_.openRangeReader())) {
                    PcmRangeReader* r = reader.reader.get();
                    readAt = [r](uint64_t offset, void* to, size_t n) { return r->ReadAt(offset, to, n); };
                    std::lock_guard<std::mutex> lock(mutex_);
                    readers_.push_back(r);
                    if (abandoned_) r->Abandon();
                }
                engineSeconds = 0.0;
                if (readAt) AnalyzeRange(analyzer, readAt, range, buffer, scratch, options_.engineSeconds ? &engineSeconds : nullptr);
                range.failed = checked_ && (!reader || reader->Failed());
                // The data ends here, or is read in order from here: nothing later counts.
                if (range.got < range.bytes || range.failed) stopping_ = true;
            } catch (...) {
                failure = std::current_exception();
                stopping_ = true;
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                range.done = true;
                if (failure && !failure_) failure_ = failure;
                if (options_.engineSeconds) *options_.engineSeconds += engineSeconds;
            }
            done_.notify_all();
            if (failure) return;
        }
    }

    const StreamAnalysisOptions& options_;
    std::vector<Range>& ranges_;
    uint64_t secondBytes_;
    bool checked_;  // each worker reads with a reader of its own, and seams are checked
    size_t pieceBytes_ = 0;
    std::vector<std::unique_ptr<CAudioAnalyzer>> analyzers_;
    std::vector<std::thread> threads_;
    std::atomic<uint64_t> next_{0};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> abandoned_{false};
    std::vector<PcmRangeReader*> readers_;  // the workers' own, while they have them
    std::mutex mutex_;
    std::condition_variable done_;
    std::exception_ptr failure_;
};

// The ranges of whole seconds of data read at any offset, about `perWorker`
// for each thread, of at most `mostSeconds`.
std::vector<Range> WholeSecondRanges(uint64_t bytes, uint64_t secondBytes, unsigned threads,
                                     uint64_t perWorker = kRangesPerWorker, uint64_t mostSeconds = kMostRangeSeconds) {
    const uint64_t seconds = bytes / secondBytes;
    const uint64_t rangeSeconds = std::max<uint64_t>(1, std::min(mostSeconds, seconds / (perWorker * threads)));
    std::vector<Range> ranges(static_cast<size_t>((seconds + rangeSeconds - 1) / rangeSeconds));
    for (size_t i = 0; i < ranges.size(); ++i) {
        ranges[i].offset = i * rangeSeconds * secondBytes;
        ranges[i].bytes = std::min(rangeSeconds, seconds - i * rangeSeconds) * secondBytes;
    }
    return ranges;
}

// Appends a range's seconds to the caller's analyzer, then lets them go.
void AppendRange(CAudioAnalyzer& analyzer, Range& range, const StreamAnalysisOptions& options) {
    // Both lists grow together or not at all; out of memory as the inserts were.
    if (!analyzer.AppendCompletedSeconds(range.results.data(), options.keepFeatures ? range.features.data() : nullptr,
                                         range.results.size())) {
        throw std::bad_alloc();
    }
    std::vector<SecondResult>().swap(range.results);
    std::vector<SecondFeatures>().swap(range.features);
}

uint64_t AnalyzeRanges(CAudioAnalyzer& analyzer, const PcmFormat& format, const StreamAnalysisOptions& options) {
    std::vector<Range> ranges = WholeSecondRanges(options.rangeBytes, SecondBytes(format), options.threads);
    uint64_t total = 0;  // bytes of the ranges taken, then of the tail
    {
        std::unique_ptr<RangeWorkers> workers;
        try {
            workers = std::make_unique<RangeWorkers>(format, options, ranges);
        } catch (const std::system_error&) {
            uint64_t offset = 0;  // no thread could start
            return AnalyzeOnCallerThread(analyzer, SequentialReader(options.readAt, options.rangeBytes, offset), options);
        }
        for (size_t i = 0; i < ranges.size(); ++i) {
            Range& range = workers->Wait(i);
            if (range.got < range.bytes) break;  // read again below, as the tail
            AppendRange(analyzer, range, options);
            total += range.bytes;
            if (options.secondsReady) options.secondsReady(analyzer);
            if (options.progress) options.progress(total);
        }
    }
    // The rest, from a second boundary: the partial last second, or the
    // range where the data ended early, in the caller's analyzer as one
    // analyzer given the whole stream would have it.
    uint64_t offset = total;
    StreamAnalysisOptions tail = options;
    tail.threads = 1;
    tail.readAhead = false;
    tail.progress = options.progress ? ProgressUpdate([&options, total](uint64_t bytes) { options.progress(total + bytes); })
                                     : ProgressUpdate();
    return total + AnalyzeOnCallerThread(analyzer, SequentialReader(options.readAt, options.rangeBytes, offset), tail);
}
// The data from `read` after its first `skip` bytes, which are read and dropped.
PcmRead SkippingRead(const PcmRead& read, uint64_t skip) {
    auto skipped = std::make_shared<uint64_t>(0);
    return [&read, skip, skipped](void* buffer, size_t n) -> size_t {
        while (*skipped < skip && n > 0) {
            const size_t want = static_cast<size_t>(std::min<uint64_t>(n, skip - *skipped));
            const size_t got = ReadFull(read, static_cast<unsigned char*>(buffer), want);
            *skipped += got;
            if (got < want) return 0;
        }
        return read(buffer, n);
    };
}

uint64_t AnalyzeInOrder(CAudioAnalyzer& analyzer, const PcmFormat& format, const PcmRead& read,
                        const StreamAnalysisOptions& options);

// Ranges decoded by the workers' own readers, each taken only once its seam
// with the one before is checked; from the first that is not, the data is
// read in order. The last range reads to the end of the data and hands its
// partial last second to the caller's analyzer.
uint64_t AnalyzeCheckedRanges(CAudioAnalyzer& analyzer, const PcmFormat& format, const PcmRead& read,
                              const StreamAnalysisOptions& options) {
    const uint64_t secondBytes = SecondBytes(format);
    std::vector<Range> ranges = WholeSecondRanges(options.rangeBytes, secondBytes, options.threads,
                                                  kDecodedRangesPerWorker, kMostDecodedRangeSeconds);
    if (ranges.empty()) ranges.emplace_back();
    const uint64_t first = kFirstDecodedRangeSeconds * secondBytes;
    if (ranges.size() > 1 && ranges[0].bytes > first) {
        Range rest;
        rest.offset = first;
        rest.bytes = ranges[0].bytes - first;
        ranges[0].bytes = first;
        ranges.insert(ranges.begin() + 1, rest);
    }
    ranges.back().bytes = kToTheEnd;
    uint64_t total = 0;  // bytes of the ranges taken
    {
        std::unique_ptr<RangeWorkers> workers;
        try {
            workers = std::make_unique<RangeWorkers>(format, options, ranges);
        } catch (const std::system_error&) {
            workers.reset();  // no thread could start; nothing was read
        }
        std::vector<unsigned char> before;  // the last bytes of the range taken last
        for (size_t i = 0; workers && i < ranges.size(); ++i) {
            Range& range = workers->Wait(i);
            if (range.failed || (i > 0 && range.leadIn != before)) break;
            AppendRange(analyzer, range, options);
            if (options.checkedRanges) ++options.checkedRanges->taken;
            total = range.offset + std::min(range.got, range.bytes) / secondBytes * secondBytes;
            const bool ended = range.got < range.bytes;
            if (ended) {
                std::vector<int16_t> scratch;
                FeedBlocks(analyzer, range.rest.data(), range.rest.size(), options.blockBytes, scratch,
                           options.engineSeconds);
                total += range.rest.size();
            }
            if (options.secondsReady) options.secondsReady(analyzer);
            if (options.progress) options.progress(total);
            if (ended) return total;
            before.swap(range.end);
        }
    }
    // From the first range not taken, as from data read in order.
    if (options.checkedRanges) {
        options.checkedRanges->inOrder = true;
        options.checkedRanges->inOrderFrom = total;
    }
    StreamAnalysisOptions inOrder = options;
    inOrder.openRangeReader = nullptr;
    inOrder.progress = options.progress ? ProgressUpdate([&options, total](uint64_t bytes) { options.progress(total + bytes); })
                                        : ProgressUpdate();
    const PcmRead rest = SkippingRead(read, total);
    return total + AnalyzeInOrder(analyzer, format, rest, inOrder);
}

uint64_t AnalyzeInOrder(CAudioAnalyzer& analyzer, const PcmFormat& format, const PcmRead& read,
                        const StreamAnalysisOptions& options) {
    if (options.threads <= 1) return AnalyzeOnCallerThread(analyzer, read, options);
    if (options.readAt) return AnalyzeRanges(analyzer, format, options);
    if (options.openRangeReader && options.seamBytes > 0 && options.seamBytes <= SecondBytes(format))
        return AnalyzeCheckedRanges(analyzer, format, read, options);
    return AnalyzeInChunks(analyzer, format, read, options);
}
}  // namespace

uint64_t AnalyzeStream(CAudioAnalyzer& analyzer, const PcmFormat& format, const PcmRead& read,
                       const StreamAnalysisOptions& options) {
    ConfigureAnalyzer(analyzer, format, options.keepFeatures);
    StreamAnalysisOptions checked = options;
    if (checked.blockBytes == 0) checked.blockBytes = 1;
    return AnalyzeInOrder(analyzer, format, read, checked);
}
