// The decision tree at each of its boundaries: a feature equal to its constant
// takes the 'at least' branch, the double just below takes the other one.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "analysis/second_classifier.h"

namespace {

// One row tests one comparison of the tree from both sides. The other features in base must steer
// the walk to that comparison, so changing a constant higher up can send a row down another path.
struct Boundary {
    const char* where;
    SecondFeatures base;  // reaches the test; the tested feature is overwritten
    int feature;
    double constant;
    int32_t belowClass;
    double belowConfidence;
    int32_t atLeastClass;
    double atLeastConfidence;
};

// Feature order: zeroCrossings, thresholdCrossings, periodicity, agreement,
// magnitude, quiet, aperiodic.
SecondFeatures F(double zc, double tc, double mp, double ar, double mm, double q, double ap) {
    return SecondFeatures{zc, tc, mp, ar, mm, q, ap};
}

// Rows named 1.x have periodicity 0.1, below the root's 0.296545; those under 2 and 3 have 0.5.
// Magnitude 1000, below 1772.68, then leads to 2.1 or 2.2, and 2000 leads to 3.x. The tested slot
// holds 0 until the test fills it. In some rows both sides give the same class, as at the root
// with class 2, and only the confidence, 1.0 against 0.99, tells the branches apart.
const Boundary kBoundaries[] = {
    {"root periodicity", F(10, 1, 0, 0.5, 1000, 0.1, 0.1), kMeanPeriodicity, 0.296545, 2, 1.0, 2, 0.99},
    {"1.1 zero crossings", F(0, 7, 0.1, 0.5, 1000, 0.1, 0.1), kMeanZeroCrossings, 21.02, 2, 1.0, 1, 0.99},
    {"1.2 threshold crossings", F(30, 0, 0.1, 0.5, 1000, 0.7, 0.1), kMeanThresholdCrossings, 6.0, 1, 1.0, 1, 0.99},
    {"1.3 quiet", F(30, 1, 0.1, 0.5, 900, 0, 0.1), kQuietRatio, 0.6, 3, 0.9, 1, 1.0},
    {"1.4 magnitude", F(30, 1, 0.1, 0.5, 0, 0.1, 0.1), kMeanMagnitude, 802.4, 3, 0.7, 3, 0.9},
    {"2 magnitude", F(10, 1, 0.5, 0.5, 0, 0.5, 0.1), kMeanMagnitude, 1772.68, 2, 0.99, 1, 0.99},
    {"2.1 agreement", F(10, 1, 0.5, 0, 1000, 0.5, 0.1), kAgreementRatio, 0.92, 2, 0.99, 1, 0.99},
    {"2.1.1 zero crossings", F(0, 30, 0.5, 0.5, 1000, 0.01, 0.1), kMeanZeroCrossings, 22.3, 2, 0.99, 3, 0.99},
    {"2.1.2 threshold crossings", F(30, 0, 0.5, 0.5, 1000, 0.01, 0.05), kMeanThresholdCrossings, 19.76, 1, 0.7, 3, 0.99},
    {"2.1.2 quiet", F(30, 10, 0.5, 0.5, 1000, 0, 0.1), kQuietRatio, 0.04, 1, 0.7, 1, 0.92},
    {"2.1.2.1 aperiodic", F(30, 10, 0.5, 0.5, 1000, 0.01, 0), kAperiodicRatio, 0.12, 1, 0.7, 3, 0.5},
    {"2.1.2.2 aperiodic", F(30, 10, 0.5, 0.5, 1000, 0.1, 0), kAperiodicRatio, 0.06, 1, 0.75, 1, 0.92},
    {"2.1.3 quiet", F(30, 30, 0.5, 0.5, 1000, 0, 0.1), kQuietRatio, 0.04, 3, 0.99, 2, 0.99},
    {"2.2 aperiodic", F(10, 1, 0.5, 0.95, 1000, 0.1, 0), kAperiodicRatio, 0.08, 2, 0.99, 1, 0.99},
    {"2.2 quiet", F(40, 1, 0.5, 0.95, 1000, 0, 0.05), kQuietRatio, 0.18, 2, 0.99, 1, 0.99},
    {"2.2 zero crossings", F(0, 1, 0.5, 0.95, 1000, 0.5, 0.05), kMeanZeroCrossings, 32.86, 2, 0.99, 1, 0.99},
    {"3.1 quiet", F(10, 1, 0.5, 0.5, 2000, 0, 0.1), kQuietRatio, 0.28, 2, 0.8, 1, 0.99},
    {"3.1 aperiodic", F(10, 1, 0.5, 0.5, 2000, 0.1, 0), kAperiodicRatio, 0.64, 2, 0.8, 1, 0.99},
    {"3.2 zero crossings", F(0, 1, 0.5, 0.5, 2000, 0.1, 0.1), kMeanZeroCrossings, 36.42, 2, 0.8, 2, 0.99},
    {"3.2 agreement", F(10, 1, 0.5, 0, 2000, 0.1, 0.1), kAgreementRatio, 0.36, 3, 0.9, 2, 0.8},
    {"3.3 threshold crossings", F(40, 0, 0.5, 0.5, 2000, 0.1, 0.1), kMeanThresholdCrossings, 5.24, 2, 0.99, 2, 0.7},
    {"3.3 agreement", F(40, 1, 0.5, 0, 2000, 0.1, 0.1), kAgreementRatio, 0.58, 2, 0.99, 2, 0.7},
    {"3.4 agreement", F(40, 10, 0.5, 0, 2000, 0.1, 0.1), kAgreementRatio, 0.38, 1, 0.99, 2, 0.7},
};

TEST(ClassifySecond, EqualToTheConstantTakesTheAtLeastBranch) {
    for (const Boundary& b : kBoundaries) {
        SecondFeatures at = b.base;
        at[static_cast<size_t>(b.feature)] = b.constant;
        const SecondClass atLeast = ClassifySecond(at);
        EXPECT_EQ(atLeast.classId, b.atLeastClass) << b.where;
        // Compared exactly, without a tolerance, because in several rows the confidence is the
        // only sign of the branch taken. The row's name goes into the message, since a failed
        // check does not end the loop.
        EXPECT_EQ(atLeast.confidence, b.atLeastConfidence) << b.where;

        SecondFeatures below = b.base;
        // Steps to the next smaller double. The target -1e9 only gives the direction, and it works
        // because it lies below every constant in the table. A "less or equal" in the tree would
        // pass here but fail the check at the constant itself.
        below[static_cast<size_t>(b.feature)] = std::nextafter(b.constant, -1e9);
        const SecondClass less = ClassifySecond(below);
        EXPECT_EQ(less.classId, b.belowClass) << b.where;
        EXPECT_EQ(less.confidence, b.belowConfidence) << b.where;
    }
}

TEST(ClassifySecond, NotANumberTakesTheAtLeastBranches) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Every comparison with NaN is false: at least on every test.
    const SecondClass result = ClassifySecond(F(nan, nan, nan, nan, nan, nan, nan));
    // The same pair as on the at-least side of "3.1 quiet", which is reached through the at-least
    // sides of the root and of item 2.
    EXPECT_EQ(result.classId, 1);
    EXPECT_EQ(result.confidence, 0.99);
}

}  // namespace
