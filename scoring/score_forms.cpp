// The forms of a score run. Every number comes from the contingency tables
// through ComputeScores; the forms only spell them.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <functional>

#include "outputs/terminal_text.h"
#include "outputs/text_forms.h"
#include "scoring/reference_time.h"
#include "scoring/score_metrics.h"
#include "scoring/score_run.h"

namespace {

// What each form is given: one input, or the whole set.
struct Scope {
    bool set = false;
    std::string name;
    std::string reference;
    // Not owned: FormatScores points it into run.inputs or at its local sum, and both outlive the
    // scopes.
    const InputScore* score = nullptr;
};

// A table that an InputScore holds, with its names and the function that picks it out. The table
// comes back by reference, so it lives only as long as the InputScore.
struct Resolution {
    const char* key;   // in JSON and CSV
    const char* name;  // for people
    const Contingency& (*table)(const InputScore&);
};

// The table, JSON and CSV forms all walk this array: its order is their order, and a new entry
// shows up in all three.
const Resolution kResolutions[] = {
    {"seconds", "whole seconds", [](const InputScore& s) -> const Contingency& { return s.seconds; }},
    {"frames", "10 ms frames", [](const InputScore& s) -> const Contingency& { return s.frames; }},
};

// Units of a table as seconds: whole for seconds, two decimals for frames; exact.
std::string Seconds(int64_t units, int64_t unitTicks) {
    const int64_t ticks = units * unitTicks;
    char text[40];
    if (unitTicks % kTicksPerSecond == 0) {
        std::snprintf(text, sizeof text, "%" PRId64, ticks / kTicksPerSecond);
    } else {
        // 105 frames of 100000 ticks are 10500000 ticks or 105 hundredths, written "1.05"; without
        // the %02 it would read "1.5".
        const int64_t hundredths = ticks / kTicksPerFrame;
        std::snprintf(text, sizeof text, "%" PRId64 ".%02" PRId64, hundredths / 100, hundredths % 100);
    }
    return text;
}

// The same amount as a double, for JSON and CSV: 105 frames give 1.05.
double SecondsValue(int64_t units, int64_t unitTicks) {
    return static_cast<double>(units) * static_cast<double>(unitTicks) / static_cast<double>(kTicksPerSecond);
}

// A ratio for people: four decimals, "-" when there is none.
std::string Ratio(double value) {
    if (std::isnan(value)) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

std::string Padded(const std::string& text, size_t width, bool right) {
    // Text that is too wide comes back whole. This also keeps the unsigned subtraction below from
    // wrapping round.
    if (text.size() >= width) return text;
    return right ? std::string(width - text.size(), ' ') + text : text + std::string(width - text.size(), ' ');
}

// A table of rows of cells, the first column left-aligned, the rest right.
std::string Columns(const std::vector<std::vector<std::string>>& rows, const std::string& indent) {
    std::vector<size_t> widths;
    // The widths need a pass of their own, since the widest cell may stand in the last row. Rows
    // may differ in length; widths grows to the longest.
    for (const auto& row : rows) {
        if (widths.size() < row.size()) widths.resize(row.size(), 0);
        for (size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
    }
    std::string out;
    for (const auto& row : rows) {
        std::string line = indent;
        for (size_t i = 0; i < row.size(); ++i) line += (i ? "  " : "") + Padded(row[i], widths[i], i > 0);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
    }
    return out;
}

// Classes count from 0 in the tables and from 1 in all that is written out.
std::string ClassName(size_t c) { return "class " + std::to_string(c + 1); }

// --- the table for people

std::string ContingencyText(const Contingency& table) {
    std::vector<std::vector<std::string>> rows{{"reference \\ class"}};
    for (size_t c = 0; c < kClassCount; ++c) rows[0].push_back(ClassName(c));
    for (const auto& entry : table.counts) {
        std::vector<std::string> row{TerminalSafe(entry.first)};
        for (int64_t units : entry.second) row.push_back(Seconds(units, table.unitTicks));
        rows.push_back(row);
    }
    return Columns(rows, "    ");
}

// Spells the label table, the accuracy, the detection error when there is a target, and the
// confusion matrix. Times are converted with scores.unitTicks, so the same code serves whole
// seconds and frames.
std::string ScoresText(const Scores& scores) {
    std::string out;
    std::vector<std::vector<std::string>> rows{{"label", "precision", "recall", "F1", "support"}};
    for (const LabelScore& label : scores.perLabel)
        rows.push_back({TerminalSafe(label.label), Ratio(label.precision), Ratio(label.recall), Ratio(label.f1),
                        Seconds(label.support, scores.unitTicks) + " s"});
    out += Columns(rows, "    ");
    out += "    accuracy " + Ratio(scores.accuracy) + " of " + Seconds(scores.total, scores.unitTicks) + " s scored\n";
    // With 2 s of false alarm, 3 s of miss and 10 s of speech as the target, the whole-seconds
    // line reads 0.5000 = (false alarm 2 s + miss 3 s) / 10 s of speech.
    if (scores.hasTarget) {
        const DetectionError& d = scores.detection;
        out += "    detection error (" + TerminalSafe(d.target) + "): " + Ratio(d.rate) + " = (false alarm " +
               Seconds(d.falseAlarm, scores.unitTicks) + " s + miss " + Seconds(d.miss, scores.unitTicks) + " s) / " +
               Seconds(d.targetUnits, scores.unitTicks) + " s of " + TerminalSafe(d.target) + "\n";
    }
    std::vector<std::vector<std::string>> confusion{{"reference \\ predicted"}};
    for (const std::string& label : scores.labels) confusion[0].push_back(TerminalSafe(label));
    // Row i of the confusion belongs to labels[i], and its cells follow the same order, so the
    // heading row built from labels fits the columns.
    for (size_t i = 0; i < scores.labels.size(); ++i) {
        std::vector<std::string> row{TerminalSafe(scores.labels[i])};
        for (int64_t units : scores.confusion[i]) row.push_back(Seconds(units, scores.unitTicks));
        confusion.push_back(row);
    }
    out += "    confusion matrix (seconds):\n" + Columns(confusion, "      ");
    return out;
}

// Computes the scores afresh for each resolution under the run's one mapping and target, so
// differences between the two blocks come from the tables alone. scope.score must not be null.
std::string ScopeTable(const Scope& scope, const ScoreRun& run) {
    std::string out = scope.set ? "whole set (" + std::to_string(run.inputs.size()) + " input" +
                                      (run.inputs.size() == 1 ? "" : "s") + ")"
                                : TerminalSafe(scope.name) + " against " + TerminalSafe(scope.reference);
    out += ": " + std::to_string(scope.score->reportedSeconds) + " s reported\n";
    for (const Resolution& resolution : kResolutions) {
        const Contingency& table = resolution.table(*scope.score);
        out += "  " + std::string(resolution.name) + ", class by reference label (seconds):\n" + ContingencyText(table);
        out += ScoresText(ComputeScores(table, run.mapping, run.target));
    }
    return out;
}

// When mappingGiven is false the text calls the mapping the best one, which holds only after
// Settle has filled it in.
std::string Header(const ScoreRun& run) {
    std::string out = "mapping: " + TerminalSafe(MappingText(run.mapping));
    out += run.mappingGiven ? " (given)\n"
                            : " (the best: each class stands for the reference label it covers most in whole seconds "
                              "of the whole set, which gives the highest accuracy)\n";
    return out;
}

// --- JSON

std::string JsonSeconds(int64_t units, int64_t unitTicks) { return JsonNumber(SecondsValue(units, unitTicks)); }

// Each contingency entry is an array by class, with class 1 at position 0, whereas the confusion's
// rows and columns follow the order of "labels". Ratios may be NaN and are handed to JsonNumber as
// they are.
std::string ResolutionJson(const Contingency& table, const ScoreRun& run) {
    const Scores scores = ComputeScores(table, run.mapping, run.target);
    std::string out = "{\"scored\":" + JsonSeconds(scores.total, table.unitTicks) + ",\"contingency\":{";
    // Stands in for an index, which the loop over counts does not have, to place the commas.
    bool first = true;
    for (const auto& entry : table.counts) {
        out += (first ? "" : ",") + JsonString(entry.first) + ":[";
        for (size_t c = 0; c < kClassCount; ++c) out += (c ? "," : "") + JsonSeconds(entry.second[c], table.unitTicks);
        out += "]";
        first = false;
    }
    out += "},\"labels\":[";
    for (size_t i = 0; i < scores.perLabel.size(); ++i) {
        const LabelScore& label = scores.perLabel[i];
        out += std::string(i ? "," : "") + "{\"label\":" + JsonString(label.label) +
               ",\"precision\":" + JsonNumber(label.precision) + ",\"recall\":" + JsonNumber(label.recall) +
               ",\"f1\":" + JsonNumber(label.f1) + ",\"support\":" + JsonSeconds(label.support, table.unitTicks) +
               ",\"predicted\":" + JsonSeconds(label.predicted, table.unitTicks) + "}";
    }
    out += "],\"accuracy\":" + JsonNumber(scores.accuracy) + ",\"confusion\":[";
    for (size_t i = 0; i < scores.confusion.size(); ++i) {
        out += i ? ",[" : "[";
        for (size_t j = 0; j < scores.confusion[i].size(); ++j)
            out += (j ? "," : "") + JsonSeconds(scores.confusion[i][j], table.unitTicks);
        out += "]";
    }
    out += "]";
    // Without a target the "detection" key is left out here, while RunJson still writes "target"
    // as null.
    if (scores.hasTarget) {
        const DetectionError& d = scores.detection;
        out += ",\"detection\":{\"target\":" + JsonString(d.target) + ",\"miss\":" +
               JsonSeconds(d.miss, table.unitTicks) + ",\"falseAlarm\":" + JsonSeconds(d.falseAlarm, table.unitTicks) +
               ",\"targetTime\":" + JsonSeconds(d.targetUnits, table.unitTicks) + ",\"rate\":" + JsonNumber(d.rate) +
               "}";
    }
    return out + "}";
}

std::string ScopeJson(const Scope& scope, const ScoreRun& run) {
    std::string out = "{";
    // The whole set has no name or reference, so its object lacks both keys instead of holding
    // empty strings.
    if (!scope.set) out += "\"name\":" + JsonString(scope.name) + ",\"reference\":" + JsonString(scope.reference) + ",";
    out += "\"reportedSeconds\":" + std::to_string(scope.score->reportedSeconds);
    // Written only when true; a missing key means false.
    if (scope.score->uemBeyondReport) out += ",\"uemBeyondReport\":true";
    for (const Resolution& resolution : kResolutions)
        out += ",\"" + std::string(resolution.key) + "\":" + ResolutionJson(resolution.table(*scope.score), run);
    return out + "}";
}

// Expects the whole set as the last of scopes, the order FormatScores builds. The loop over inputs
// stops one short of it and back() then writes it under "set", so scopes must not be empty. A run
// without inputs gives an empty "inputs" array and still a "set".
std::string RunJson(const ScoreRun& run, const std::vector<Scope>& scopes) {
    std::string out = "{\"mapping\":{";
    for (size_t c = 0; c < kClassCount; ++c)
        out += (c ? ",\"" : "\"") + std::to_string(c + 1) + "\":" + JsonString(run.mapping.labels[c]);
    out += "},\"mappingChosen\":" + std::string(run.mappingGiven ? "\"given\"" : "\"best\"");
    out += ",\"target\":" + (run.target.empty() ? std::string("null") : JsonString(run.target));
    out += ",\"inputs\":[";
    for (size_t i = 0; i + 1 < scopes.size(); ++i) out += (i ? "," : "") + ScopeJson(scopes[i], run);
    out += "],\"set\":" + ScopeJson(scopes.back(), run) + "}\n";
    return out;
}

// --- CSV: one value a row

std::string ScopeCsv(const Scope& scope, const ScoreRun& run) {
    std::string out;
    // The whole set leaves the input column empty but keeps its comma, so its prefix is "set,,"
    // and every row has the seven columns of the heading.
    const std::string prefix = std::string(scope.set ? "set," : "input,") + (scope.set ? "" : CsvField(scope.name)) + ",";
    for (const Resolution& resolution : kResolutions) {
        const Contingency& table = resolution.table(*scope.score);
        const Scores scores = ComputeScores(table, run.mapping, run.target);
        // Adds one row to out. Measures that need no reference or predicted label pass an empty
        // string, which keeps the value in the last column.
        auto row = [&](const char* measure, const std::string& reference, const std::string& predicted,
                       const std::string& value) {
            out += prefix + resolution.key + "," + measure + "," + CsvField(reference) + "," + CsvField(predicted) +
                   "," + value + "\n";
        };
        auto seconds = [&](int64_t units) { return ShortestDouble(SecondsValue(units, table.unitTicks)); };
        for (const auto& entry : table.counts)
            for (size_t c = 0; c < kClassCount; ++c) row("contingency", entry.first, ClassName(c), seconds(entry.second[c]));
        // The confusion is square over labels, so one size bounds both loops. Cells of zero are
        // written too.
        for (size_t i = 0; i < scores.labels.size(); ++i)
            for (size_t j = 0; j < scores.labels.size(); ++j)
                row("confusion", scores.labels[i], scores.labels[j], seconds(scores.confusion[i][j]));
        // As in the JSON, a ratio may be NaN here and goes to ShortestDouble unchanged.
        for (const LabelScore& label : scores.perLabel) {
            row("precision", label.label, "", ShortestDouble(label.precision));
            row("recall", label.label, "", ShortestDouble(label.recall));
            row("f1", label.label, "", ShortestDouble(label.f1));
            row("support", label.label, "", seconds(label.support));
        }
        row("accuracy", "", "", ShortestDouble(scores.accuracy));
        if (scores.hasTarget) {
            row("miss", scores.detection.target, "", seconds(scores.detection.miss));
            row("false_alarm", scores.detection.target, "", seconds(scores.detection.falseAlarm));
            row("detection_error", scores.detection.target, "", ShortestDouble(scores.detection.rate));
        }
    }
    return out;
}

}  // namespace

// Builds one scope for each input and a last one for the whole set, then hands them to the writer
// of the form. It works from run.mapping and run.target as they stand, so Settle has to come first
// when either was not given.
std::string FormatScores(const ScoreRun& run, ScoreForm form) {
    // Must stay in this function's scope: the last of scopes points at it until the text is
    // finished.
    const InputScore set = WholeSet(run);
    std::vector<Scope> scopes;
    for (const ScoredInput& input : run.inputs) scopes.push_back(Scope{false, input.name, input.reference, &input.score});
    scopes.push_back(Scope{true, std::string(), std::string(), &set});
    std::string out;
    switch (form) {
        case ScoreForm::kJson: return RunJson(run, scopes);
        case ScoreForm::kCsv:
            out = "scope,input,resolution,measure,reference,predicted,value\n";
            for (const Scope& scope : scopes) out += ScopeCsv(scope, run);
            return out;
        case ScoreForm::kTable:
            out = Header(run);
            // One input: its table is the set's.
            for (size_t i = 0; i < (scopes.size() == 2 ? 1 : scopes.size()); ++i) out += "\n" + ScopeTable(scopes[i], run);
            return out;
    }
    // Reached only with a value that is none of the enumerators; the text is then empty.
    return out;
}
