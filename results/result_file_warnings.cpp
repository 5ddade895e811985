#include "results/result_file_warnings.h"

namespace {

std::string Count(int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::vector<std::string> ResultFileWarnings(const ResultFileNotes& notes) {
    std::vector<std::string> warnings;
    if (notes.countMissing) warnings.push_back("the first line holds no segment count; read as 0 segments");
    if (notes.segmentsCapped) warnings.push_back("more segments announced than a store may hold; the rest are left out");
    if (notes.segmentsMissing > 0)
        warnings.push_back(Count(notes.segmentsMissing, "announced segment is", "announced segments are") +
                           " missing; each reads as an empty segment from 0 to 0");
    if (notes.recordsMissing > 0)
        warnings.push_back(Count(notes.recordsMissing, "announced record is", "announced records are") +
                           " missing (an empty line or the end of the file came first)");
    if (notes.linesNotNumbers > 0)
        warnings.push_back(Count(notes.linesNotNumbers, "start or stop line holds", "start or stop lines hold") +
                           " no number; read as 0");
    if (notes.shortRecords > 0)
        warnings.push_back(Count(notes.shortRecords, "record line has", "record lines have") +
                           " fewer than five fields; the missing ones read as 0");
    for (const ResultLineNote& note : notes.lineNotes)
        warnings.push_back("line " + std::to_string(note.line) + ": " + note.what);
    if (notes.moreLineNotes > 0)
        warnings.push_back(Count(notes.moreLineNotes, "more thing reads", "more things read") +
                           " otherwise than written further on");
    if (notes.textAfterEnd) warnings.push_back("text after the last announced segment is ignored");
    return warnings;
}
