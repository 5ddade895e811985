// The features command's table on standard output: its rows as they are
// ready, the pieces around them, and the first failed flush remembered for
// the run's end.
#ifndef HARKWAVE_CLI_FEATURE_ROWS_H
#define HARKWAVE_CLI_FEATURE_ROWS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/audio_analyzer.h"
#include "outputs/feature_table.h"

// The rows of the first `count` seconds given, numbered from `nextSecond`
// on (which is moved past them).
void WriteFeatureRows(FeatureTable& table, const std::vector<SecondResult>& results,
                      const std::vector<SecondFeatures>& features, size_t count, uint64_t& nextSecond);

// One piece of the table (its start or end, an input's start or end) at once.
void WriteFeatureText(FeatureTable& table, void (FeatureTable::*piece)(std::string&));

// An input's rows kept for its turn, with the input's header and end.
void WriteKeptFeatureRows(FeatureTable& table, const std::string& name, const std::vector<SecondResult>& results,
                          const std::vector<SecondFeatures>& features);

// Flushes the rows written so far; a failure's reason is kept.
void FlushFeatureRows();
// The system's reason for the first failed flush, 0 when none failed.
int FeatureRowsOutputError();

#endif
