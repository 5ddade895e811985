// A TextGrid in the long text form, one interval tier per input named after
// its file (ShortNames), one interval per run of equal class labelled with the class name. A
// tier's intervals cover the whole grid: the stretches without results are
// empty intervals. The grid spans from 0 (or an earlier result) to the end of
// the longest input. The header needs every tier, so the runs (not the
// seconds) are kept until the end.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "host/host_units.h"
#include "outputs/form_writers.h"
#include "outputs/report_rows.h"
#include "outputs/text_forms.h"

namespace {

struct Interval {
    double start = 0;
    double end = 0;
    std::string text;
};

struct Tier {
    std::string name;
    std::vector<Interval> intervals;
};

// Strings are quoted; a quote inside is doubled.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : ValidUtf8(text)) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

double Seconds(int64_t units) { return static_cast<double>(units) / static_cast<double>(kUnitsPerSecond); }

class TextGridWriter final : public FormWriter {
public:
    explicit TextGridWriter(const FormOptions& options) : names(options.names) {}

    void Add(const InputResult& input, ChunkedText&) override {
        Tier tier;
        tier.name = input.name;
        for (const ReportRun& run : ReportRuns(input.report)) {
            double start = Seconds(run.start);
            const double end = Seconds(run.end);
            // Intervals of a tier may not overlap: a result file can hold
            // overlapping segments; the later one starts where the earlier ends.
            if (!tier.intervals.empty()) start = std::max(start, tier.intervals.back().end);
            if (end <= start) continue;
            tier.intervals.push_back(Interval{start, end, names.Name(run.classId)});
        }
        if (!tier.intervals.empty()) {
            xmin = std::min(xmin, tier.intervals.front().start);
            xmax = std::max(xmax, tier.intervals.back().end);
        }
        if (input.fromAudio) xmax = std::max(xmax, input.audioSeconds);
        tiers.push_back(std::move(tier));
    }

    void End(ChunkedText& out) override {
        if (xmax <= xmin) xmax = xmin + 1;  // a grid may not be empty
        out += "File type = \"ooTextFile\"\nObject class = \"TextGrid\"\n\n";
        out += "xmin = " + ShortestDouble(xmin) + " \nxmax = " + ShortestDouble(xmax) + " \n";
        out += "tiers? <exists> \nsize = " + std::to_string(tiers.size()) + " \nitem []: \n";
        std::vector<std::string> paths;
        for (const Tier& tier : tiers) paths.push_back(tier.name);
        const std::vector<std::string> tierNames = ShortNames(paths);
        for (size_t t = 0; t < tiers.size(); ++t) {
            const std::vector<Interval> intervals = Filled(tiers[t].intervals);
            out += "    item [" + std::to_string(t + 1) + "]:\n";
            out += "        class = \"IntervalTier\" \n        name = " + Quoted(tierNames[t]) + " \n";
            out += "        xmin = " + ShortestDouble(xmin) + " \n        xmax = " + ShortestDouble(xmax) + " \n";
            out += "        intervals: size = " + std::to_string(intervals.size()) + " \n";
            for (size_t i = 0; i < intervals.size(); ++i) {
                out += "        intervals [" + std::to_string(i + 1) + "]:\n";
                out += "            xmin = " + ShortestDouble(intervals[i].start) + " \n";
                out += "            xmax = " + ShortestDouble(intervals[i].end) + " \n";
                out += "            text = " + Quoted(intervals[i].text) + " \n";
            }
        }
    }

private:
    // The tier's intervals with the gaps filled by empty ones, from xmin to xmax.
    std::vector<Interval> Filled(const std::vector<Interval>& runs) const {
        std::vector<Interval> filled;
        double at = xmin;
        for (const Interval& run : runs) {
            if (run.start > at) filled.push_back(Interval{at, run.start, ""});
            filled.push_back(run);
            at = run.end;
        }
        if (at < xmax) filled.push_back(Interval{at, xmax, ""});
        return filled;
    }

    ClassNames names;
    std::vector<Tier> tiers;
    double xmin = 0;
    double xmax = 0;
};

}  // namespace

std::unique_ptr<FormWriter> MakeTextGridWriter(const FormOptions& options) {
    return std::make_unique<TextGridWriter>(options);
}
