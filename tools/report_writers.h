// The three forms of a report on standard output: CSV for programs (exact),
// JSON lines with the input's name and format, and a summary for people.
#ifndef HARKWAVE_TOOLS_REPORT_WRITERS_H
#define HARKWAVE_TOOLS_REPORT_WRITERS_H

#include <cstdio>
#include <string>
#include <vector>

#include "pcm_format.h"
#include "reported_seconds.h"

// What the report is about. `format` and `audioSeconds` are set for analysed
// audio, not for a loaded result file.
struct ReportSource {
    std::string name;
    bool hasFormat = false;
    PcmFormat format;
    double audioSeconds = 0.0;
};

// "time,value" then one "time,value" line per call.
void WriteCsvReport(std::FILE* out, const std::vector<ReportedSecond>& seconds);
// One JSON object on one line.
void WriteJsonReport(std::FILE* out, const ReportSource& source, const std::vector<ReportedSecond>& seconds);
// Runs with their time span, class and confidence, then the totals per class.
void WriteSummaryReport(std::FILE* out, const ReportSource& source, const std::vector<ReportedSecond>& seconds);

std::string JsonString(const std::string& text);

#endif
