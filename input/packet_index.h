// Where the packets of one stream lie in its file, found by one pass over
// the packets on a thread of its own (no decoding), so that a decoding of
// its own can move far ahead by a seek and still know how many samples lie
// before the packet it lands on: every decoding that reads ranges shares
// it, and none reads the file's packets from the start to skip them.
#ifndef HARKWAVE_INPUT_PACKET_INDEX_H
#define HARKWAVE_INPUT_PACKET_INDEX_H

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

class PacketIndex {
public:
    // One packet of the stream every so often: its byte position and time
    // as the container gives them, its size, and where its samples start
    // counted by the durations of every packet before it (the stream's time base).
    struct Entry {
        int64_t pos = 0;
        int64_t pts = 0;
        int64_t start = 0;
        int size = 0;
    };

    // What a packet carries that tells the decoder to drop samples (the
    // encoder's delay at the start, the padding at the end: the container
    // attaches it to packets read in order, never after a seek by bytes),
    // by where the packet's samples start.
    struct Trim {
        int64_t start = 0;
        std::vector<uint8_t> skipSamples;  // the side data as read in order; empty: none
        bool discard = false;              // the whole packet is dropped
    };

    // By the indexing pass, in stream order.
    void Add(const Entry& entry);
    void AddTrim(Trim trim);
    // By the indexing pass, at the end of the packets; `complete` false: the
    // index is not to be used (a read failed, a packet was not timed, two
    // packets share a position).
    void Finish(bool complete);
    bool Stopping() const;

    // The last entry whose samples start at or before `start`, once the pass
    // has gone past it (it waits for that); false when there is none, or the
    // index is not to be used.
    bool Before(int64_t start, Entry& entry);
    // The trim of the packet whose samples start at `start`, once the pass has
    // gone past it: 1 with `trim`, 0 when it carries none, -1 when that is
    // not known (the index is not to be used there).
    int TrimAt(int64_t start, Trim& trim);
    // Ends the pass early: its owner is going.
    void Stop();

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Entry> entries_;
    std::vector<Trim> trims_;
    int64_t passed_ = INT64_MIN;  // where the samples of the packet the pass read last start
    bool done_ = false;
    bool usable_ = true;
    bool stopping_ = false;
};

#endif
