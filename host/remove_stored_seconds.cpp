#include "host/remove_stored_seconds.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "results/saturate.h"

namespace {

bool Overlaps(const Segment& s, int64_t from, int64_t to) {
    return s.startSecond < s.stopSecond && s.startSecond < to && s.stopSecond > from;
}

// The entries from index `begin` on, as a list of their own: runs that began
// before `begin` now begin at its first entry.
std::vector<SecondResult> TailFrom(const std::vector<SecondResult>& results, int64_t begin) {
    if (begin >= static_cast<int64_t>(results.size())) return {};
    std::vector<SecondResult> tail(results.begin() + static_cast<std::ptrdiff_t>(begin), results.end());
    const int64_t size = static_cast<int64_t>(tail.size());
    for (SecondResult& r : tail) {
        const int64_t start = std::clamp<int64_t>(int64_t{r.runStart} - begin, 0, size);
        const int64_t end = std::clamp<int64_t>(int64_t{r.runEnd} - begin, 0, size);
        r.runStart = static_cast<int32_t>(start);
        r.runEnd = static_cast<int32_t>(end);
        r.runLength = static_cast<int32_t>(end - start);
    }
    return tail;
}

// Keeps the first `count` entries: runs that went on past them end there.
void KeepHead(std::vector<SecondResult>& results, int64_t count) {
    if (count < static_cast<int64_t>(results.size())) results.resize(static_cast<std::size_t>(count));
    const int64_t size = static_cast<int64_t>(results.size());
    for (SecondResult& r : results) {
        const int64_t start = std::clamp<int64_t>(r.runStart, 0, size);
        const int64_t end = std::clamp<int64_t>(r.runEnd, 0, size);
        if (end == r.runEnd && start == r.runStart) continue;
        r.runStart = static_cast<int32_t>(start);
        r.runEnd = static_cast<int32_t>(end);
        r.runLength = static_cast<int32_t>(end - start);
    }
}

}  // namespace

void RemoveStoredSeconds(std::vector<Segment>& store, int64_t from, int64_t to) {
    if (from >= to) return;
    // Everything that allocates comes first, while the store is untouched.
    std::vector<Segment> tails;
    std::size_t touched = 0;
    for (const Segment& s : store) {
        if (!Overlaps(s, from, to)) continue;
        ++touched;
        if (s.stopSecond > to) {
            Segment tail(to, s.stopSecond);
            tail.results = TailFrom(s.results, SaturatingSub(to, s.startSecond));
            tails.push_back(std::move(tail));
        }
    }
    if (touched == 0) return;
    std::vector<Segment> next;
    next.reserve(store.size() + tails.size());

    // From here on only moves and shrinking: nothing throws.
    std::size_t nextTail = 0;
    for (Segment& s : store) {
        if (!Overlaps(s, from, to)) {
            next.push_back(std::move(s));
            continue;
        }
        const bool hasTail = s.stopSecond > to;
        if (s.startSecond < from) {
            KeepHead(s.results, SaturatingSub(from, s.startSecond));
            s.stopSecond = from;
            next.push_back(std::move(s));
        }
        if (hasTail) next.push_back(std::move(tails[nextTail++]));
    }
    store.swap(next);
}
