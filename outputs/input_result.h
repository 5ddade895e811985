// One input of a run, as every output sees it: what came in, what the engine
// reported, and what went wrong on the way. The run fills one per input and
// hands them to the run writer in argument order.
#ifndef HARKWAVE_OUTPUTS_INPUT_RESULT_H
#define HARKWAVE_OUTPUTS_INPUT_RESULT_H

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/second_features.h"
#include "harkwave/second_result.h"
#include "harkwave/segment.h"
#include "input/input_description.h"
#include "outputs/input_status.h"
#include "outputs/report_rows.h"

struct InputResult {
    std::string name;        // as shown: the path, --name, or "(standard input)"
    std::string path;        // as opened; "-" is standard input
    std::string outputStem;  // for --output-dir: path below OUT plus the input's whole name
    bool fromAudio = false;  // analyze/features (true) or report of a result file (false)
    InputDescription source;  // when fromAudio
    double audioSeconds = 0;  // whole input frames fed, in seconds
    std::vector<ReportRow> report;              // the report's visits, in call order
    std::vector<SecondFeatures> features;       // per analysed second, when kept
    std::vector<uint8_t> levels;                // the audio's level for the page (level_envelope.h), when kept
    std::vector<Segment> store;                 // what --save writes
    bool interrupted = false;                   // stopped early by the user
    std::vector<std::string> warnings;
    std::string embeddedAudio;  // a data: URL of the audio for the page, when asked and made
    std::string embedNote;      // when asked but not made: why
    // How the run fared with it, for the run's report (not the input's own files).
    bool statusKnown = false;
    InputStatusRecord status;
};

#endif
