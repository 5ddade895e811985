// --shard K/N: this run takes the K-th of N disjoint parts of the run's
// input list, so that N tasks with K = 0 ... N-1 take every input exactly
// once on whatever machines they run. Input i belongs to part i mod N: the
// parts differ by one input at most, and consecutive inputs (often of
// similar length) spread over the tasks.
#ifndef HARKWAVE_CLI_SHARD_H
#define HARKWAVE_CLI_SHARD_H

#include <cstdint>
#include <string>
#include <vector>

struct Shard {
    uint64_t index = 0;  // K
    uint64_t count = 1;  // N
};

// "K/N" with 0 <= K < N; false with a one-line error for anything else.
bool ParseShard(const std::string& text, Shard& shard, std::string& error);

// The shard's part of a list, in its order.
template <typename T>
std::vector<T> TakeShard(const std::vector<T>& all, const Shard& shard) {
    std::vector<T> part;
    for (uint64_t i = shard.index; i < all.size(); i += shard.count) part.push_back(all[static_cast<size_t>(i)]);
    return part;
}

#endif
