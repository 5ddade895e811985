// The kinds of output a run can write per input (--output-dir OUT --outputs
// KIND,...), and the extension each adds to the input's whole name.
#ifndef HARKWAVE_OUTPUTS_OUTPUT_KIND_H
#define HARKWAVE_OUTPUTS_OUTPUT_KIND_H

#include <string>
#include <vector>

enum class OutputKind {
    kResult,    // the result file, for `harkwave report`
    kLabels,    // a label track for audio editors
    kPlot,      // the SVG timeline
    kHtml,      // a page with the plot and the tables
    kCalls,     // the table of sink calls (time,value)
    kSeconds,   // one row per reported second
    kRuns,      // one row per run of equal class
    kRttm,      // RTTM lines
    kTextGrid,  // a TextGrid
    kJson,      // one JSON document
};

// "result,labels,plot": the kinds in the order given, each once. False with
// a one-line error for an unknown or repeated kind, or an empty list.
bool ParseOutputKinds(const std::string& list, std::vector<OutputKind>& kinds, std::string& error);

const char* OutputKindName(OutputKind kind);
// ".result", ".labels.txt", ".svg", ".html", ".csv", ".seconds.csv",
// ".runs.csv", ".rttm", ".TextGrid", ".json".
const char* OutputKindExtension(OutputKind kind);

#endif
