/*
 * Builds the table piece by piece at the end of the caller's string, keeping only counters and the
 * current file prefix between calls. Each input needs BeginInput, then its rows, then EndInput,
 * and End closes the run. The counters decide where JSON needs a comma, while CSV lines are
 * complete as soon as Row has written them.
 */
#include "outputs/feature_table.h"

#include <cinttypes>
#include <cstdio>

#include "outputs/text_forms.h"


void FeatureTable::BeginInput(const std::string& name, std::string& out) {
    if (!begun) {
        begun = true;
        if (json) {
            out += "{\"files\":[\n";
        } else {
            out += severalInputs ? "file,second" : "second";
            for (const char* feature : kSecondFeatureNames) out += std::string(",") + feature;
            out += ",classId,confidence\n";
        }
    }
    if (json) {
        out += (inputs > 0 ? ",\n" : "") + std::string("{\"file\":") + JsonString(name) + ",\"seconds\":[";
    } else {
        // Row puts this before the second's number; it is empty for a single input, to match a
        // header without a file column.
        file = severalInputs ? CsvField(name) + "," : std::string();
    }
    ++inputs;
    rowsOfInput = 0;
}

void FeatureTable::Row(uint64_t second, const SecondFeatures& features, const SecondResult& result,
                       std::string& out) {
    char number[40];
    if (json) {
        std::snprintf(number, sizeof number, "%" PRIu64, second);
        out += std::string(rowsOfInput > 0 ? "," : "") + "{\"second\":" + number;
        for (size_t i = 0; i < features.size(); ++i)
            out += std::string(",\"") + kSecondFeatureNames[i] + "\":" + JsonNumber(features[i]);
        out += ",\"classId\":" + std::to_string(result.classId) + ",\"confidence\":" + JsonNumber(result.confidence) +
               "}";
    } else {
        std::snprintf(number, sizeof number, "%" PRIu64, second);
        out += file + number;
        for (double v : features) {
            // Seventeen significant digits are enough to read the same double back.
            std::snprintf(number, sizeof number, ",%.17g", v);
            out += number;
        }
        std::snprintf(number, sizeof number, ",%" PRId32 ",%.17g\n", result.classId, result.confidence);
        out += number;
    }
    ++rowsOfInput;
}

void FeatureTable::EndInput(std::string& out) {
    if (json) out += "]}";
}

void FeatureTable::End(std::string& out) {
    if (!json) return;
    // When no input began, the header is still due, and the result is an empty files list.
    if (!begun) out += "{\"files\":[";
    out += inputs > 0 ? "\n]}\n" : "]}\n";
}
