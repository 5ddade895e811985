// The threaded analysis must give exactly what one analyzer fed the whole
// stream gives: the same secondResults and secondFeatureLog, bit for bit, for
// any worker count, block size and way the input arrives.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/stream_analysis.h"

namespace {

// Deterministic audio that changes character every few hundred milliseconds:
// tones, noise, silence, so that the seconds fall into different classes.
std::vector<unsigned char> MakeStream(const PcmFormat& format, double seconds, uint32_t seed) {
    size_t frames = static_cast<size_t>(seconds * format.sampleRate);
    std::vector<unsigned char> bytes;
    bytes.reserve(frames * 2 * static_cast<size_t>(format.channels) + 1);
    uint32_t state = seed;
    auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    int kind = 0;
    double phase = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        if (i % 11025 == 0) kind = static_cast<int>(next() >> 28) % 4;
        double v = 0.0;
        phase += 2 * 3.14159265358979 * (220.0 + 110.0 * kind) / format.sampleRate;
        if (kind == 0) v = 9000 * std::sin(phase);
        if (kind == 1) v = static_cast<double>(static_cast<int32_t>(next()) >> 19);
        if (kind == 2) v = 4000 * std::sin(phase) + static_cast<double>(static_cast<int32_t>(next()) >> 22);
        int16_t sample = static_cast<int16_t>(v);
        for (int c = 0; c < format.channels; ++c) {
            int16_t s = c == 0 ? sample : static_cast<int16_t>(next() >> 16);
            bytes.push_back(static_cast<unsigned char>(s & 0xFF));
            bytes.push_back(static_cast<unsigned char>((s >> 8) & 0xFF));
        }
    }
    bytes.push_back(0x7F);  // an odd last byte: the stream is bytes, not frames
    return bytes;
}

struct Outcome {
    std::vector<SecondResult> results;
    std::vector<SecondFeatures> features;
    uint64_t bytes = 0;
};

// The reference: one analyzer, the whole stream in one block.
Outcome Reference(const PcmFormat& format, const std::vector<unsigned char>& stream) {
    CAudioAnalyzer analyzer;
    analyzer.Configure(InputFramesPerAnalysisFrame(format.sampleRate), format.channels);
    analyzer.KeepSecondFeatures(true);
    std::vector<int16_t> aligned((stream.size() + 1) / 2);
    if (!stream.empty()) std::memcpy(aligned.data(), stream.data(), stream.size());
    analyzer.ProcessSamples(aligned.data(), static_cast<int64_t>(stream.size()));
    return {analyzer.SecondResults(), analyzer.SecondFeatureLog(), stream.size()};
}

// Takes the seconds out as they are reported ready, as the features command
// does: they must still come in stream order.
SecondsReady DrainInto(Outcome& drained) {
    return [&drained](CAudioAnalyzer& a) {
        drained.results.insert(drained.results.end(), a.SecondResults().begin(), a.SecondResults().end());
        drained.features.insert(drained.features.end(), a.SecondFeatureLog().begin(), a.SecondFeatureLog().end());
        a.DropCompletedSeconds(a.SecondResults().size());
    };
}

// Through AnalyzeStream, with reads of uneven sizes as a pipe gives them.
// With `drain`, seconds are taken out as they are reported ready, as the
// features command does, and must still come in stream order. The read
// returns 0 at `endAt` (the end, or where Ctrl-C cut it short) and must not be
// called again after that, nor on two threads at once.
Outcome Streamed(const PcmFormat& format, const std::vector<unsigned char>& stream, unsigned threads,
                 size_t blockBytes, size_t maxRead, bool drain = false, bool readAhead = false,
                 size_t endAt = SIZE_MAX) {
    endAt = std::min(endAt, stream.size());
    size_t offset = 0;
    uint32_t state = 12345;
    bool ended = false;
    std::atomic<int> reading{0};
    PcmRead read = [&](void* buffer, size_t n) {
        EXPECT_EQ(reading++, 0) << "two reads at once";
        EXPECT_FALSE(ended) << "read after the end";
        state = state * 1103515245u + 12345u;
        size_t take = std::min({n, endAt - offset, 1 + static_cast<size_t>(state >> 8) % maxRead});
        std::memcpy(buffer, stream.data() + offset, take);
        offset += take;
        ended = take == 0;
        --reading;
        return take;
    };
    CAudioAnalyzer analyzer;
    StreamAnalysisOptions options;
    options.threads = threads;
    options.readAhead = readAhead;
    options.blockBytes = blockBytes;
    options.keepFeatures = true;
    uint64_t lastProgress = 0;
    options.progress = [&lastProgress](uint64_t bytes) {
        EXPECT_GE(bytes, lastProgress);
        lastProgress = bytes;
    };
    Outcome drained;
    if (drain) options.secondsReady = DrainInto(drained);
    uint64_t bytes = AnalyzeStream(analyzer, format, read, options);
    EXPECT_EQ(lastProgress, bytes);
    if (drain) {
        EXPECT_TRUE(analyzer.SecondResults().empty());
        drained.bytes = bytes;
        return drained;
    }
    return {analyzer.SecondResults(), analyzer.SecondFeatureLog(), bytes};
}

void ExpectSame(const Outcome& expected, const Outcome& got) {
    EXPECT_EQ(got.bytes, expected.bytes);
    ASSERT_EQ(got.results.size(), expected.results.size());
    ASSERT_EQ(got.features.size(), expected.features.size());
    for (size_t i = 0; i < expected.results.size(); ++i) {
        EXPECT_EQ(got.results[i], expected.results[i]) << "second " << i;
        for (size_t k = 0; k < expected.features[i].size(); ++k) {
            uint64_t a, b;
            std::memcpy(&a, &expected.features[i][k], 8);
            std::memcpy(&b, &got.features[i][k], 8);
            EXPECT_EQ(a, b) << "second " << i << " feature " << k;
        }
    }
}

TEST(StreamAnalysis, ThreadsAndBlocksGiveTheSameSeconds) {
    const PcmFormat formats[] = {{44100, 2}, {48000, 1}};
    for (const PcmFormat& format : formats) {
        std::vector<unsigned char> stream = MakeStream(format, 9.7, static_cast<uint32_t>(format.sampleRate));
        Outcome expected = Reference(format, stream);
        ASSERT_EQ(expected.results.size(), 9u);
        struct Case { unsigned threads; size_t block; size_t maxRead; bool readAhead; };
        // Reading ahead takes blocks of 64 KiB and more; smaller ones are read in turn.
        const Case cases[] = {{1, 65536, 1 << 20, false}, {1, 1, 333, false},       {1, 65536, 1 << 20, true},
                              {1, 65537, 333, true},      {1, 100000, 5, true},     {1, 1, 333, true},
                              {2, 4096, 1 << 20, false},  {3, 1001, 70000, false}, {5, 3, 1 << 16, false},
                              {16, 176400, 5, false}};
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(format.sampleRate) + " Hz, " + std::to_string(c.threads) + " threads, block " +
                         std::to_string(c.block) + ", reads up to " + std::to_string(c.maxRead) +
                         (c.readAhead ? ", reading ahead" : ""));
            ExpectSame(expected, Streamed(format, stream, c.threads, c.block, c.maxRead, false, c.readAhead));
            ExpectSame(expected, Streamed(format, stream, c.threads, c.block, c.maxRead, true, c.readAhead));
        }
    }
}

// Through the workers' own ranges: reads at any offset, of uneven sizes, from
// many threads at once; `endAt` cuts the data short there (a file that ends
// before its header said, or an interruption) and the stream ends there.
Outcome Ranged(const PcmFormat& format, const std::vector<unsigned char>& stream, unsigned threads, size_t blockBytes,
               size_t maxRead, bool drain, uint64_t endAt) {
    std::atomic<int> calls{0};
    PcmReadAt readAt = [&](uint64_t offset, void* buffer, size_t n) -> size_t {
        const uint32_t draw = static_cast<uint32_t>(calls++) * 2654435761u;
        EXPECT_LE(offset + n, stream.size());
        if (offset >= endAt) return 0;
        size_t take = std::min<size_t>({n, static_cast<size_t>(endAt - offset), 1 + draw % maxRead});
        // A short piece only where the data ends: a file read gives what is asked for.
        if (take < n && offset + take < endAt) take = std::min<size_t>(n, static_cast<size_t>(endAt - offset));
        std::memcpy(buffer, stream.data() + offset, take);
        return take;
    };
    PcmRead read = [](void*, size_t) -> size_t {
        ADD_FAILURE() << "the stream was read in order";
        return 0;
    };
    CAudioAnalyzer analyzer;
    StreamAnalysisOptions options;
    options.threads = threads;
    options.blockBytes = blockBytes;
    options.keepFeatures = true;
    options.readAt = readAt;
    options.rangeBytes = stream.size();
    uint64_t lastProgress = 0;
    options.progress = [&lastProgress](uint64_t bytes) {
        EXPECT_GE(bytes, lastProgress);
        lastProgress = bytes;
    };
    Outcome drained;
    if (drain) options.secondsReady = DrainInto(drained);
    const uint64_t bytes = AnalyzeStream(analyzer, format, read, options);
    EXPECT_EQ(lastProgress, bytes);
    if (drain) {
        drained.bytes = bytes;
        return drained;
    }
    return {analyzer.SecondResults(), analyzer.SecondFeatureLog(), bytes};
}

TEST(StreamAnalysis, WorkersReadingTheirOwnRangesGiveTheSameSeconds) {
    const PcmFormat format{48000, 2};
    const std::vector<unsigned char> stream = MakeStream(format, 37.4, 7);
    const uint64_t second = SecondBytes(format);
    // Whole, and cut short inside a range, on a second boundary, in the
    // first second, and before anything.
    for (uint64_t endAt : {static_cast<uint64_t>(stream.size()), 23 * second + 1001, 12 * second, second / 3,
                           uint64_t{0}}) {
        const std::vector<unsigned char> part(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(endAt));
        const Outcome expected = Reference(format, part);
        for (unsigned threads : {2u, 3u, 16u}) {
            for (size_t block : {size_t{4096}, size_t{1001}, size_t{1} << 20}) {
                SCOPED_TRACE("ends at " + std::to_string(endAt) + ", " + std::to_string(threads) + " threads, block " +
                             std::to_string(block));
                ExpectSame(expected, Ranged(format, stream, threads, block, 70000, false, endAt));
                ExpectSame(expected, Ranged(format, stream, threads, block, 1 << 20, true, endAt));
            }
        }
    }
}

// A pipe read ahead on its own thread gives what one thread reading it in
// turn gives, on the table the workers' own ranges are held to: whole, and
// ended early inside a second, on a second boundary, in the first second and
// before anything.
TEST(StreamAnalysis, APipeReadAheadGivesWhatOneThreadGives) {
    const PcmFormat format{48000, 2};
    const std::vector<unsigned char> stream = MakeStream(format, 37.4, 7);
    const size_t second = SecondBytes(format);
    for (size_t endAt : {stream.size(), 23 * second + 1001, 12 * second, second / 3, size_t{0}}) {
        const std::vector<unsigned char> part(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(endAt));
        const Outcome expected = Reference(format, part);
        for (size_t block : {size_t{4096}, size_t{1001}, size_t{1} << 20}) {
            const Outcome single = Streamed(format, stream, 1, block, 70000, false, false, endAt);
            ExpectSame(expected, single);
            for (unsigned threads : {2u, 3u, 16u}) {
                SCOPED_TRACE("ends at " + std::to_string(endAt) + ", " + std::to_string(threads) + " threads, block " +
                             std::to_string(block));
                ExpectSame(single, Streamed(format, stream, threads, block, 70000, false, false, endAt));
                ExpectSame(single, Streamed(format, stream, threads, block, 1 << 20, true, false, endAt));
            }
        }
    }
}

// What the caller throws while the reading thread is ahead of it (a sink that
// fails) leaves AnalyzeStream as it is, the reading thread and the workers
// stopped.
TEST(StreamAnalysis, AFailingCallerStopsTheReadingThread) {
    const PcmFormat format{44100, 1};
    const std::vector<unsigned char> stream = MakeStream(format, 20.0, 3);
    for (int failAt : {1, 2, 7}) {
        size_t offset = 0;
        PcmRead read = [&](void* buffer, size_t n) {
            const size_t take = std::min(n, stream.size() - offset);
            std::memcpy(buffer, stream.data() + offset, take);
            offset += take;
            return take;
        };
        int calls = 0;
        CAudioAnalyzer analyzer;
        StreamAnalysisOptions options;
        options.threads = 4;
        options.blockBytes = 4096;
        options.secondsReady = [&calls, failAt](CAudioAnalyzer&) {
            if (++calls == failAt) throw std::runtime_error("sink full");
        };
        EXPECT_THROW(AnalyzeStream(analyzer, format, read, options), std::runtime_error);
        EXPECT_EQ(calls, failAt);
        EXPECT_EQ(analyzer.SecondResults().size(), static_cast<size_t>(failAt));
    }
}

TEST(StreamAnalysis, ShortAndEmptyStreams) {
    const PcmFormat format{48000, 2};
    for (double seconds : {0.0, 0.3, 1.0, 2.0}) {
        std::vector<unsigned char> stream = MakeStream(format, seconds, 7);
        Outcome expected = Reference(format, stream);
        EXPECT_EQ(expected.results.size(), static_cast<size_t>(seconds));
        ExpectSame(expected, Streamed(format, stream, 4, 4096, 1 << 20));
        ExpectSame(expected, Streamed(format, stream, 1, 65536, 1 << 20, false, true));
        // A stream of exactly whole blocks: the last read ahead finds the end.
        ExpectSame(expected, Streamed(format, stream, 1, stream.size(), 1 << 20, false, true));
    }
}

TEST(StreamAnalysis, AFailedReadOnTheReadingThreadReachesTheCaller) {
    const PcmFormat format{44100, 2};
    const std::vector<unsigned char> stream = MakeStream(format, 6.0, 5);
    const Outcome whole = Reference(format, stream);
    struct Case { unsigned threads; bool readAhead; size_t secondsBefore; };
    // One thread reads blocks of 65536 bytes: 196608 bytes hold one second.
    // Several read whole seconds, one a read here: every second read before
    // the failure is gathered.
    const Case cases[] = {{1, false, 1}, {1, true, 1}, {2, false, 3}, {16, false, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.threads) + " threads" + (c.readAhead ? ", reading ahead" : ""));
        size_t offset = 0;
        int reads = 0;
        PcmRead read = [&](void* buffer, size_t n) -> size_t {
            if (++reads == 4) throw std::runtime_error("device gone");
            const size_t take = std::min(n, stream.size() - offset);
            std::memcpy(buffer, stream.data() + offset, take);
            offset += take;
            return take;
        };
        CAudioAnalyzer analyzer;
        StreamAnalysisOptions options;
        options.blockBytes = 65536;
        options.threads = c.threads;
        options.readAhead = c.readAhead;
        EXPECT_THROW(AnalyzeStream(analyzer, format, read, options), std::runtime_error);
        EXPECT_EQ(reads, 4);
        ASSERT_EQ(analyzer.SecondResults().size(), c.secondsBefore);
        EXPECT_TRUE(std::equal(analyzer.SecondResults().begin(), analyzer.SecondResults().end(), whole.results.begin()));
    }
}

TEST(StreamAnalysis, SecondBytesAreFiftyAnalysisFrames) {
    EXPECT_EQ(SecondBytes({44100, 2}), 176400u);
    EXPECT_EQ(SecondBytes({44100, 1}), 88200u);
    EXPECT_EQ(SecondBytes({48000, 2}), 192000u);
    EXPECT_EQ(InputFramesPerAnalysisFrame(44100), 882);
    EXPECT_EQ(InputFramesPerAnalysisFrame(48000), 960);
}

}  // namespace

namespace {

// One worker's own reader of a decoded stream, as a decoder of its own gives
// it: the bytes from any offset. A reader that jumps (reads elsewhere than
// where its last read ended) into [unsettledFrom, unsettledTo) stands for a
// decoder whose state never settles there: every byte it gives from that jump
// on is wrong, or (`fails`) it stops and says so. Past the end it gives nothing.
class JumpingReader final : public PcmRangeReader {
public:
    JumpingReader(const std::vector<unsigned char>& stream, uint64_t unsettledFrom, uint64_t unsettledTo, bool fails)
        : stream_(stream), from_(unsettledFrom), to_(unsettledTo), fails_(fails) {}

    size_t ReadAt(uint64_t offset, void* buffer, size_t n) override {
        if (offset >= stream_.size()) return 0;  // a range planned past the end
        if (offset != position_) wrong_ = offset >= from_ && offset < to_;
        if (wrong_ && fails_) failed_ = true;
        if (failed_) return 0;
        const size_t take = static_cast<size_t>(std::min<uint64_t>(n, stream_.size() - offset));
        auto* bytes = static_cast<unsigned char*>(buffer);
        std::memcpy(bytes, stream_.data() + offset, take);
        if (wrong_)
            for (size_t i = 0; i < take; ++i) bytes[i] ^= 0x55;
        position_ = offset + take;
        return take;
    }
    bool Failed() const override { return failed_; }

private:
    const std::vector<unsigned char>& stream_;
    uint64_t from_, to_;
    bool fails_;
    uint64_t position_ = 0;
    bool wrong_ = false;
    bool failed_ = false;
};

struct Decoded {
    Outcome outcome;
    CheckedRanges ranges;
    uint64_t readInOrder = 0;  // bytes read from `read`
};

// Through the workers' own readers, planned over `estimate` bytes; the data
// read in order comes from `read`.
Decoded DecodedInRanges(const PcmFormat& format, const std::vector<unsigned char>& stream, unsigned threads,
                        uint64_t estimate, uint64_t unsettledFrom, uint64_t unsettledTo, bool fails, bool drain) {
    Decoded d;
    size_t offset = 0;
    PcmRead read = [&](void* buffer, size_t n) {
        const size_t take = std::min(n, stream.size() - offset);
        std::memcpy(buffer, stream.data() + offset, take);
        offset += take;
        d.readInOrder += take;
        return take;
    };
    CAudioAnalyzer analyzer;
    StreamAnalysisOptions options;
    options.threads = threads;
    options.blockBytes = 4096;
    options.keepFeatures = true;
    options.rangeBytes = estimate;
    options.seamBytes = SeamBytes(format);
    options.checkedRanges = &d.ranges;
    options.openRangeReader = [&]() -> std::unique_ptr<PcmRangeReader> {
        return std::make_unique<JumpingReader>(stream, unsettledFrom, unsettledTo, fails);
    };
    uint64_t lastProgress = 0;
    options.progress = [&lastProgress](uint64_t bytes) {
        EXPECT_GE(bytes, lastProgress);
        lastProgress = bytes;
    };
    if (drain) options.secondsReady = DrainInto(d.outcome);
    const uint64_t bytes = AnalyzeStream(analyzer, format, read, options);
    EXPECT_EQ(lastProgress, bytes);
    if (!drain) d.outcome = {analyzer.SecondResults(), analyzer.SecondFeatureLog(), bytes};
    d.outcome.bytes = bytes;
    return d;
}

TEST(StreamAnalysis, DecodedRangesWithEqualSeamsGiveTheSameSecondsWithoutReadingInOrder) {
    const PcmFormat format{44100, 2};
    const uint64_t second = SecondBytes(format);
    // Lengths: not whole seconds, whole seconds, shorter than one range, shorter than one second, nothing.
    for (double seconds : {37.4, 20.0, 2.5, 0.6, 0.0}) {
        const std::vector<unsigned char> stream = MakeStream(format, seconds, 11);
        const Outcome expected = Reference(format, stream);
        const uint64_t size = stream.size();
        // The length planned over is an estimate: exact, short, long, unknown.
        for (uint64_t estimate : {size, size / 2, size + 10 * second, uint64_t{0}}) {
            for (unsigned threads : {2u, 3u, 16u}) {
                SCOPED_TRACE(std::to_string(seconds) + " s, estimate " + std::to_string(estimate) + ", " +
                             std::to_string(threads) + " threads");
                const Decoded d = DecodedInRanges(format, stream, threads, estimate, 0, 0, false, threads == 3);
                ExpectSame(expected, d.outcome);
                EXPECT_FALSE(d.ranges.inOrder);
                EXPECT_EQ(d.readInOrder, 0u);
                EXPECT_GE(d.ranges.taken, 1u);
            }
        }
    }
}

// A range whose seam bytes differ from the end of the range before (its
// decoder had not settled), or whose reader failed, is not used: from its
// start the data is read in order, and every second is still the one a
// decoding from the start gives; none of the wrong bytes reaches a second.
TEST(StreamAnalysis, ADecodedRangeWhoseSeamDiffersIsReadInOrderInstead) {
    const PcmFormat format{48000, 1};
    const uint64_t second = SecondBytes(format);
    const std::vector<unsigned char> stream = MakeStream(format, 41.3, 5);
    const Outcome expected = Reference(format, stream);
    struct Case {
        uint64_t from, to;  // where a jump lands a reader in trouble
        bool fails;
    };
    const Case cases[] = {{7 * second, 30 * second, false}, {7 * second, 30 * second, true},
                          {12 * second, 18 * second, false}, {1, stream.size(), false}};
    for (const Case& c : cases) {
        for (unsigned threads : {2u, 5u}) {
            for (bool drain : {false, true}) {
                SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to) + (c.fails ? ", fails, " : ", ") +
                             std::to_string(threads) + " threads");
                const Decoded d = DecodedInRanges(format, stream, threads, stream.size(), c.from, c.to, c.fails, drain);
                ExpectSame(expected, d.outcome);
                EXPECT_TRUE(d.ranges.inOrder);
                // From a range boundary, not after the first jump into trouble; what
                // came before was spliced and is not read again in the analysis.
                EXPECT_EQ(d.ranges.inOrderFrom % second, 0u);
                EXPECT_LE(d.ranges.inOrderFrom, c.to + SeamBytes(format));
                EXPECT_GT(d.ranges.inOrderFrom, 0u);
                EXPECT_EQ(d.readInOrder, stream.size());
            }
        }
    }
}

}  // namespace
