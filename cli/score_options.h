// What `harkwave score` is told on its command line: where each input's
// reference is and how to score against it. Checked and read by ScoreCommand.
#ifndef HARKWAVE_CLI_SCORE_OPTIONS_H
#define HARKWAVE_CLI_SCORE_OPTIONS_H

#include <string>

struct ScoreOptions {
    std::string reference;        // --reference: one file for every input
    std::string referenceDir;     // --reference-dir: BASE plus a format's extension per input
    std::string referenceFormat;  // --reference-format; empty: by the file's extension
    std::string tier;             // --tier: a TextGrid's tier by name or number
    std::string map;              // --map; empty: the best mapping
    std::string target;           // --target; empty: speech where it exists
    std::string uem;              // --uem: the stretches to score
    std::string collar;           // --collar: seconds not scored around each reference boundary
};

#endif
