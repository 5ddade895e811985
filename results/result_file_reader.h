// Reads a result text file into a segment store.
//
// Lines end at LF (one CR directly before it is dropped; any other CR, and NUL,
// are ordinary bytes); a last line without LF counts; a line the text does not
// have reads as empty. First line: the segment count N. Then per segment a
// start line, a stop line and stop - start record lines (32-bit, saturating),
// of which an empty line ends the rest early. A record line is split at
// commas, empty fields skipped: runStart, runEnd, runLength, classId (integers)
// and confidence (decimal); missing fields read 0, fields past the fifth are
// ignored. A count beyond what the text holds adds empty segments 0 .. 0, at
// most kMaxResultFileSegments segments in all. Nothing is validated or sorted.
//
// The text streams through: the reader keeps the numbers a line gives, never
// the line, so its memory is the store it builds however long a line is.
#ifndef HARKWAVE_RESULTS_RESULT_FILE_READER_H
#define HARKWAVE_RESULTS_RESULT_FILE_READER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "harkwave/second_result.h"
#include "harkwave/segment.h"

// A line that reads otherwise than it is written: a number followed by other
// text in its field, a field without a number, a class other than 1, 2 or 3,
// a confidence outside 0 to 1. Lines count from 1.
struct ResultLineNote {
    int64_t line = 0;
    std::string what;  // "field 4 (class) reads 5; a class is 1, 2 or 3"
};

// Line notes kept per reading; more are only counted.
constexpr size_t kMaxResultLineNotes = 20;

// What a reading met that a person may want to hear of. None of it changes
// what the store holds.
struct ResultFileNotes {
    bool readError = false;       // the source failed; the store holds what came before
    bool binary = false;          // a NUL or a control byte that no text file holds
    bool countMissing = false;    // the first line holds no number (or there is no line)
    bool segmentsCapped = false;  // more segments announced than a store may take
    int64_t segmentsMissing = 0;  // announced segments the text does not hold
    int64_t recordsMissing = 0;   // announced records cut short by an empty line or the end
    int64_t linesNotNumbers = 0;  // start or stop lines without a number
    int64_t shortRecords = 0;     // record lines with fewer than five numbers
    bool textAfterEnd = false;    // text other than blanks after the last segment
    std::vector<ResultLineNote> lineNotes;  // the first kMaxResultLineNotes
    int64_t moreLineNotes = 0;    // past those
};

// Up to `capacity` bytes into `buffer`; 0 at the end of the text, -1 on a
// read error.
using ResultTextRead = std::function<int64_t(char* buffer, size_t capacity)>;

struct ResultReadOptions {
    // Stop at the first byte that no text file holds (for a host that refuses
    // binary input, e.g. audio given by mistake, or an endless device).
    bool stopAtBinary = false;
    // After the last segment, look at the next block for more text.
    bool lookPastEnd = false;
};

// Replaces segments with those that the text from `read` describes, reading
// only as far as they go. Throws nothing but std::bad_alloc.
ResultFileNotes ReadResultText(const ResultTextRead& read, std::vector<Segment>& segments,
                               const ResultReadOptions& options = ResultReadOptions());

// The record that one non-empty record line describes.
SecondResult ReadResultRecord(std::string_view line);

// Replaces segments with those that text describes.
void ParseResultFile(std::string_view text, std::vector<Segment>& segments);

// Replaces segments with those that the rest of an open file describes.
ResultFileNotes ReadResultStream(std::FILE* file, std::vector<Segment>& segments);

// Empties segments, then fills it from the file at path (narrow string in the
// system code page); a null path or a file that cannot be opened leaves it
// empty. The file is open only during the call. Returns whether the file could
// be opened; `notes`, when given, gets what the reading met. Throws nothing
// but std::bad_alloc.
bool LoadResultFile(const char* path, std::vector<Segment>& segments, ResultFileNotes* notes = nullptr);

// What a load did, as the analyzer tells it.
enum class LoadOutcome { kLoaded, kCannotOpen, kOutOfMemory };

#endif
