// How one input of a run fared, in one record with one set of words: what
// --log writes as a line when the input is done, what the run's JSON lists
// for every input (failed and passed-over ones too), and what an output
// folder's index shows. Written as one JSON object:
//
//   {"path":"a/talk.mp3","status":"ok","reason":null,
//    "format":{...} or null,"conversion":{...} or null,"duration":12.5 or null,
//    "secondsReported":12,"outputs":["out/talk.mp3.result"],"wallSeconds":0.031}
//
// status is one of the words below; reason says why an input failed, holds
// no audio, was passed over or was cut short (null for ok). format and
// conversion are those of the run's JSON file objects.
#ifndef HARKWAVE_OUTPUTS_INPUT_STATUS_H
#define HARKWAVE_OUTPUTS_INPUT_STATUS_H

#include <cstdint>
#include <string>
#include <vector>

#include "input/input_description.h"

enum class InputStatus {
    kOk,           // analysed (or reported) whole
    kFailed,       // could not be analysed, or an output could not be written
    kNotAudio,     // a file found in a folder that holds no audio: skipped
    kDoneBefore,   // --skip-existing: its outputs were there and complete
    kInterrupted,  // cut short by Ctrl-C or SIGTERM: what was written holds part of it
};

// "ok", "failed", "not-audio", "done-before", "interrupted".
const char* StatusWord(InputStatus status);
// The status a word names; false for any other text.
bool ParseStatusWord(const std::string& word, InputStatus& status);

struct InputStatusRecord {
    std::string path;  // as shown: the path, --name, or "(standard input)"
    InputStatus status = InputStatus::kOk;
    std::string reason;          // empty: null
    bool formatKnown = false;    // the input was opened as audio
    InputDescription format;     // when formatKnown
    bool durationKnown = false;  // audio was read
    double duration = 0;         // seconds of audio analysed
    uint64_t secondsReported = 0;
    std::vector<std::string> outputs;  // the files written for this input, in order
    double wallSeconds = 0;            // from the start of its work to its last output
};

// The record as one JSON object, without a line end.
std::string StatusRecordJson(const InputStatusRecord& record);

// The format object of the JSON forms, with the conversion beside it:
// "\"format\":{...},\"conversion\":{...}|null" (no braces around the pair).
std::string FormatJsonMembers(const InputDescription& description);

// How many inputs of a run ended in each way, for the run's JSON document.
struct StatusCounts {
    uint64_t analysed = 0;  // reported: ok, and interrupted with what was read
    uint64_t failed = 0;
    uint64_t skipped = 0;   // not-audio, done-before, and those an interrupt left out
    // `reported`: the input's results are in the document.
    void Add(InputStatus status, bool reported);
};
// {"analysed":N,"failed":N,"skipped":N}
std::string StatusCountsJson(const StatusCounts& counts);

#endif
