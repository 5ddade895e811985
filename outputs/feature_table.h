// The `features` output: per completed second its index, the seven features,
// the class and the confidence, as CSV (doubles as %.17g) or as one JSON
// document (shortest round-trip numbers). With several inputs, one header and
// a file column. Rows are written as they come, so memory stays constant.
#ifndef HARKWAVE_OUTPUTS_FEATURE_TABLE_H
#define HARKWAVE_OUTPUTS_FEATURE_TABLE_H

#include <cstdint>
#include <string>

#include "analysis/second_features.h"
#include "harkwave/second_result.h"

class FeatureTable {
public:
    FeatureTable(bool asJson, bool several) : json(asJson), severalInputs(several) {}

    // The header comes with the first input, so that a run whose inputs all
    // fail prints no table; End always closes a JSON document.
    void BeginInput(const std::string& name, std::string& out);
    void Row(uint64_t second, const SecondFeatures& features, const SecondResult& result, std::string& out);
    void EndInput(std::string& out);
    void End(std::string& out);

private:
    bool json;
    bool severalInputs;
    bool begun = false;
    size_t inputs = 0;
    size_t rowsOfInput = 0;
    std::string file;  // the file column, with its comma
};

#endif
