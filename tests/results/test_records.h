// Building blocks for result test cases.
#ifndef HARKWAVE_TESTS_RESULTS_TEST_RECORDS_H
#define HARKWAVE_TESTS_RESULTS_TEST_RECORDS_H

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <vector>

#include "harkwave/second_result.h"
#include "harkwave/segment.h"

// Google Test finds this operator through the argument's type, so a failed comparison prints the
// fields instead of raw bytes.
inline std::ostream& operator<<(std::ostream& out, const SecondResult& r) {
    return out << "{class " << r.classId << ", run " << r.runStart << ".." << r.runEnd << " len "
               << r.runLength << ", c " << r.confidence << "}";
}

inline std::ostream& operator<<(std::ostream& out, const Segment& s) {
    out << "[" << s.startSecond << ", " << s.stopSecond << ") ";
    for (const SecondResult& r : s.results) out << r;
    return out;
}

// The results must agree in number and order as well as in value.
inline bool operator==(const Segment& a, const Segment& b) {
    return a.startSecond == b.startSecond && a.stopSecond == b.stopSecond && a.results == b.results;
}

// Unlabelled records, as the classifier appends them.
inline std::vector<SecondResult> Classes(std::initializer_list<int32_t> classes, double confidence = 0.9) {
    std::vector<SecondResult> list;
    for (int32_t c : classes) {
        // The run fields keep the defaults of SecondResult, since only class and confidence are
        // set below.
        SecondResult r;
        r.classId = c;
        r.confidence = confidence;
        list.push_back(r);
    }
    return list;
}

// The first four arguments share one type, so a swapped pair still compiles. The class comes
// fourth, after the three run fields.
inline SecondResult Record(int32_t runStart, int32_t runEnd, int32_t runLength, int32_t classId, double confidence) {
    SecondResult r;
    r.runStart = runStart;
    r.runEnd = runEnd;
    r.runLength = runLength;
    r.classId = classId;
    r.confidence = confidence;
    return r;
}

// The list is taken by value and moved in, so a caller may pass a temporary without a second copy.
inline Segment MakeSegment(int64_t start, int64_t stop, std::vector<SecondResult> results = {}) {
    Segment s(start, stop);
    s.results = std::move(results);
    return s;
}

#endif
