// The scores of one contingency table under one class mapping: the confusion
// matrix of reference label against the label each class stands for, per
// label precision, recall, F1 and support, the accuracy, and for a target
// label the detection error rate (false alarm + miss) / reference target time.
#ifndef HARKWAVE_SCORING_SCORE_METRICS_H
#define HARKWAVE_SCORING_SCORE_METRICS_H

#include <cstdint>
#include <string>
#include <vector>

#include "scoring/class_mapping.h"
#include "scoring/contingency.h"

struct LabelScore {
    std::string label;
    int64_t support = 0;    // reference units of the label
    int64_t predicted = 0;  // units of the classes that stand for it
    int64_t correct = 0;
    double precision = 0;  // NaN when nothing was predicted
    double recall = 0;     // NaN without support
    double f1 = 0;         // NaN when either is
};

struct DetectionError {
    std::string target;
    int64_t miss = 0;        // target in the reference, another label predicted
    int64_t falseAlarm = 0;  // the target predicted, another label in the reference
    int64_t targetUnits = 0;
    double rate = 0;  // NaN without target time
};

struct Scores {
    int64_t unitTicks = 0;
    std::vector<std::string> labels;              // the mapped labels in class order, `other` last
    std::vector<std::vector<int64_t>> confusion;  // [reference label][predicted label], in units
    std::vector<LabelScore> perLabel;             // in the order of `labels`
    int64_t total = 0;
    int64_t correct = 0;
    double accuracy = 0;  // NaN when nothing was scored
    bool hasTarget = false;
    DetectionError detection;
};

// `target` empty: no detection error.
Scores ComputeScores(const Contingency& table, const ClassMapping& mapping, const std::string& target);

#endif
