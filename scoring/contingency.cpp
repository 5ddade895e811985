/*
 * Keeps one row of class counts per reference label, with class n in column n - 1. Merging goes
 * through Add, and the totals sum columns over the rows.
 */
#include "scoring/contingency.h"

#include "scoring/reference.h"

bool ReferenceLabelOrder::operator()(const std::string& a, const std::string& b) const {
    const bool aOther = a == kOtherLabel;
    const bool bOther = b == kOtherLabel;
    // Exactly one of the two is kOtherLabel here, so "zebra" still sorts before "other".
    if (aOther != bOther) return bOther;
    return a < b;
}

void Contingency::Add(int32_t classId, const std::string& label, int64_t units) {
    // An existing row is kept as it is; a class outside 1 to 3 still creates the label's row but
    // counts nothing.
    std::array<int64_t, kClassCount>& row = counts.try_emplace(label, std::array<int64_t, kClassCount>{}).first->second;
    if (classId >= 1 && classId <= kClassCount) row[static_cast<size_t>(classId - 1)] += units;
}

void Contingency::Merge(const Contingency& other) {
    for (const auto& entry : other.counts) {
        for (int32_t c = 1; c <= kClassCount; ++c) Add(c, entry.first, entry.second[static_cast<size_t>(c - 1)]);
    }
}

int64_t Contingency::Total() const {
    int64_t total = 0;
    for (int32_t c = 1; c <= kClassCount; ++c) total += ClassTotal(c);
    return total;
}

// classId indexes the row unchecked, so it must be 1 to kClassCount.
int64_t Contingency::ClassTotal(int32_t classId) const {
    int64_t total = 0;
    for (const auto& entry : counts) total += entry.second[static_cast<size_t>(classId - 1)];
    return total;
}
