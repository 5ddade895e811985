// Reading a reference labelling or a UEM (the scored stretches) from text.
//
// How each format becomes labels:
// - RTTM: a SPEAKER line is `speech`, a NON-SPEECH line its subtype (field 7),
//   a SEGMENT line its name (field 8); other line types are not labels.
//   Lines starting with ';' or '#' are comments.
// - TextGrid (Praat's long or short text form, UTF-8 or UTF-16): the intervals
//   of one interval tier, the first unless named; empty intervals are gaps.
// - Audacity labels: "start<TAB>end<TAB>label"; point labels (start = end),
//   empty labels and the frequency lines ("\<TAB>...") are left out.
// - CSV: "start,end,label" per line (quoted fields as RFC 4180), an optional
//   header line, further columns ignored.
// Times are decimal seconds. RTTM and UEM files name the file of each line:
// a file that names one file serves whichever input it is given for alone;
// one that names several, or serves several inputs, gives each input the
// lines of its own file id (the input's name without folder and extension).
#ifndef HARKWAVE_SCORING_REFERENCE_FORMATS_H
#define HARKWAVE_SCORING_REFERENCE_FORMATS_H

#include <string>
#include <vector>

#include "scoring/reference.h"

enum class ReferenceFormat { kRttm, kTextGrid, kAudacity, kCsv };

// "rttm", "textgrid", "audacity", "csv". False for any other name.
bool ParseReferenceFormat(const std::string& name, ReferenceFormat& format);
// The format a file name's extension stands for: .rttm, .TextGrid (any case),
// .txt or .labels (Audacity's label tracks), .csv. False for other names.
bool ReferenceFormatOfPath(const std::string& path, ReferenceFormat& format);
// Every extension tried for a base name, in order, with its format.
struct ReferenceExtension {
    const char* extension;
    ReferenceFormat format;
};
const std::vector<ReferenceExtension>& ReferenceExtensions();

struct ReferenceChoice {
    std::string fileId;  // RTTM: the input's file id
    std::string tier;    // TextGrid: the tier's name or number from 1; empty: the first interval tier
    bool anyFileWhenOne = true;  // RTTM: a file that names one file serves this input whatever its id
};

// Reads the segments of `text`.
//
//   returns  true   `segments` holds the labelled stretches (possibly none)
//            false  `error` says where and why ("line 4: the duration is not
//                   a number"); `segments` is left empty
bool ReadReference(const std::string& text, ReferenceFormat format, const ReferenceChoice& choice,
                   std::vector<ReferenceSegment>& segments, std::string& error);

// A UEM's stretches for one file id ("file channel start end" per line);
// `anyFileWhenOne` as in ReferenceChoice. Same returns as ReadReference.
bool ReadUem(const std::string& text, const std::string& fileId, bool anyFileWhenOne, std::vector<TimeSpan>& spans,
             std::string& error);

// The file id of an input: its name without folder and last extension.
std::string FileIdOfPath(const std::string& path);

#endif
