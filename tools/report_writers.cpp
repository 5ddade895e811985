/*
 * Writes a list of reported seconds in three forms. The CSV and JSON writers print each second's
 * raw time and value, while the summary first folds the seconds into runs with GroupRuns and then
 * adds the runs up per class. The format part of the JSON and summary output appears only when the
 * source has one.
 */
#include "report_writers.h"

#include <cinttypes>
#include <map>

#include "clock_time.h"

void WriteCsvReport(std::FILE* out, const std::vector<ReportedSecond>& seconds) {
    std::fputs("time,value\n", out);
    for (const ReportedSecond& s : seconds) std::fprintf(out, "%" PRId64 ",%" PRId32 "\n", s.time, s.value);
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    // With a signed char, bytes from 0x80 up would be negative, pass the test below 0x20 and be
    // escaped wrongly.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

void WriteJsonReport(std::FILE* out, const ReportSource& source, const std::vector<ReportedSecond>& seconds) {
    std::fprintf(out, "{\"file\":%s", JsonString(source.name).c_str());
    if (source.hasFormat) {
        std::fprintf(out,
                     ",\"format\":{\"encoding\":\"pcm_s16le\",\"sampleRate\":%" PRId32 ",\"channels\":%" PRId32
                     "},\"duration\":%.6f",
                     source.format.sampleRate, source.format.channels, source.audioSeconds);
    }
    std::fputs(",\"results\":[", out);
    // An empty list still gives a complete object, with "results":[].
    for (size_t i = 0; i < seconds.size(); ++i) {
        std::fprintf(out, "%s{\"time\":%" PRId64 ",\"value\":%" PRId32 "}", i == 0 ? "" : ",", seconds[i].time,
                     seconds[i].value);
    }
    std::fputs("]}\n", out);
}


void WriteSummaryReport(std::FILE* out, const ReportSource& source, const std::vector<ReportedSecond>& seconds) {
    std::fprintf(out, "%s", source.name.c_str());
    if (source.hasFormat) {
        std::fprintf(out, ": %" PRId32 " Hz, %s, %.2f s of audio", source.format.sampleRate,
                     source.format.channels == 1 ? "mono" : "stereo", source.audioSeconds);
    }
    std::fprintf(out, ", %zu second%s reported\n", seconds.size(), seconds.size() == 1 ? "" : "s");
    // Returning here also keeps the percentages further down from dividing by zero.
    if (seconds.empty()) {
        std::fputs("  (no complete second to report)\n", out);
        return;
    }
    std::vector<ClassRun> runs = GroupRuns(seconds);
    std::fprintf(out, "  %9s  %9s  %5s  %s\n", "from", "to", "class", "confidence (mean, range)");
    // The ordered map prints the classes in ascending id, whatever order the runs came in.
    std::map<int32_t, int64_t> totals;
    for (const ClassRun& run : runs) {
        std::string range;
        // The range is left out when all seconds of the run have the same confidence.
        if (run.minConfidencePercent != run.maxConfidencePercent) {
            char text[64];
            std::snprintf(text, sizeof text, " (%.2f-%.2f)", run.minConfidencePercent / 100.0,
                          run.maxConfidencePercent / 100.0);
            range = text;
        }
        // The end is exclusive: a run of 3 seconds starting at 0 ends at second 3, where an
        // adjoining run would start.
        std::fprintf(out, "  %9s  %9s  %5" PRId32 "  %.2f%s\n", ClockTime(run.startTime).c_str(),
                     ClockTime(run.startTime + run.seconds * kUnitsPerSecond).c_str(), run.classId,
                     run.meanConfidence, range.c_str());
        totals[run.classId] += run.seconds;
    }
    std::fputs("  total:", out);
    const char* separator = " ";
    for (const auto& entry : totals) {
        // The runs' seconds add up to seconds.size(), so 3 seconds of a class among 4 give 75%.
        // Each share is rounded by itself, and the printed ones need not sum to 100.
        std::fprintf(out, "%sclass %" PRId32 " %" PRId64 " s (%.0f%%)", separator, entry.first, entry.second,
                     100.0 * static_cast<double>(entry.second) / static_cast<double>(seconds.size()));
        separator = ", ";
    }
    std::fputs("\n", out);
}
