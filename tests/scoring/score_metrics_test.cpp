// The scores read from a contingency table, checked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "scoring/class_mapping.h"
#include "scoring/score_metrics.h"

namespace {

// Builds a table from rows of a reference label and its units for classes 1, 2 and 3. Classes
// count from one and the array from zero, hence the c - 1: the row speech {8, 2, 0} adds 8 to
// class 1 and 2 to class 2.
Contingency Table(std::initializer_list<std::pair<const char*, std::array<int64_t, kClassCount>>> rows) {
    Contingency table;
    table.unitTicks = 10000000;
    for (const auto& row : rows)
        for (int32_t c = 1; c <= kClassCount; ++c) table.Add(c, row.first, row.second[static_cast<size_t>(c - 1)]);
    return table;
}

TEST(ComputeScores, PrecisionRecallF1AndDetectionErrorByHand) {
    // speech: 8 as class 1, 2 as class 2; other: 1 as class 1, 9 as class 3.
    const Contingency table = Table({{"speech", {8, 2, 0}}, {"other", {1, 0, 9}}});
    ClassMapping mapping;
    std::string error;
    ASSERT_TRUE(ParseClassMapping("1=speech", mapping, error)) << error;
    // Classes 2 and 3 are not named in the mapping, so they stand for other.
    const Scores scores = ComputeScores(table, mapping, "speech");
    ASSERT_EQ(scores.labels, (std::vector<std::string>{"speech", "other"}));
    // Rows are reference labels and columns are the labels the classes map to. The row for other
    // is 1 under speech and 0 + 9 under other.
    EXPECT_EQ(scores.confusion, (std::vector<std::vector<int64_t>>{{8, 2}, {1, 9}}));
    const LabelScore& speech = scores.perLabel[0];
    EXPECT_EQ(speech.support, 10);
    EXPECT_EQ(speech.predicted, 9);
    EXPECT_DOUBLE_EQ(speech.precision, 8.0 / 9.0);
    EXPECT_DOUBLE_EQ(speech.recall, 0.8);
    // F1 is twice the hits over support plus predicted, 2 * 8 / (10 + 9).
    EXPECT_DOUBLE_EQ(speech.f1, 16.0 / 19.0);
    EXPECT_DOUBLE_EQ(scores.accuracy, 17.0 / 20.0);
    EXPECT_EQ(scores.detection.miss, 2);
    EXPECT_EQ(scores.detection.falseAlarm, 1);
    // Misses and false alarms together are divided by the target's reference units, (2 + 1) / 10.
    EXPECT_DOUBLE_EQ(scores.detection.rate, 0.3);
}

TEST(ComputeScores, LabelsMissingFromTheMapCountAsOther) {
    // music and noise are named by no class: their time is `other`.
    const Contingency table = Table({{"speech", {5, 1, 0}}, {"music", {2, 3, 1}}, {"noise", {0, 0, 4}}, {"other", {0, 2, 0}}});
    ClassMapping mapping;
    std::string error;
    ASSERT_TRUE(ParseClassMapping("1=speech,3=speech", mapping, error)) << error;
    const Scores scores = ComputeScores(table, mapping, "");
    ASSERT_EQ(scores.labels, (std::vector<std::string>{"speech", "other"}));
    // rows: speech (5+0 | 1), other = music + noise + other (2+1+0+4 | 3+0+2)
    EXPECT_EQ(scores.confusion, (std::vector<std::vector<int64_t>>{{5, 1}, {7, 5}}));
    EXPECT_FALSE(scores.hasTarget);
    // Folding labels into other loses no units: the four rows hold 6, 6, 4 and 2.
    EXPECT_EQ(scores.total, 18);
}

// With no units each of these ratios would divide by zero. NaN marks them as undefined, where 0
// would read as a real and very bad score. The speech entry still exists, because the mapping
// names it.
TEST(ComputeScores, EmptyTablesGiveNoNumbersRatherThanWrongOnes) {
    ClassMapping mapping;
    std::string error;
    ASSERT_TRUE(ParseClassMapping("2=speech", mapping, error));
    const Scores scores = ComputeScores(Table({}), mapping, "speech");
    EXPECT_TRUE(std::isnan(scores.accuracy));
    EXPECT_TRUE(std::isnan(scores.perLabel[0].precision));
    EXPECT_TRUE(std::isnan(scores.detection.rate));
}

// Class 1 means music and the others mean other, so nothing is ever reported as speech. All 3 + 1
// speech units are missed, no false alarm is possible, and the rate is 4 / 4.
TEST(ComputeScores, ATargetNoClassStandsForIsAllMissed) {
    ClassMapping mapping;
    std::string error;
    ASSERT_TRUE(ParseClassMapping("1=music", mapping, error));
    const Scores scores = ComputeScores(Table({{"speech", {3, 1, 0}}, {"music", {2, 0, 0}}}), mapping, "speech");
    EXPECT_EQ(scores.detection.targetUnits, 4);
    EXPECT_EQ(scores.detection.miss, 4);
    EXPECT_EQ(scores.detection.falseAlarm, 0);
    EXPECT_DOUBLE_EQ(scores.detection.rate, 1.0);
}

TEST(BestMapping, EachClassToTheLabelItCoversMost) {
    const Contingency table = Table({{"music", {4, 6, 5}}, {"speech", {9, 0, 1}}, {"noise", {0, 1, 5}}, {"other", {0, 0, 0}}});
    // class 1: speech 9; class 2: music 6; class 3: music 5 = noise 5, music first in the order.
    EXPECT_EQ(MappingText(BestMapping(table)), "1=speech,2=music,3=music");
    // Classes 2 and 3 cover no time here, so they fall back to other instead of taking speech with
    // a count of zero.
    EXPECT_EQ(MappingText(BestMapping(Table({{"speech", {3, 0, 0}}}))), "1=speech,2=other,3=other");
}

struct MapCase {
    const char* text;
    bool ok;
    const char* result;  // MappingText, or the error
};

TEST(ParseClassMapping, NamesEachClassAtMostOnce) {
    // Only the first equals sign separates class from label, so "1=a=b" gives the label "a=b". A
    // class left out becomes other. Empty text and a trailing comma both produce an empty item,
    // which is refused like any other malformed one.
    const MapCase cases[] = {
        {"1=speech,2=silence,3=noise", true, "1=speech,2=silence,3=noise"},
        {"3=noise", true, "1=other,2=other,3=noise"},
        {"1=a=b", true, "1=a=b,2=other,3=other"},
        {"1=speech,1=music", false, "class 1 is named twice"},
        {"4=speech", false, "\"4=speech\" is not CLASS=LABEL with a class 1, 2 or 3"},
        {"1:speech", false, "\"1:speech\" is not CLASS=LABEL with a class 1, 2 or 3"},
        {"1=", false, "class 1 is given no label"},
        {"", false, "\"\" is not CLASS=LABEL with a class 1, 2 or 3"},
        {"1=speech,", false, "\"\" is not CLASS=LABEL with a class 1, 2 or 3"},
    };
    for (const MapCase& c : cases) {
        ClassMapping mapping;
        std::string error;
        EXPECT_EQ(ParseClassMapping(c.text, mapping, error), c.ok) << c.text;
        // The result member serves both outcomes: the mapping written out in full when the text is
        // accepted, the message when it is not.
        EXPECT_EQ(c.ok ? MappingText(mapping) : error, c.result) << c.text;
    }
}

}  // namespace
