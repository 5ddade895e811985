/*
 * Rewrites the list in one pass over overlapping windows of three.
 */
#include "results/smooth_classes.h"

#include <cstddef>

void SmoothClasses(std::vector<SecondResult>& list) {
    // i + 2 rather than size() - 2, which would wrap for lists shorter than two.
    for (size_t i = 0; i + 2 < list.size(); ++i) {
        const SecondResult& left = list[i];
        SecondResult& middle = list[i + 1];
        const SecondResult& right = list[i + 2];
        if (middle.classId != left.classId && middle.classId != right.classId) {
            middle.classId = left.classId;
            middle.confidence = left.confidence;
        }
    }
}
