/*
 * Finds and reads the references of a run, scores each result against its own, and formats the
 * whole. SplitReferencePairs separates INPUT=REF arguments; Prepare then fills planned_ with one
 * item per input, in input order. Add looks its input up there by index and appends the score to
 * run_, and Finish settles run_ and formats it. So Prepare must succeed once before any Add, and
 * Finish comes after the last one.
 */
#include "cli/score_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/platform.h"
#include "scoring/reference_formats.h"
#include "scoring/reference_time.h"

namespace {

// Opens the file rather than asking about it, so one that cannot be read counts as absent.
bool Exists(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    std::fclose(file);
    return true;
}

bool ReadTextFile(const std::string& path, std::string& text, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    text.clear();
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    // Read before fclose, after which the stream may no longer be used; fread returns 0 both at
    // the end of the file and on an error.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) error = path + ": read error";
    return !failed;
}

// The reference beside the input's file id in `folder`, of the format asked
// for or of any format.
bool FindInFolder(const std::string& folder, const std::string& fileId, const ReferenceFormat* format,
                  std::string& found, std::string& error) {
    std::vector<std::string> candidates;
    std::string tried;
    for (const ReferenceExtension& entry : ReferenceExtensions()) {
        if (format && entry.format != *format) continue;
        const std::string path = folder + "/" + fileId + entry.extension;
        tried += (tried.empty() ? "" : ", ") + fileId + entry.extension;
        if (Exists(path)) candidates.push_back(path);
    }
    // Two files for one id are refused rather than picked by order; naming a format narrows the
    // extensions tried.
    if (candidates.size() == 1) {
        found = candidates[0];
        return true;
    }
    error = candidates.empty() ? "no reference for " + fileId + " in " + folder + " (looked for " + tried + ")"
                               : "more than one reference for " + fileId + " in " + folder + " (" + candidates[0] +
                                     ", " + candidates[1] + "); choose one with --reference-format";
    return false;
}

}  // namespace

std::vector<InputArgument> SplitReferencePairs(const std::vector<std::string>& arguments) {
    std::vector<InputArgument> split;
    for (const std::string& argument : arguments) {
        InputArgument item{argument, std::string()};
        // An argument that exists as it stands is kept whole, so a file whose own name holds '='
        // is not cut.
        if (!Exists(argument) && (argument == "-" || !IsFolder(argument))) {
            // Where the input exists; else where the reference does (the input
            // then fails as a missing file, not as one without a reference).
            for (bool byReference : {false, true}) {
                // Cuts at each '=' from the left until one fits. With "a=b.wav=r.csv" and just
                // a=b.wav present, the cut after "a" fails and the next gives input "a=b.wav",
                // reference "r.csv". A reference once set also keeps the second pass from cutting
                // again.
                for (size_t equals = argument.find('='); equals != std::string::npos && item.reference.empty();
                     equals = argument.find('=', equals + 1)) {
                    const std::string input = argument.substr(0, equals);
                    const std::string reference = argument.substr(equals + 1);
                    const bool found = byReference ? Exists(reference) : input == "-" || Exists(input);
                    if (!input.empty() && !reference.empty() && found) item = InputArgument{input, reference};
                }
            }
        }
        split.push_back(item);
    }
    return split;
}

bool ScoreCommand::Prepare(const ScoreOptions& options, const std::vector<RunInput>& inputs,
                           const std::vector<InputArgument>& pairs, std::string& error) {
    if (!options.map.empty()) {
        if (!ParseClassMapping(options.map, run_.mapping, error)) {
            error = "--map: " + error;
            return false;
        }
        run_.mappingGiven = true;
    }
    run_.target = options.target;
    run_.targetGiven = !options.target.empty();
    // An empty collar skips this test and leaves the region's own default.
    if (!options.collar.empty() && (!ParseSecondsText(options.collar, region_.collar) || region_.collar < 0)) {
        error = "--collar takes seconds, 0 or more, not '" + options.collar + "'";
        return false;
    }
    ReferenceFormat forced = ReferenceFormat::kRttm;
    const bool formatGiven = !options.referenceFormat.empty();
    if (formatGiven && !ParseReferenceFormat(options.referenceFormat, forced)) {
        error = "--reference-format takes rttm, textgrid, audacity or csv, not '" + options.referenceFormat + "'";
        return false;
    }
    // Keyed by path, so an input named twice takes the reference of its last pair.
    std::map<std::string, std::string> pairedReference;
    for (const InputArgument& pair : pairs)
        if (!pair.reference.empty()) pairedReference[pair.input] = pair.reference;
    // A file shared by several inputs gives each the lines of its own file id.
    const bool shared = inputs.size() > 1;
    std::map<std::string, std::string> texts;
    // Reads each path once and lends out a pointer to the text. The pointers stay valid as more
    // files are added because std::map does not move its elements; uemText relies on this through
    // the whole loop below.
    auto text = [&](const std::string& path, std::string*& out) {
        auto found = texts.find(path);
        if (found == texts.end()) {
            std::string read;
            if (!ReadTextFile(path, read, error)) return false;
            found = texts.emplace(path, std::move(read)).first;
        }
        out = &found->second;
        return true;
    };
    std::string* uemText = nullptr;
    region_.uemGiven = !options.uem.empty();
    if (region_.uemGiven && !text(options.uem, uemText)) return false;
    for (const RunInput& input : inputs) {
        Planned planned;
        planned.name = input.name;
        const std::string fileId = FileIdOfPath(input.name);
        const auto paired = pairedReference.find(input.path);
        bool sharedFile = false;
        // An input's own pair wins over --reference-dir, which wins over --reference. Files found
        // through a folder argument ignore pairs.
        if (paired != pairedReference.end() && !input.inFolder) {
            planned.referencePath = paired->second;
        } else if (!options.referenceDir.empty()) {
            if (!FindInFolder(options.referenceDir, fileId, formatGiven ? &forced : nullptr, planned.referencePath, error))
                return false;
        } else if (!options.reference.empty()) {
            planned.referencePath = options.reference;
            sharedFile = shared;
        } else {
            error = "score needs a reference: --reference REF, --reference-dir DIR or INPUT=REF";
            return false;
        }
        ReferenceFormat format = forced;
        // Without --reference-format each reference's name decides, so one run can mix formats.
        if (!formatGiven && !ReferenceFormatOfPath(planned.referencePath, format)) {
            error = "cannot tell the format of " + planned.referencePath +
                    " from its name; give --reference-format rttm, textgrid, audacity or csv";
            return false;
        }
        // One reference for several inputs must be RTTM, whose lines carry the file id that tells
        // the inputs apart.
        if (sharedFile && format != ReferenceFormat::kRttm) {
            error = "--reference " + planned.referencePath + " is one labelling, and this run has " +
                    std::to_string(inputs.size()) + " inputs; use --reference-dir DIR or INPUT=REF pairs";
            return false;
        }
        std::string* referenceText = nullptr;
        if (!text(planned.referencePath, referenceText)) return false;
        ReferenceChoice choice;
        choice.fileId = fileId;
        choice.tier = options.tier;
        choice.anyFileWhenOne = !sharedFile;
        if (!ReadReference(*referenceText, format, choice, planned.reference, error)) {
            error = planned.referencePath + ": " + error;
            return false;
        }
        // The UEM is one file for the whole run, so it counts as shared whenever there are several
        // inputs, even if each has its own reference.
        if (uemText && !ReadUem(*uemText, fileId, !shared, planned.uem, error)) {
            error = options.uem + ": " + error;
            return false;
        }
        planned_.push_back(std::move(planned));
    }
    return true;
}

// Works on a copy of region_, so one input's UEM spans do not reach the next. Inputs never added
// are absent from the scores.
void ScoreCommand::Add(size_t index, const InputResult& result) {
    const Planned& planned = planned_[index];
    ScoredRegion region = region_;
    region.uem = planned.uem;
    run_.inputs.push_back(ScoredInput{planned.name, planned.referencePath,
                                      ScoreInput(HypothesisOf(result), planned.reference, region)});
}

// Settle runs before run_.mapping is read for the note and before the formatting. The mapping note
// is left out when --map gave one or the form is the table.
std::string ScoreCommand::Finish(std::vector<std::string>& notes) {
    Settle(run_);
    for (const ScoredInput& input : run_.inputs)
        if (input.score.uemBeyondReport)
            notes.push_back(input.name + ": the UEM reaches beyond the reported seconds; that time is not scored");
    if (!run_.mappingGiven && form_ != ScoreForm::kTable)
        notes.push_back("the best mapping on the whole set: " + MappingText(run_.mapping));
    return FormatScores(run_, form_);
}
