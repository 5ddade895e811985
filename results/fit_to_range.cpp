/*
 * Cuts or pads the list in place after comparing its size with the saturated span of the range.
 */
#include "results/fit_to_range.h"

#include "results/saturate.h"

void FitToRange(std::vector<SecondResult>& list, int64_t startSecond, int64_t stopSecond) {
    const int64_t length = SaturatingSub(stopSecond, startSecond);
    const int64_t count = static_cast<int64_t>(list.size());
    // An empty list must leave here, since back() below needs an entry; a positive length keeps
    // the casts to size_t valid.
    if (count == 0 || length <= 0 || count == length) return;
    if (count > length) {
        list.resize(static_cast<size_t>(length));
        return;
    }
    const SecondResult last = list.back();
    list.resize(static_cast<size_t>(length), last);
}
