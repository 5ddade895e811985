// Integer arithmetic that clamps at the limits of its type instead of wrapping.
#ifndef HARKWAVE_RESULTS_SATURATE_H
#define HARKWAVE_RESULTS_SATURATE_H

#include <cmath>
#include <cstdint>
#include <limits>

inline int32_t SaturateToInt32(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

inline int64_t SaturatingAdd(int64_t a, int64_t b) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    if (b > 0 && a > kMax - b) return kMax;
    if (b < 0 && a < kMin - b) return kMin;
    return a + b;
}

inline int64_t SaturatingSub(int64_t a, int64_t b) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    if (b < 0 && a > kMax + b) return kMax;
    if (b > 0 && a < kMin + b) return kMin;
    return a - b;
}

inline int64_t SaturatingMul(int64_t a, int64_t b) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    if (a == 0 || b == 0) return 0;
    const bool negative = (a < 0) != (b < 0);
    // Compare magnitudes as unsigned: |kMin| does not fit a signed value.
    const uint64_t magnitudeA = a < 0 ? 0 - static_cast<uint64_t>(a) : static_cast<uint64_t>(a);
    const uint64_t magnitudeB = b < 0 ? 0 - static_cast<uint64_t>(b) : static_cast<uint64_t>(b);
    const uint64_t limit = negative ? static_cast<uint64_t>(kMax) + 1 : static_cast<uint64_t>(kMax);
    if (magnitudeA > limit / magnitudeB) return negative ? kMin : kMax;
    const uint64_t magnitude = magnitudeA * magnitudeB;
    if (!negative) return static_cast<int64_t>(magnitude);
    return magnitude == limit ? kMin : -static_cast<int64_t>(magnitude);
}

// Truncation toward zero into 32 bits: infinities go to the nearest limit,
// not-a-number to 0, finite values beyond the range to the nearest limit.
inline int32_t TruncateToInt32(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483648.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483649.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

#endif
