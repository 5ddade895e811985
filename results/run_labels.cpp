/*
 * Finds the end of a run before labelling its entries, because runEnd and runLength depend on the
 * whole run.
 */
#include "results/run_labels.h"

#include <cstddef>

#include "results/saturate.h"

void LabelRuns(std::vector<SecondResult>& list) {
    const size_t count = list.size();
    size_t first = 0;
    while (first < count) {
        size_t end = first + 1;
        while (end < count && list[end].classId == list[first].classId) ++end;
        const int32_t runStart = SaturateToInt32(static_cast<int64_t>(first));
        const int32_t runEnd = SaturateToInt32(static_cast<int64_t>(end));
        for (size_t i = first; i < end; ++i) {
            list[i].runStart = runStart;
            list[i].runEnd = runEnd;
            list[i].runLength = SaturateToInt32(static_cast<int64_t>(end - first));
        }
        // The next run begins where this one ended: ids 7, 7, 2 give runs 0 to 2 and 2 to 3.
        first = end;
    }
}
