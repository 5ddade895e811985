/*
 * Wraps the C analyzer so that C++ callers get vectors, strings and exceptions. Lists come out in
 * two steps: ask for the size, make room, then call again to fill it. The methods share the one
 * handle made by the constructor, so what the Process calls feed in is what the later queries
 * read.
 */
#include "python/library_analyzer.h"

#include <new>

// A HarkwaveError made here keeps the default systemError of 0, so the module's translator raises
// it as plain harkwave.Error. Format and argument failures become std::invalid_argument, which
// pybind11 turns into ValueError.
void CheckStatus(int status) {
    if (status == HARKWAVE_OK) return;
    if (status == HARKWAVE_ERROR_MEMORY) throw std::bad_alloc();
    if (status == HARKWAVE_ERROR_FORMAT || status == HARKWAVE_ERROR_ARGUMENT)
        throw std::invalid_argument(harkwave_status_text(status));
    throw HarkwaveError(harkwave_status_text(status));
}

LibraryAnalyzer::LibraryAnalyzer(int32_t sampleRate, int32_t channels) {
    CheckStatus(harkwave_analyzer_create(sampleRate, channels, &analyzer_));
}

void LibraryAnalyzer::ProcessBytes(const void* bytes, size_t n) {
    CheckStatus(harkwave_analyzer_process_bytes(analyzer_, bytes, n));
}

void LibraryAnalyzer::ProcessSamples(const int16_t* samples, size_t count) {
    CheckStatus(harkwave_analyzer_process_samples(analyzer_, samples, count));
}

// Appends behind what the caller already holds: with 3 entries in out and 2 available, out grows
// to 5, the library writes from index 3, and the last resize trims to the number taken.
void LibraryAnalyzer::TakeSeconds(std::vector<harkwave_second>& out) {
    size_t available = 0;
    CheckStatus(harkwave_analyzer_available_seconds(analyzer_, &available));
    if (available == 0) return;
    const size_t first = out.size();
    out.resize(first + available);
    size_t taken = 0;
    CheckStatus(harkwave_analyzer_take_seconds(analyzer_, out.data() + first, available, &taken));
    out.resize(first + taken);
}

int64_t LibraryAnalyzer::InputTime() const {
    int64_t time = 0;
    CheckStatus(harkwave_analyzer_input_time(analyzer_, &time));
    return time;
}

std::vector<harkwave_record> LibraryAnalyzer::Records() const {
    size_t count = 0;
    CheckStatus(harkwave_analyzer_get_records(analyzer_, nullptr, 0, &count));
    std::vector<harkwave_record> records(count);
    CheckStatus(harkwave_analyzer_get_records(analyzer_, records.data(), records.size(), &count));
    return records;
}

std::vector<harkwave_call> LibraryAnalyzer::Report() {
    // Joining happens at the first call; the second finds nothing more to join.
    size_t count = 0;
    CheckStatus(harkwave_analyzer_report_calls(analyzer_, nullptr, 0, &count));
    std::vector<harkwave_call> calls(count);
    CheckStatus(harkwave_analyzer_report_calls(analyzer_, calls.data(), calls.size(), &count));
    return calls;
}

std::vector<SegmentData> LibraryAnalyzer::Store() const {
    size_t count = 0;
    CheckStatus(harkwave_analyzer_segment_count(analyzer_, &count));
    std::vector<SegmentData> store(count);
    for (size_t i = 0; i < count; ++i) {
        harkwave_segment segment{};
        // Called without a record buffer first, for the record_count that sizes the vector of the
        // second call.
        CheckStatus(harkwave_analyzer_get_segment(analyzer_, i, &segment, nullptr, 0, nullptr));
        store[i].startSecond = segment.start_second;
        store[i].stopSecond = segment.stop_second;
        store[i].records.resize(static_cast<size_t>(segment.record_count));
        size_t records = 0;
        CheckStatus(harkwave_analyzer_get_segment(analyzer_, i, &segment, store[i].records.data(),
                                                  store[i].records.size(), &records));
    }
    return store;
}

bool LibraryAnalyzer::LoadResultFile(const std::string& path) {
    const int status = harkwave_analyzer_load_result_file(analyzer_, path.c_str());
    // Tested before CheckStatus, which would throw for a file that cannot be opened.
    if (status == HARKWAVE_ERROR_OPEN) return false;
    CheckStatus(status);
    return true;
}

std::vector<std::string> LibraryAnalyzer::LoadNotes() const {
    size_t length = 0;
    CheckStatus(harkwave_analyzer_load_notes(analyzer_, nullptr, 0, &length));
    std::string text(length + 1, '\0');
    CheckStatus(harkwave_analyzer_load_notes(analyzer_, &text[0], text.size(), &length));
    text.resize(length);
    std::vector<std::string> notes;
    // Two lines, each closed by a newline, give two notes and no empty third: at then equals the
    // size. A last line without a newline runs to the end, as substr limits the count.
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        notes.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return notes;
}

// Hands back the raw status, so a failed save does not throw and the caller must look at it.
int LibraryAnalyzer::SaveResultFile(const std::string& path) const {
    return harkwave_analyzer_save_result_file(analyzer_, path.c_str());
}
