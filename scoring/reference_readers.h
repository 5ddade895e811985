// The readers behind ReadReference, one per format, and what they share:
// the text cut into lines, a segment checked before it is kept, and the
// choice of lines by file id.
#ifndef HARKWAVE_SCORING_REFERENCE_READERS_H
#define HARKWAVE_SCORING_REFERENCE_READERS_H

#include <string>
#include <vector>

#include "scoring/reference.h"
#include "scoring/reference_formats.h"

bool ReadRttm(const std::string& text, const ReferenceChoice& choice, std::vector<ReferenceSegment>& segments,
              std::string& error);
bool ReadTextGrid(const std::string& text, const std::string& tier, std::vector<ReferenceSegment>& segments,
                  std::string& error);
bool ReadAudacityLabels(const std::string& text, std::vector<ReferenceSegment>& segments, std::string& error);
bool ReadCsvLabels(const std::string& text, std::vector<ReferenceSegment>& segments, std::string& error);

// The lines of a text, without their line ends (LF or CRLF) and without a
// UTF-8 byte order mark.
std::vector<std::string> TextLines(const std::string& text);
// Fields separated by runs of spaces and tabs.
std::vector<std::string> WhiteSpaceFields(const std::string& line);
// "line N: what".
std::string AtLine(size_t index, const std::string& what);

// A stretch from text times, checked: both numbers, not negative, the end not
// before the start. A stretch of no length or with an empty label is left out.
// False with `error` naming the line otherwise.
bool AddSegment(size_t line, const std::string& start, const std::string& end, const std::string& label,
                std::vector<ReferenceSegment>& segments, std::string& error);
// The same, with a duration in place of the end (RTTM).
bool AddTimedSegment(size_t line, const std::string& start, const std::string& duration, const std::string& label,
                     std::vector<ReferenceSegment>& segments, std::string& error);

// Which file id's lines to read from a file whose lines name `ids` (in order
// of first appearance, unique): the only one (with `anyWhenOne`), or
// `wanted`. False with `error` when the file does not name `wanted`.
bool ChooseFileId(const std::vector<std::string>& ids, const std::string& wanted, bool anyWhenOne,
                  std::string& chosen, std::string& error);

#endif
