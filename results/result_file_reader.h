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
#ifndef HARKWAVE_RESULT_FILE_READER_H
#define HARKWAVE_RESULT_FILE_READER_H

#include <cstdio>
#include <string_view>
#include <vector>

#include "harkwave/second_result.h"
#include "harkwave/segment.h"

// The record that one non-empty record line describes.
SecondResult ReadResultRecord(std::string_view line);

// Replaces segments with those that text describes.
void ParseResultFile(std::string_view text, std::vector<Segment>& segments);

// Replaces segments with those that the rest of an open file describes.
void ReadResultStream(std::FILE* file, std::vector<Segment>& segments);

// Empties segments, then fills it from the file at path (narrow string in the
// system code page); a null path or a file that cannot be opened leaves it
// empty. The file is open only during the call. Throws nothing but std::bad_alloc.
void LoadResultFile(const char* path, std::vector<Segment>& segments);

#endif
