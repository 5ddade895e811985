// The C library over the engine. Every entry point catches everything: no C++
// exception crosses the C boundary, every failure is a status.
#include "harkwave/analysis.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "analysis/audio_analyzer.h"
#include "capi/second_record.h"
#include "host/analysed_format.h"
#include "host/host_units.h"
#include "results/commit_segment.h"
#include "results/result_file_reader.h"
#include "results/result_file_warnings.h"
#include "results/result_file_writer.h"
#include "results/result_receiver.h"
#include "outputs/output_file.h"

#ifndef HARKWAVE_LIBRARY_VERSION
#error "HARKWAVE_LIBRARY_VERSION must be defined by the build"
#endif

// The records' layout is the same for every compiler that reads the header.
static_assert(sizeof(harkwave_second) == 80, "harkwave_second is 80 bytes");
// Callers compiled against the header read these bytes directly, so inserting, reordering or
// resizing a field has to stop the build here rather than shift their data.
static_assert(offsetof(harkwave_second, mean_zero_crossings) == 8, "features from 8");
static_assert(offsetof(harkwave_second, aperiodic_ratio) == 56, "last feature at 56");
static_assert(offsetof(harkwave_second, class_id) == 64, "class_id at 64");
static_assert(offsetof(harkwave_second, confidence) == 72, "confidence at 72");
static_assert(sizeof(harkwave_record) == 24 && offsetof(harkwave_record, confidence) == 16, "record as SecondResult");
static_assert(sizeof(harkwave_segment) == 24, "harkwave_segment is 24 bytes");
static_assert(sizeof(harkwave_call) == 16 && offsetof(harkwave_call, value) == 8, "harkwave_call is 16 bytes");
// The public header repeats these two internal constants as its own. Changing one side alone fails
// to compile.
static_assert(HARKWAVE_MAX_SEGMENT_SECONDS == kMaxCommitSeconds, "the header states the commit limit");
static_assert(HARKWAVE_UNITS_PER_SECOND == kUnitsPerSecond, "the header states the units");

// The handle behind the C API. Entry i of the engine's per-second list is second firstSecond + i,
// and entries below taken have been handed out. After 10 seconds are taken and forgotten,
// firstSecond is 10 and taken is 0, so the next entry 0 is still reported as second 10. Whatever
// drops or clears the engine's list must adjust both fields with it.
struct harkwave_analyzer {
    CAudioAnalyzer engine;
    int32_t channels = 0;
    int32_t sampleRate = 0;
    uint64_t bytesFed = 0;     // since creation or the last reset
    int64_t firstSecond = 0;   // index of the per-second list's first entry
    size_t taken = 0;          // entries of the per-second list already taken
    std::string loadNotes;     // of the last result file loaded, one line each
};

namespace {

// Runs `body`, turning any exception into a status.
template <typename Body>
int Guarded(Body&& body) noexcept {
    // The function is noexcept, so an exception that got past these handlers would end the host's
    // process.
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return HARKWAVE_ERROR_MEMORY;
    } catch (...) {
        // Anything other than bad_alloc gets the same status, so the caller cannot tell the two
        // apart.
        return HARKWAVE_ERROR_MEMORY;
    }
}

// Seconds with both their record and their features.
size_t CompletedSeconds(const harkwave_analyzer& a) {
    // The shorter list decides, so an index below the result is valid in both: 5 records with 4
    // feature entries make 4 completed seconds.
    return std::min(a.engine.SecondResults().size(), a.engine.SecondFeatureLog().size());
}

// An array too small for `needed` entries; no array at all asks for the size.
int SizeStatus(const void* array, size_t capacity, size_t needed) {
    // With 7 entries needed, an array of 5 gives HARKWAVE_ERROR_BUFFER, while a null array gives
    // HARKWAVE_OK because the caller is only asking for the size.
    return array && capacity < needed ? HARKWAVE_ERROR_BUFFER : HARKWAVE_OK;
}

// Copies min(capacity, list size) records; *count gets the list size.
int CopyRecords(const std::vector<SecondResult>& list, harkwave_record* records, size_t capacity, size_t* count) {
    if (capacity > 0 && !records) return HARKWAVE_ERROR_ARGUMENT;
    // A short array still receives the leading records along with the error status, and the full
    // size in *count tells the caller how much to allocate for a second try.
    const size_t n = std::min(capacity, list.size());
    for (size_t i = 0; i < n; ++i) records[i] = StoredRecord(list[i]);
    // count may be null here because harkwave_analyzer_get_segment passes its own pointer on
    // without requiring one; the segment's record_count holds the same number.
    if (count) *count = list.size();
    return SizeStatus(records, capacity, list.size());
}

// Passes just the time and value on to the C callback and drops the first two arguments. It lives
// on the stack of harkwave_analyzer_report, so it must not be kept beyond that call.
class CallbackReceiver final : public ResultReceiver {
public:
    CallbackReceiver(harkwave_report_callback callback, void* context) : callback_(callback), context_(context) {}
    void AddResult(uint32_t, int32_t, int64_t time, int32_t value) override { callback_(context_, time, value); }

private:
    harkwave_report_callback callback_;
    void* context_;
};

// Stores calls while there is room and counts all of them. With 3 slots and 5 calls, the first
// three are stored and Count() is 5. A null array is never written to, because
// harkwave_analyzer_report_calls accepts one only with capacity 0.
class ArrayReceiver final : public ResultReceiver {
public:
    ArrayReceiver(harkwave_call* calls, size_t capacity) : calls_(calls), capacity_(capacity) {}
    void AddResult(uint32_t, int32_t, int64_t time, int32_t value) override {
        if (count_ < capacity_) {
            calls_[count_].time = time;
            calls_[count_].value = value;
            // The caller's array may hold anything beforehand, so the unused field is given a
            // defined value.
            calls_[count_].reserved = 0;
        }
        ++count_;
    }
    size_t Count() const { return count_; }

private:
    harkwave_call* calls_;
    size_t capacity_;
    size_t count_ = 0;
};

int ProcessBytes(harkwave_analyzer* a, const unsigned char* bytes, size_t n) {
    // The engine takes a signed 64-bit count; no block of memory comes near it.
    a->engine.ProcessSamples(reinterpret_cast<const int16_t*>(bytes), static_cast<int64_t>(n));
    // Counted once the engine has taken the bytes, even when a second was lost, so the input time
    // keeps following the input.
    a->bytesFed += n;
    // A second that could not be stored leaves every later one out of place
    // until the stretch is reset.
    return a->engine.LostSeconds() == 0 ? HARKWAVE_OK : HARKWAVE_ERROR_MEMORY;
}

}  // namespace

extern "C" {

uint32_t HARKWAVE_CALL harkwave_version(void) {
    // Packs one byte each for minor and patch below the major number: version 1.2.3 would be
    // 0x010203. Minor and patch must stay below 256, or they run into the field above.
    return (HARKWAVE_VERSION_MAJOR << 16) | (HARKWAVE_VERSION_MINOR << 8) | HARKWAVE_VERSION_PATCH;
}

const char* HARKWAVE_CALL harkwave_version_string(void) { return HARKWAVE_LIBRARY_VERSION; }

// Returns string literals, which the caller must not free. An unknown status also gets a text, so
// the result is never null.
const char* HARKWAVE_CALL harkwave_status_text(int status) {
    switch (status) {
        case HARKWAVE_OK: return "success";
        case HARKWAVE_ERROR_ARGUMENT: return "invalid argument";
        case HARKWAVE_ERROR_FORMAT: return "unsupported format: the engine takes 16-bit PCM, 1 or 2 channels, 44100 or 48000 Hz";
        case HARKWAVE_ERROR_MEMORY: return "out of memory";
        case HARKWAVE_ERROR_BUFFER: return "the array is too small";
        case HARKWAVE_ERROR_REFUSED: return "commit refused: a segment with this start second is stored, or the range is too long";
        case HARKWAVE_ERROR_OPEN: return "cannot open the result file";
        case HARKWAVE_ERROR_WRITE: return "cannot write the result file";
        case HARKWAVE_ERROR_NOT_STORABLE: return "the store cannot be written as a result file";
        default: return "unknown status";
    }
}

int HARKWAVE_CALL harkwave_analyzer_create(int32_t sample_rate, int32_t channels, harkwave_analyzer** analyzer) {
    if (!analyzer) return HARKWAVE_ERROR_ARGUMENT;
    *analyzer = nullptr;
    // The format is checked before anything is allocated. The output pointer is already null by
    // then, so each failure from here on leaves the caller with a null handle.
    if (!AnalysedAsItComes(sample_rate, channels))
        return HARKWAVE_ERROR_FORMAT;
    return Guarded([&] {
        // Owned by the unique_ptr until everything has succeeded, so an exception or a failed
        // Configure frees the half-built analyzer.
        std::unique_ptr<harkwave_analyzer> a(new harkwave_analyzer);
        a->sampleRate = sample_rate;
        a->channels = channels;
        // CompletedSeconds is limited by the feature log. If that log stayed empty, no second
        // would ever become available to take.
        a->engine.KeepSecondFeatures(true);
        a->engine.Configure(InputFramesPerAnalysisFrame(sample_rate), channels);
        // An accepted format fails only for want of memory, leaving the engine inert.
        if (!a->engine.Configured()) return HARKWAVE_ERROR_MEMORY;
        *analyzer = a.release();
        return HARKWAVE_OK;
    });
}

// Deleting a null pointer does nothing, so a null handle is accepted.
void HARKWAVE_CALL harkwave_analyzer_destroy(harkwave_analyzer* analyzer) { delete analyzer; }

int HARKWAVE_CALL harkwave_analyzer_process_bytes(harkwave_analyzer* analyzer, const void* bytes,
                                                  size_t byte_count) {
    // A null pointer is allowed when there are no bytes, so an empty buffer counts as success and
    // not as an argument error.
    if (!analyzer || (!bytes && byte_count > 0)) return HARKWAVE_ERROR_ARGUMENT;
    if (byte_count == 0) return HARKWAVE_OK;
    return Guarded([&] { return ProcessBytes(analyzer, static_cast<const unsigned char*>(bytes), byte_count); });
}

int HARKWAVE_CALL harkwave_analyzer_process_samples(harkwave_analyzer* analyzer, const int16_t* samples,
                                                    size_t sample_count) {
    if (!analyzer || (!samples && sample_count > 0)) return HARKWAVE_ERROR_ARGUMENT;
    if (sample_count == 0) return HARKWAVE_OK;
    // sample_count counts single 16-bit values over all channels and is doubled into bytes below.
    // Above this limit the product would wrap: with a 64-bit size_t, 2^63 samples would become 0
    // bytes.
    if (sample_count > SIZE_MAX / 2) return HARKWAVE_ERROR_ARGUMENT;
    return Guarded([&] {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        // The engine reads little-endian bytes: swap in pieces.
        unsigned char piece[8192];
        for (size_t done = 0; done < sample_count;) {
            // A piece holds 4096 samples, so 10000 samples go through as 4096, 4096 and 1808. The
            // caller's array is const and stays untouched.
            const size_t n = std::min(sample_count - done, sizeof piece / 2);
            for (size_t i = 0; i < n; ++i) {
                const uint16_t s = static_cast<uint16_t>(samples[done + i]);
                // The low byte goes first: 0x1234 is stored as 0x34, 0x12.
                piece[2 * i] = static_cast<unsigned char>(s & 0xFF);
                piece[2 * i + 1] = static_cast<unsigned char>(s >> 8);
            }
            ProcessBytes(analyzer, piece, 2 * n);
            done += n;
        }
        return HARKWAVE_OK;
#else
        return ProcessBytes(analyzer, reinterpret_cast<const unsigned char*>(samples), 2 * sample_count);
#endif
    });
}

int HARKWAVE_CALL harkwave_analyzer_available_seconds(const harkwave_analyzer* analyzer, size_t* count) {
    if (!analyzer || !count) return HARKWAVE_ERROR_ARGUMENT;
    // The comparison that follows comes before the subtraction because both counts are unsigned,
    // and a negative difference would wrap to a huge number.
    const size_t completed = CompletedSeconds(*analyzer);
    *count = completed > analyzer->taken ? completed - analyzer->taken : 0;
    return HARKWAVE_OK;
}

int HARKWAVE_CALL harkwave_analyzer_take_seconds(harkwave_analyzer* analyzer, harkwave_second* seconds,
                                                 size_t capacity, size_t* taken) {
    if (!analyzer || !taken || (capacity > 0 && !seconds)) return HARKWAVE_ERROR_ARGUMENT;
    const size_t completed = CompletedSeconds(*analyzer);
    // Limiting first to completed keeps completed - first from wrapping. With 7 completed, 3 taken
    // and room for 2, first is 3 and n is 2: the call hands out entries 3 and 4 and leaves taken
    // at 5.
    const size_t first = std::min(analyzer->taken, completed);
    const size_t n = std::min(capacity, completed - first);
    const std::vector<SecondResult>& results = analyzer->engine.SecondResults();
    const std::vector<SecondFeatures>& features = analyzer->engine.SecondFeatureLog();
    for (size_t i = 0; i < n; ++i)
        seconds[i] = SecondRecord(analyzer->firstSecond + static_cast<int64_t>(first + i), features[first + i],
                                  results[first + i]);
    // Only the position moves. The entries stay in the engine's list until
    // harkwave_analyzer_forget_taken drops them.
    analyzer->taken = first + n;
    *taken = n;
    return HARKWAVE_OK;
}

int HARKWAVE_CALL harkwave_analyzer_forget_taken(harkwave_analyzer* analyzer) {
    if (!analyzer) return HARKWAVE_ERROR_ARGUMENT;
    // Never asks the engine to drop more entries than its record list holds.
    const size_t n = std::min(analyzer->taken, analyzer->engine.SecondResults().size());
    analyzer->engine.DropCompletedSeconds(n);
    // Moves on by exactly the number dropped, so the remaining seconds keep their absolute
    // numbers. taken then restarts at 0 because it counts from the new front of the list.
    analyzer->firstSecond += static_cast<int64_t>(n);
    analyzer->taken = 0;
    return HARKWAVE_OK;
}

// Derives the time from the bytes fed, at two bytes per sample and channel. 192000 bytes of stereo
// are 48000 frames, one second at 48000 Hz; a frame not yet complete is cut off by the integer
// division.
int HARKWAVE_CALL harkwave_analyzer_input_time(const harkwave_analyzer* analyzer, int64_t* time) {
    if (!analyzer || !time) return HARKWAVE_ERROR_ARGUMENT;
    *time = FramesToUnits(analyzer->bytesFed / (2 * static_cast<uint64_t>(analyzer->channels)), analyzer->sampleRate);
    return HARKWAVE_OK;
}

int HARKWAVE_CALL harkwave_analyzer_set_time_range(harkwave_analyzer* analyzer, int64_t start_time,
                                                   int64_t stop_time) {
    if (!analyzer) return HARKWAVE_ERROR_ARGUMENT;
    analyzer->engine.SetTimeRange(start_time, stop_time);
    return HARKWAVE_OK;
}

int HARKWAVE_CALL harkwave_analyzer_get_time_range(const harkwave_analyzer* analyzer, int64_t* start_second,
                                                   int64_t* stop_second) {
    if (!analyzer) return HARKWAVE_ERROR_ARGUMENT;
    // Read into locals first, so the caller may pass null for whichever end it does not need.
    int64_t start = 0;
    int64_t stop = 0;
    analyzer->engine.GetTimeRange(&start, &stop);
    if (start_second) *start_second = start;
    if (stop_second) *stop_second = stop;
    return HARKWAVE_OK;
}

int HARKWAVE_CALL harkwave_analyzer_commit(harkwave_analyzer* analyzer) {
    if (!analyzer) return HARKWAVE_ERROR_ARGUMENT;
    return Guarded([&] {
        // Both refusals share one status, and its text names both reasons. Running out of memory
        // leaves the switch and reaches the return below it.
        switch (analyzer->engine.CommitSegmentOutcome()) {
            case CommitOutcome::kStored: return HARKWAVE_OK;
            case CommitOutcome::kRangeTooLong:
            case CommitOutcome::kStartTaken: return HARKWAVE_ERROR_REFUSED;
            case CommitOutcome::kOutOfMemory: break;
        }
        return HARKWAVE_ERROR_MEMORY;
    });
}

int HARKWAVE_CALL harkwave_analyzer_reset(harkwave_analyzer* analyzer) {
    if (!analyzer) return HARKWAVE_ERROR_ARGUMENT;
    analyzer->engine.ResetAnalysis();
    // The three positions restart together with the engine. A leftover taken of 5 would hide the
    // first five seconds of the new stretch, and a leftover firstSecond would number them wrongly.
    analyzer->bytesFed = 0;
    analyzer->firstSecond = 0;
    analyzer->taken = 0;
    return HARKWAVE_OK;
}

int HARKWAVE_CALL harkwave_analyzer_smooth(harkwave_analyzer* analyzer) {
    if (!analyzer) return HARKWAVE_ERROR_ARGUMENT;
    // Works on what the engine holds. Seconds and records copied out earlier are the caller's own
    // and do not change, so fetch them again after smoothing.
    analyzer->engine.SmoothClasses();
    return HARKWAVE_OK;
}

int HARKWAVE_CALL harkwave_analyzer_get_records(const harkwave_analyzer* analyzer, harkwave_record* records,
                                                size_t capacity, size_t* count) {
    if (!analyzer || !count) return HARKWAVE_ERROR_ARGUMENT;
    // Covers the engine's whole current list, whether taken or not, and does not move taken. Once
    // seconds have been forgotten, record 0 is no longer second 0.
    return CopyRecords(analyzer->engine.SecondResults(), records, capacity, count);
}

int HARKWAVE_CALL harkwave_analyzer_segment_count(const harkwave_analyzer* analyzer, size_t* count) {
    if (!analyzer || !count) return HARKWAVE_ERROR_ARGUMENT;
    *count = analyzer->engine.Segments().size();
    return HARKWAVE_OK;
}

int HARKWAVE_CALL harkwave_analyzer_get_segment(const harkwave_analyzer* analyzer, size_t index,
                                                harkwave_segment* segment, harkwave_record* records,
                                                size_t capacity, size_t* count) {
    // The index test also covers an empty store, where no index is valid.
    if (!analyzer || !segment || index >= analyzer->engine.Segments().size()) return HARKWAVE_ERROR_ARGUMENT;
    if (capacity > 0 && !records) return HARKWAVE_ERROR_ARGUMENT;
    const Segment& s = analyzer->engine.Segments()[index];
    // The segment's header is filled in before the records are copied, so it is complete even when
    // the array turns out too small. A first call with null records and capacity 0 can thus fetch
    // record_count for the allocation.
    segment->start_second = s.startSecond;
    segment->stop_second = s.stopSecond;
    segment->record_count = s.results.size();
    return CopyRecords(s.results, records, capacity, count);
}

int HARKWAVE_CALL harkwave_analyzer_report(harkwave_analyzer* analyzer, harkwave_report_callback callback,
                                           void* context) {
    if (!analyzer) return HARKWAVE_ERROR_ARGUMENT;
    return Guarded([&] {
        // A missing callback still runs the report, with a null receiver. An exception thrown from
        // a callback ends up in Guarded and becomes a status.
        if (callback) {
            CallbackReceiver receiver(callback, context);
            analyzer->engine.ReportSegments(&receiver, 0);
        } else {
            analyzer->engine.ReportSegments(nullptr, 0);
        }
        return HARKWAVE_OK;
    });
}

int HARKWAVE_CALL harkwave_analyzer_report_calls(harkwave_analyzer* analyzer, harkwave_call* calls,
                                                 size_t capacity, size_t* count) {
    if (!analyzer || !count || (capacity > 0 && !calls)) return HARKWAVE_ERROR_ARGUMENT;
    return Guarded([&] {
        ArrayReceiver receiver(calls, capacity);
        // Each call runs the whole report again, including a call that only asks for the size. The
        // count is set even when the array is too small.
        analyzer->engine.ReportSegments(&receiver, 0);
        *count = receiver.Count();
        return SizeStatus(calls, capacity, receiver.Count());
    });
}

int HARKWAVE_CALL harkwave_analyzer_load_result_file(harkwave_analyzer* analyzer, const char* path) {
    if (!analyzer || !path) return HARKWAVE_ERROR_ARGUMENT;
    return Guarded([&] {
        // Out of memory the store is left empty, as the header says, and
        // the file counts as loaded so far as it could be.
        analyzer->loadNotes.clear();
        ResultFileNotes notes;
        const LoadOutcome outcome = analyzer->engine.LoadResultFileOutcome(path, &notes);
        // Each warning ends with a newline. The notes were cleared before loading, so after a
        // failed open no lines from an earlier file remain.
        for (const std::string& warning : ResultFileWarnings(notes)) analyzer->loadNotes += warning + "\n";
        // Failing to open is the one outcome reported as an error here; the warnings of a file
        // that did open are left to harkwave_analyzer_load_notes.
        return outcome == LoadOutcome::kCannotOpen ? HARKWAVE_ERROR_OPEN : HARKWAVE_OK;
    });
}

int HARKWAVE_CALL harkwave_analyzer_load_notes(const harkwave_analyzer* analyzer, char* text, size_t capacity,
                                              size_t* length) {
    if (!analyzer || !length || (capacity > 0 && !text)) return HARKWAVE_ERROR_ARGUMENT;
    const std::string& notes = analyzer->loadNotes;
    *length = notes.size();
    // The length excludes the terminating zero, so the caller allocates *length + 1 bytes. A null
    // text asks for the length alone.
    if (!text) return HARKWAVE_OK;
    // Without room even for the terminating zero, capacity - 1 below would wrap to the largest
    // size_t.
    if (capacity == 0) return HARKWAVE_ERROR_BUFFER;
    // The text is cut to fit and still terminated. With 10 characters of notes, a capacity of 10
    // copies 9 and returns HARKWAVE_ERROR_BUFFER; 11 holds everything.
    const size_t n = std::min(capacity - 1, notes.size());
    std::memcpy(text, notes.data(), n);
    text[n] = '\0';
    return capacity > notes.size() ? HARKWAVE_OK : HARKWAVE_ERROR_BUFFER;
}

int HARKWAVE_CALL harkwave_analyzer_save_result_file(const harkwave_analyzer* analyzer, const char* path) {
    if (!analyzer || !path) return HARKWAVE_ERROR_ARGUMENT;
    return Guarded([&] {
        std::string error;
        // The two failures stay apart: contents that a result file cannot hold, and a file that
        // could not be written. The error text is not passed on, so the status is all the caller
        // gets.
        switch (SaveResultFile(path, analyzer->engine.Segments(), error)) {
            case ResultFileSave::kSaved: return HARKWAVE_OK;
            case ResultFileSave::kNotStorable: return HARKWAVE_ERROR_NOT_STORABLE;
            case ResultFileSave::kNotWritten: break;
        }
        return HARKWAVE_ERROR_WRITE;
    });
}

}  // extern "C"
