/*
 * Opens a path or standard input, feeds its bytes to the result reader through a callback, and
 * turns the notes that come back into an error or a list of warnings. The callback leaves its
 * errno in a local, from which the error text is built once reading is over. The store is emptied
 * at the start, and again after a read error or binary content, so a false return leaves no
 * partial results behind.
 */
#include "outputs/result_file_input.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "results/result_file_reader.h"
#include "results/result_file_warnings.h"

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
        // Copied at once, because later calls may change errno.
        const int code = errno;
        if (openErrno) *openErrno = code;
        error = std::string("cannot open the result file: ") + std::strerror(code);
        return false;
    }
    int readErrno = 0;
    const ResultTextRead read = [file, &readErrno](char* buffer, size_t capacity) -> int64_t {
        const size_t got = std::fread(buffer, 1, capacity, file);
        // Bytes read before an error are delivered first; -1 goes out only when a call yields
        // none.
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
    warnings = ResultFileWarnings(notes);
    return true;
}
