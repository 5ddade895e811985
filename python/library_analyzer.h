// The C library's analyzer for the module's C++ side: owned, and each failing
// status turned into the exception that Python sees (harkwave.Error, or
// ValueError for a format the engine does not take). Takes no Python object,
// so that it runs without the GIL.
#ifndef HARKWAVE_PYTHON_LIBRARY_ANALYZER_H
#define HARKWAVE_PYTHON_LIBRARY_ANALYZER_H

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "harkwave/analysis.h"

// Raised as harkwave.Error; as harkwave.MissingFileError (also a
// FileNotFoundError) or harkwave.PermissionDeniedError (also a
// PermissionError) when the system's error says so.
class HarkwaveError : public std::runtime_error {
public:
    explicit HarkwaveError(const std::string& message, int systemError = 0)
        : std::runtime_error(message), systemError_(systemError) {}
    int SystemError() const { return systemError_; }  // errno, or 0

private:
    int systemError_;
};

// A stored segment, copied out.
struct SegmentData {
    int64_t startSecond = 0;
    int64_t stopSecond = 0;
    std::vector<harkwave_record> records;
};

class LibraryAnalyzer {
public:
    LibraryAnalyzer(int32_t sampleRate, int32_t channels);
    ~LibraryAnalyzer() { harkwave_analyzer_destroy(analyzer_); }
    LibraryAnalyzer(const LibraryAnalyzer&) = delete;
    LibraryAnalyzer& operator=(const LibraryAnalyzer&) = delete;

    harkwave_analyzer* get() const { return analyzer_; }

    void ProcessBytes(const void* bytes, size_t n);
    void ProcessSamples(const int16_t* samples, size_t count);  // machine byte order
    // Appends the completed seconds not taken yet.
    void TakeSeconds(std::vector<harkwave_second>& out);
    int64_t InputTime() const;
    std::vector<harkwave_record> Records() const;
    std::vector<harkwave_call> Report();
    std::vector<SegmentData> Store() const;
    // False when a file cannot be opened (the store is then empty).
    bool LoadResultFile(const std::string& path);
    // What the last load met that reads otherwise than written, one line each.
    std::vector<std::string> LoadNotes() const;
    // The status of harkwave_analyzer_save_result_file.
    int SaveResultFile(const std::string& path) const;

private:
    harkwave_analyzer* analyzer_ = nullptr;
};

// Throws for a failing status (std::bad_alloc for out of memory).
void CheckStatus(int status);

#endif
