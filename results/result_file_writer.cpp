/*
 * Turns a segment store into result text and puts it on disk. WriteResultFile first has
 * ResultFileCanHold check the whole store, then builds the full text in memory and only then opens
 * the file, so a refused store leaves an existing file untouched. FormatResultFile does no
 * checking of its own.
 */
#include "results/result_file_writer.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "results/result_file_limits.h"

namespace {

bool FitsInt32(int64_t v) {
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

void AppendInteger(std::string& text, int64_t v) {
    char buffer[24];
    // The longest 64-bit value takes 20 characters with its sign, so the buffer always suffices
    // and the error code needs no look.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
    text.append(buffer, end);
}

// Infinity has no spelling in the file's grammar; a decimal that overflows
// reads back as infinity.
void AppendDecimal(std::string& text, double v) {
    if (std::isinf(v)) {
        text += v > 0 ? "1e999" : "-1e999";
        return;
    }
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
    text.append(buffer, end);
}

}  // namespace

bool ResultFileCanHold(const std::vector<Segment>& segments) {
    if (segments.size() > static_cast<size_t>(kMaxResultFileSegments)) return false;
    for (const Segment& segment : segments) {
        if (!FitsInt32(segment.startSecond) || !FitsInt32(segment.stopSecond)) return false;
        const int64_t records = ResultFileRecordCount(segment);
        // A negative count becomes 0 before the unsigned comparison; cast as it is, -1 would turn
        // into a huge limit and let any number of entries pass.
        if (segment.results.size() > static_cast<uint64_t>(records < 0 ? 0 : records)) return false;
        for (const SecondResult& r : segment.results) {
            if (std::isnan(r.confidence)) return false;
        }
    }
    return true;
}

std::string FormatResultFile(const std::vector<Segment>& segments) {
    std::string text;
    AppendInteger(text, static_cast<int64_t>(segments.size()));
    text += '\n';
    for (const Segment& segment : segments) {
        AppendInteger(text, segment.startSecond);
        text += '\n';
        AppendInteger(text, segment.stopSecond);
        text += '\n';
        for (const SecondResult& r : segment.results) {
            AppendInteger(text, r.runStart);
            text += ',';
            AppendInteger(text, r.runEnd);
            text += ',';
            AppendInteger(text, r.runLength);
            text += ',';
            AppendInteger(text, r.classId);
            text += ',';
            AppendDecimal(text, r.confidence);
            text += '\n';
        }
        // The reader takes stop - start record lines unless an empty line ends them early.
        if (static_cast<int64_t>(segment.results.size()) < ResultFileRecordCount(segment)) text += '\n';
    }
    return text;
}

bool WriteResultFile(const char* path, const std::vector<Segment>& segments) {
    if (path == nullptr || !ResultFileCanHold(segments)) return false;
    const std::string text = FormatResultFile(segments);
    // Binary mode keeps each LF as one byte on Windows.
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Buffered bytes may leave the program only at closing, so a full disk can show up here; the
    // file is closed even after a short write.
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}
