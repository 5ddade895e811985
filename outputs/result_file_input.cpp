#include "outputs/result_file_input.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "results/result_file_reader.h"

namespace {

std::string Count(int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

bool ReadResultInput(const std::string& path, std::vector<Segment>& store, std::vector<std::string>& warnings,
                     std::string& error, int* openErrno) {
    if (openErrno) *openErrno = 0;
    store.clear();
    warnings.clear();
    if (path != "-" && IsFolder(path)) {
        error = "cannot be a result file: it is a folder";
        return false;
    }
    if (path == "-") SetBinaryMode(stdin);
    std::FILE* file = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    if (!file) {
        const int code = errno;
        if (openErrno) *openErrno = code;
        error = std::string("cannot open the result file: ") + std::strerror(code);
        return false;
    }
    int readErrno = 0;
    const ResultTextRead read = [file, &readErrno](char* buffer, size_t capacity) -> int64_t {
        const size_t got = std::fread(buffer, 1, capacity, file);
        if (got == 0 && std::ferror(file)) {
            readErrno = errno;
            return -1;
        }
        return static_cast<int64_t>(got);
    };
    ResultReadOptions options;
    options.stopAtBinary = true;
    options.lookPastEnd = true;
    const ResultFileNotes notes = ReadResultText(read, store, options);
    if (file != stdin) std::fclose(file);

    if (notes.readError) {
        store.clear();
        error = std::string("read error: ") + (readErrno ? std::strerror(readErrno) : "input/output error");
        return false;
    }
    if (notes.binary) {
        store.clear();
        error = "cannot be a result file: it holds binary data (a result file is text)";
        return false;
    }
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
    if (notes.textAfterEnd) warnings.push_back("text after the last announced segment is ignored");
    return true;
}
