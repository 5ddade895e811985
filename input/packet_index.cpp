/*
 * One thread appends entries and trims in stream order, while Before and TrimAt block others until
 * passed_ has gone beyond the start they ask about, or the pass has finished or been stopped. One
 * mutex guards all the state, and each change wakes the waiters after unlocking. Both lookups are
 * binary searches, so starts must never decrease.
 */
#include "input/packet_index.h"

#include <algorithm>

void PacketIndex::Add(const Entry& entry) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.push_back(entry);
        passed_ = entry.start;
    }
    changed_.notify_all();
}

void PacketIndex::AddTrim(Trim trim) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        passed_ = trim.start;
        trims_.push_back(std::move(trim));
    }
    changed_.notify_all();
}

void PacketIndex::Finish(bool complete) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
        usable_ = usable_ && complete;
    }
    changed_.notify_all();
}

bool PacketIndex::Stopping() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stopping_;
}

void PacketIndex::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
}

bool PacketIndex::Before(int64_t start, Entry& entry) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Strictly greater: at equality, the entry or trim of that same packet may still be to come.
    changed_.wait(lock, [&] { return done_ || stopping_ || passed_ > start; });
    if (!usable_ || stopping_) return false;
    // With entries at 0, 1000 and 2000, start 1500 finds 2000, and one step back gives 1000.
    auto after = std::upper_bound(entries_.begin(), entries_.end(), start,
                                  [](int64_t s, const Entry& e) { return s < e.start; });
    if (after == entries_.begin()) return false;
    entry = *(after - 1);
    return true;
}

int PacketIndex::TrimAt(int64_t start, Trim& trim) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return done_ || stopping_ || passed_ > start; });
    if (!usable_ || stopping_) return -1;
    auto at = std::lower_bound(trims_.begin(), trims_.end(), start,
                               [](const Trim& t, int64_t s) { return t.start < s; });
    if (at == trims_.end() || at->start != start) return 0;
    trim = *at;
    return 1;
}
