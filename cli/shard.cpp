/*
 * Turns the text of --shard into the index and count with which TakeShard steps through the input
 * list.
 */
#include "cli/shard.h"

#include <cstdlib>

namespace {

// A decimal count, digits only.
bool ParseDigits(const std::string& text, uint64_t& value) {
    // Eighteen digits stay below 2^64, so strtoull cannot overflow.
    if (text.empty() || text.size() > 18) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    value = std::strtoull(text.c_str(), nullptr, 10);
    return true;
}

}  // namespace

bool ParseShard(const std::string& text, Shard& shard, std::string& error) {
    const std::string::size_type slash = text.find('/');
    uint64_t index = 0;
    uint64_t count = 0;
    // The split is at the first slash: "1/2/3" leaves "2/3" as the count, which fails the digit
    // check.
    if (slash == std::string::npos || !ParseDigits(text.substr(0, slash), index) ||
        !ParseDigits(text.substr(slash + 1), count) || count == 0 || index >= count) {
        error = "--shard needs K/N with 0 <= K < N (the K-th of N parts, counted from 0), not '" + text + "'";
        return false;
    }
    shard.index = index;
    shard.count = count;
    return true;
}
