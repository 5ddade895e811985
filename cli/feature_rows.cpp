/*
 * Has the FeatureTable build text in a string, then puts it on standard output in one call. The
 * first failed flush is remembered in a variable of this file until the run ends.
 */
#include "cli/feature_rows.h"

#include <cerrno>
#include <cstdio>

void WriteFeatureRows(FeatureTable& table, const std::vector<SecondResult>& results,
                      const std::vector<SecondFeatures>& features, size_t count, uint64_t& nextSecond) {
    std::string text;
    // From nextSecond 10, a count of 3 gives rows 10, 11 and 12 and leaves it at 13. Both vectors
    // need at least `count` entries.
    for (size_t i = 0; i < count; ++i) table.Row(nextSecond++, features[i], results[i], text);
    std::fputs(text.c_str(), stdout);
}

namespace {

// The system's reason for the first failed flush of the feature rows.
int featureOutputError = 0;

}  // namespace

int FeatureRowsOutputError() { return featureOutputError; }

void FlushFeatureRows() {
    errno = 0;
    // EIO stands in when errno was not set, because 0 means that no flush failed.
    if (std::fflush(stdout) != 0 && featureOutputError == 0) featureOutputError = errno ? errno : EIO;
}

void WriteFeatureText(FeatureTable& table, void (FeatureTable::*piece)(std::string&)) {
    std::string text;
    (table.*piece)(text);
    std::fputs(text.c_str(), stdout);
}

void WriteKeptFeatureRows(FeatureTable& table, const std::string& name, const std::vector<SecondResult>& results,
                          const std::vector<SecondFeatures>& features) {
    std::string text;
    table.BeginInput(name, text);
    std::fputs(text.c_str(), stdout);
    uint64_t next = 0;
    WriteFeatureRows(table, results, features, results.size(), next);
    WriteFeatureText(table, &FeatureTable::EndInput);
}
