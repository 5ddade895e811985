// The contingency table of one resolution: how many units (seconds or 10 ms
// frames) of each class fell on each reference label. Every score is read
// from it, so there is one way of counting.
#ifndef HARKWAVE_SCORING_CONTINGENCY_H
#define HARKWAVE_SCORING_CONTINGENCY_H

#include <array>
#include <cstdint>
#include <map>
#include <string>

constexpr int kClassCount = 3;

// Reference labels in byte order, `other` last.
struct ReferenceLabelOrder {
    bool operator()(const std::string& a, const std::string& b) const;
};

struct Contingency {
    int64_t unitTicks = 0;  // the length of a unit
    // Per reference label: units of class 1, 2 and 3.
    std::map<std::string, std::array<int64_t, kClassCount>, ReferenceLabelOrder> counts;

    void Add(int32_t classId, const std::string& label, int64_t units);
    void Merge(const Contingency& other);
    int64_t Total() const;
    int64_t ClassTotal(int32_t classId) const;
};

#endif
