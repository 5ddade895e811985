/*
 * Scores a contingency table by way of a confusion matrix. ComputeScores folds the classes into
 * the labels they stand for, and reference labels that no class stands for into the row of
 * `other`. Row sums then give the support, column sums the predictions and the diagonal the
 * correct units, from which the ratios and the detection error follow. Sums stay whole units until
 * a ratio is taken, which is NaN when its denominator is zero.
 */
#include "scoring/score_metrics.h"

#include <algorithm>
#include <cmath>

#include "scoring/reference.h"

namespace {

double Ratio(int64_t numerator, int64_t denominator) {
    return denominator == 0 ? std::nan("") : static_cast<double>(numerator) / static_cast<double>(denominator);
}

size_t IndexOf(const std::vector<std::string>& labels, const std::string& label) {
    const auto found = std::find(labels.begin(), labels.end(), label);
    // Relies on `other` having been appended already; on an empty list the subtraction would wrap.
    return found != labels.end() ? static_cast<size_t>(found - labels.begin()) : labels.size() - 1;  // `other`
}

}  // namespace

Scores ComputeScores(const Contingency& table, const ClassMapping& mapping, const std::string& target) {
    Scores scores;
    scores.unitTicks = table.unitTicks;
    // `other` is skipped even when a class is mapped to it, so it appears once and last, where
    // IndexOf expects it.
    for (const std::string& label : mapping.labels)
        if (label != kOtherLabel && std::find(scores.labels.begin(), scores.labels.end(), label) == scores.labels.end())
            scores.labels.push_back(label);
    scores.labels.push_back(kOtherLabel);
    const size_t n = scores.labels.size();
    scores.confusion.assign(n, std::vector<int64_t>(n, 0));
    for (const auto& entry : table.counts) {
        const size_t row = IndexOf(scores.labels, entry.first);
        // Classes with the same label add up in one cell: 4 and 3 units of speech in two classes
        // mapped to speech give 7.
        for (size_t c = 0; c < kClassCount; ++c)
            scores.confusion[row][IndexOf(scores.labels, mapping.labels[c])] += entry.second[c];
    }
    for (size_t i = 0; i < n; ++i) {
        LabelScore score;
        score.label = scores.labels[i];
        score.correct = scores.confusion[i][i];
        for (size_t j = 0; j < n; ++j) {
            score.support += scores.confusion[i][j];
            score.predicted += scores.confusion[j][i];
        }
        score.precision = Ratio(score.correct, score.predicted);
        score.recall = Ratio(score.correct, score.support);
        // The middle case avoids 0 / 0 when nothing is correct. Precision 0.5 and recall 1 give 1
        // / 1.5, about 0.667.
        score.f1 = std::isnan(score.precision) || std::isnan(score.recall) ? std::nan("")
                   : score.precision + score.recall == 0         ? 0.0
                       : 2 * score.precision * score.recall / (score.precision + score.recall);
        scores.total += score.support;
        scores.correct += score.correct;
        scores.perLabel.push_back(score);
    }
    scores.accuracy = Ratio(scores.correct, scores.total);
    if (!target.empty()) {
        scores.hasTarget = true;
        scores.detection.target = target;
        const auto found = std::find(scores.labels.begin(), scores.labels.end(), target);
        if (found != scores.labels.end()) {
            const LabelScore& label = scores.perLabel[static_cast<size_t>(found - scores.labels.begin())];
            scores.detection.targetUnits = label.support;
            scores.detection.miss = label.support - label.correct;
            scores.detection.falseAlarm = label.predicted - label.correct;
        } else {
            // No class stands for the target: all its time is missed.
            for (const auto& entry : table.counts)
                if (entry.first == target)
                    for (int64_t units : entry.second) scores.detection.targetUnits += units;
            scores.detection.miss = scores.detection.targetUnits;
        }
        // May exceed 1: 4 units missed and 8 of false alarm against 10 of target give 1.2.
        scores.detection.rate = Ratio(scores.detection.miss + scores.detection.falseAlarm, scores.detection.targetUnits);
    }
    return scores;
}
