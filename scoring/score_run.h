// A run of `harkwave score`: every input scored against its reference, the
// class mapping and the target label settled on the whole set, and the forms
// the scores are written in: a table for people, JSON and CSV for tools,
// each per input and for the whole set.
#ifndef HARKWAVE_SCORING_SCORE_RUN_H
#define HARKWAVE_SCORING_SCORE_RUN_H

#include <string>
#include <vector>

#include "scoring/class_mapping.h"
#include "scoring/input_score.h"

struct ScoredInput {
    std::string name;       // as shown
    std::string reference;  // the reference's path
    InputScore score;
};

struct ScoreRun {
    bool mappingGiven = false;
    ClassMapping mapping;  // given, or after Settle the best on the whole set
    std::string target;    // given, or after Settle `speech` where it exists; may stay empty
    bool targetGiven = false;
    std::vector<ScoredInput> inputs;
};

// The whole set's tables: the sum of every input's.
InputScore WholeSet(const ScoreRun& run);

// Chooses what was not given: the best mapping on the whole set's seconds
// (class_mapping.h), and `speech` as the target when a reference or the
// mapping names it.
void Settle(ScoreRun& run);

enum class ScoreForm { kTable, kJson, kCsv };

std::string FormatScores(const ScoreRun& run, ScoreForm form);

#endif
