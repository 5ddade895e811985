// Writes a segment store as a result text file that LoadResultFile reads back.
//
// Layout: the segment count, then per segment its start and stop second and one
// record line "runStart,runEnd,runLength,classId,confidence" per entry. Lines end
// in LF, integers are decimal, the confidence is the shortest text that reads
// back as the same double (+/-infinity as 1e999 / -1e999). A segment holding
// fewer entries than stop - start is closed by an empty line.
#ifndef HARKWAVE_RESULTS_RESULT_FILE_WRITER_H
#define HARKWAVE_RESULTS_RESULT_FILE_WRITER_H

#include <string>
#include <vector>

#include "harkwave/segment.h"

// True when the file format can hold the store exactly: at most 1,000,000
// segments, start and stop seconds in the signed 32-bit range, no more entries
// than stop - start (none when stop <= start), no not-a-number confidence.
// Every store that a result file gives is such a store, and so is every store
// of commits within 32-bit seconds, merged or not. Merging file segments whose
// stop lies before their start can give one that is not.
bool ResultFileCanHold(const std::vector<Segment>& segments);

// The file's text. For a store that ResultFileCanHold accepts, loading the text
// gives back the same store; for any other the text loads as something else.
std::string FormatResultFile(const std::vector<Segment>& segments);

// Creates (or replaces) the file at path (narrow, system code page) with
// FormatResultFile's text. False, and no file written, when ResultFileCanHold
// refuses the store; false also when the file cannot be written completely.
bool WriteResultFile(const char* path, const std::vector<Segment>& segments);

#endif
