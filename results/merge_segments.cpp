/*
 * Compacts the store in place with two indexes: current is the last segment kept, next the one
 * being looked at. A touching successor is appended to current, any other is moved down behind it,
 * and the leftover places are erased at the end or before an exception goes on.
 */
#include "results/merge_segments.h"

#include <cstddef>
#include <utility>

#include "results/saturate.h"

namespace {

int32_t Raise(int32_t label, int64_t span) { return SaturateToInt32(SaturatingAdd(label, span)); }

}  // namespace

void MergeSegments(std::vector<Segment>& segments) {
    if (segments.size() < 2) return;
    size_t current = 0;
    size_t next = 1;
    try {
        for (; next < segments.size(); ++next) {
            Segment& joined = segments[current];
            Segment& successor = segments[next];
            if (joined.stopSecond != successor.startSecond) {
                ++current;
                // Without joins so far both indexes name the same segment, and moving it onto
                // itself could empty its list.
                if (current != next) segments[current] = std::move(successor);
                continue;
            }
            // Taken before stopSecond moves on. Joining 15..18 to 10..15 gives span 5, so a
            // successor's run 0..3 becomes 5..8.
            const int64_t span = SaturatingSub(joined.stopSecond, joined.startSecond);
            const size_t from = joined.results.size();
            // Strong guarantee: a failed insert leaves joined as it was.
            joined.results.insert(joined.results.end(), successor.results.begin(), successor.results.end());
            for (size_t i = from; i < joined.results.size(); ++i) {
                joined.results[i].runStart = Raise(joined.results[i].runStart, span);
                joined.results[i].runEnd = Raise(joined.results[i].runEnd, span);
            }
            joined.stopSecond = successor.stopSecond;
        }
    } catch (...) {
        // Drop the emptied places between the compacted front and the unread rest.
        segments.erase(segments.begin() + static_cast<std::ptrdiff_t>(current + 1),
                       segments.begin() + static_cast<std::ptrdiff_t>(next));
        throw;
    }
    segments.erase(segments.begin() + static_cast<std::ptrdiff_t>(current + 1), segments.end());
}
