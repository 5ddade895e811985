/*
 * Translates statuses to words and back, and writes status records and run counts as JSON. Both
 * directions of the translation search one table, so a word that is written can be read again.
 * StatusRecordJson takes its word from that table and its format members from FormatJsonMembers.
 * StatusCounts is filled by one Add per input and written at the end of the run.
 */
#include "outputs/input_status.h"

#include "outputs/text_forms.h"

namespace {

struct StatusName {
    InputStatus status;
    const char* word;
};

// A new status needs a row here; without one StatusWord would call it "failed" and ParseStatusWord
// would not know its word.
constexpr StatusName kStatusNames[] = {
    {InputStatus::kOk, "ok"},
    {InputStatus::kFailed, "failed"},
    {InputStatus::kNotAudio, "not-audio"},
    {InputStatus::kDoneBefore, "done-before"},
    {InputStatus::kInterrupted, "interrupted"},
};

std::string JsonStringOrNull(const std::string& text) { return text.empty() ? "null" : JsonString(text); }

}  // namespace

const char* StatusWord(InputStatus status) {
    for (const StatusName& name : kStatusNames)
        if (name.status == status) return name.word;
    return "failed";
}

// The match is exact, including case, and `status` keeps its old value when nothing matches.
bool ParseStatusWord(const std::string& word, InputStatus& status) {
    for (const StatusName& name : kStatusNames) {
        if (word == name.word) {
            status = name.status;
            return true;
        }
    }
    return false;
}

std::string FormatJsonMembers(const InputDescription& d) {
    std::string out = "\"format\":{\"container\":" + JsonString(d.container) + ",\"codec\":" + JsonString(d.codec) +
                      ",\"sampleRate\":" + std::to_string(d.sampleRate) +
                      ",\"channels\":" + std::to_string(d.channels) + ",\"sampleFormat\":" +
                      JsonStringOrNull(d.sampleFormat) + "}";
    out += ",\"conversion\":";
    if (d.converted) {
        out += "{\"sampleRate\":" + std::to_string(d.analysed.sampleRate) +
               ",\"channels\":" + std::to_string(d.analysed.channels) + ",\"sampleFormat\":\"16-bit\"}";
    } else {
        out += "null";
    }
    return out;
}

std::string StatusRecordJson(const InputStatusRecord& record) {
    std::string out = "{\"path\":" + JsonString(record.path) + ",\"status\":\"" + StatusWord(record.status) +
                      "\",\"reason\":" + JsonStringOrNull(record.reason) + ",";
    // Unknown parts are written as null, not left out, so each record has the same members.
    out += record.formatKnown ? FormatJsonMembers(record.format) : std::string("\"format\":null,\"conversion\":null");
    out += ",\"duration\":" + (record.durationKnown ? JsonNumber(record.duration) : std::string("null"));
    out += ",\"secondsReported\":" + std::to_string(record.secondsReported) + ",\"outputs\":[";
    for (size_t i = 0; i < record.outputs.size(); ++i) out += (i ? "," : "") + JsonString(record.outputs[i]);
    out += "],\"wallSeconds\":" + JsonNumber(record.wallSeconds) + "}";
    return out;
}

// A failure counts as failed even when `reported` is true. An interrupted input counts as analysed
// if its results are in the document and as skipped if not, so the three counts add up to the
// number of calls.
void StatusCounts::Add(InputStatus status, bool reported) {
    if (status == InputStatus::kFailed) {
        ++failed;
    } else if (reported) {
        ++analysed;
    } else {
        ++skipped;
    }
}

std::string StatusCountsJson(const StatusCounts& counts) {
    return "{\"analysed\":" + std::to_string(counts.analysed) + ",\"failed\":" + std::to_string(counts.failed) +
           ",\"skipped\":" + std::to_string(counts.skipped) + "}";
}
