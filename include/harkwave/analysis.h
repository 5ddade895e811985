/*
 * harkwave/analysis.h: the Harkwave analysis engine as a C library.
 *
 * 16-bit PCM goes in (1 or 2 channels, 44100 or 48000 samples per second);
 * every second of audio comes out classified as class 1, 2 or 3 with a
 * confidence and the seven features the classifier read. Completed seconds
 * are taken as they complete. A stretch of seconds is committed as a segment
 * of the analyzer's store, which is reported (one call per second: a time and
 * a value carrying class and confidence) and read from or written to a
 * result file. The numbers are those of the `harkwave` command line, bit for
 * bit.
 *
 * Conventions for every function below:
 * - C linkage, calling convention HARKWAVE_CALL (__cdecl on Windows, the
 *   platform's default elsewhere). On Windows the library is the DLL
 *   harkwave-analysis.dll (32 or 64 bits); its exports are these functions,
 *   undecorated.
 * - Functions that can fail return an int status: HARKWAVE_OK (0) or one of
 *   the negative HARKWAVE_ERROR_ codes. Nothing is printed, nothing aborts, no
 *   C++ exception leaves the library. On failure an analyzer is unchanged
 *   unless the function says otherwise, and out-parameters are left as they
 *   were unless stated.
 * - Memory: the caller owns every buffer it passes; the library keeps no
 *   pointer to one after the call returns. The only memory the library
 *   allocates is the analyzer itself, freed by harkwave_analyzer_destroy.
 * - Threads: an analyzer is not locked. Calls on one analyzer must not
 *   overlap (use it from one thread at a time); different analyzers may be
 *   used on different threads at the same time. Functions that take no
 *   analyzer may be called from any thread at any time.
 */
#ifndef HARKWAVE_ANALYSIS_H
#define HARKWAVE_ANALYSIS_H

#include <stddef.h>
#include <stdint.h>

#ifdef _WIN32
#define HARKWAVE_CALL __cdecl
#define HARKWAVE_API
#elif defined(__GNUC__)
#define HARKWAVE_CALL
#define HARKWAVE_API __attribute__((visibility("default")))
#else
#define HARKWAVE_CALL
#define HARKWAVE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Version of this header; harkwave_version() gives the library's. */
#define HARKWAVE_VERSION_MAJOR 0
#define HARKWAVE_VERSION_MINOR 1
#define HARKWAVE_VERSION_PATCH 0

/* Status codes. */
#define HARKWAVE_OK 0
#define HARKWAVE_ERROR_ARGUMENT (-1)      /* a null pointer, or a value out of its range */
#define HARKWAVE_ERROR_FORMAT (-2)        /* a rate or channel count the engine does not take */
#define HARKWAVE_ERROR_MEMORY (-3)        /* out of memory; nothing changed */
#define HARKWAVE_ERROR_BUFFER (-4)        /* the caller's array is too small; see the function */
#define HARKWAVE_ERROR_REFUSED (-5)       /* the commit was refused; see harkwave_analyzer_commit */
#define HARKWAVE_ERROR_OPEN (-6)          /* a result file cannot be opened for reading */
#define HARKWAVE_ERROR_WRITE (-7)         /* a result file cannot be written */
#define HARKWAVE_ERROR_NOT_STORABLE (-8)  /* the store cannot be written as a result file exactly */

/* 100 ns units per second: reported times and time ranges are in these. */
#define HARKWAVE_UNITS_PER_SECOND 10000000

/* The longest time range a commit accepts, in seconds (about 48 days). */
#define HARKWAVE_MAX_SEGMENT_SECONDS 4194304

/* An analyzer: configuration, the seconds completed since the last reset, the
 * time range, and the segment store. Opaque. */
typedef struct harkwave_analyzer harkwave_analyzer;

/* One completed second: the seven features in the order the classifier reads
 * them, its class and confidence. 80 bytes with these offsets on every
 * platform and compiler: second 0, features 8 to 56, class_id 64, confidence
 * 72. */
typedef struct harkwave_second {
    int64_t second;                  /* index since creation or the last reset, from 0 */
    double mean_zero_crossings;      /* per analysis frame */
    double mean_threshold_crossings; /* per analysis frame */
    double mean_periodicity;         /* per analysis frame, 0 to 1 */
    double agreement_ratio;          /* share of frames whose two pitch estimates agree */
    double mean_magnitude;           /* per analysis frame */
    double quiet_ratio;              /* share of frames below half the mean magnitude */
    double aperiodic_ratio;          /* share of frames with periodicity below 0.3 */
    int32_t class_id;                /* 1, 2 or 3 */
    int32_t reserved;                /* 0 */
    double confidence;               /* one of 1.0, 0.99, 0.92, 0.9, 0.8, 0.75, 0.7, 0.5 */
} harkwave_second;

/* A per-second record of the store or of the per-second list: the class, its
 * run (indexes into the list that holds the record, end exclusive) and the
 * confidence. 24 bytes: offsets 0, 4, 8, 12, 16. Records read from a result
 * file hold whatever the file holds. */
typedef struct harkwave_record {
    int32_t class_id;
    int32_t run_start;
    int32_t run_end;
    int32_t run_length;
    double confidence;
} harkwave_record;

/* A stored segment: whole seconds start_second to stop_second (exclusive) and
 * the number of records it holds. 24 bytes. */
typedef struct harkwave_segment {
    int64_t start_second;
    int64_t stop_second;
    uint64_t record_count;
} harkwave_segment;

/* One report call: the start of a second in 100 ns units and its value,
 * (class - 1) * 100 + the confidence in hundredths (1.0 counts as 0.99):
 * 0 to 99 for class 1, 100 to 199 for class 2, 200 to 299 for class 3.
 * 16 bytes: time at 0, value at 8. */
typedef struct harkwave_call {
    int64_t time;
    int32_t value;
    int32_t reserved; /* 0 */
} harkwave_call;

/* Receives one report call: context as given to harkwave_analyzer_report,
 * then the time and value of the second. Called on the reporting thread,
 * synchronously; it must not call into the same analyzer. */
typedef void(HARKWAVE_CALL* harkwave_report_callback)(void* context, int64_t time, int32_t value);

/*
 * harkwave_version: the library's version.
 * Returns (major << 16) | (minor << 8) | patch.
 * Thread rule: any thread.
 */
HARKWAVE_API uint32_t HARKWAVE_CALL harkwave_version(void);

/*
 * harkwave_version_string: the library's version as text, "0.1.0".
 * Returns a static string; never NULL.
 * Thread rule: any thread.
 */
HARKWAVE_API const char* HARKWAVE_CALL harkwave_version_string(void);

/*
 * harkwave_status_text: a short English sentence for a status code.
 * status  - a value returned by a function of this library.
 * Returns a static string; never NULL ("unknown status" for other values).
 * Thread rule: any thread.
 */
HARKWAVE_API const char* HARKWAVE_CALL harkwave_status_text(int status);

/*
 * harkwave_analyzer_create: a new analyzer for interleaved 16-bit PCM.
 * sample_rate  - 44100 or 48000.
 * channels     - 1 or 2 (only the first channel is analysed).
 * analyzer     - receives the new analyzer; set to NULL on failure.
 * Returns:
 *   HARKWAVE_OK              the analyzer is ready, with an empty store
 *   HARKWAVE_ERROR_ARGUMENT  analyzer is NULL
 *   HARKWAVE_ERROR_FORMAT    another rate or channel count
 *   HARKWAVE_ERROR_MEMORY    out of memory
 * Thread rule: any thread.
 */
HARKWAVE_API int HARKWAVE_CALL harkwave_analyzer_create(int32_t sample_rate, int32_t channels,
                                                       harkwave_analyzer** analyzer);

/*
 * harkwave_analyzer_destroy: frees an analyzer and everything it holds.
 * analyzer  - from harkwave_analyzer_create, or NULL (nothing happens).
 * Thread rule: no other call on this analyzer may run or follow.
 */
HARKWAVE_API void HARKWAVE_CALL harkwave_analyzer_destroy(harkwave_analyzer* analyzer);

/*
 * harkwave_analyzer_process_bytes: feeds PCM as bytes: 16-bit little-endian
 * samples, interleaved, first channel first.
 * analyzer    - the analyzer.
 * bytes       - the block; may be NULL when byte_count is 0. Read only
 *               during the call.
 * byte_count  - any count, 0 and odd counts included: what does not complete
 *               an analysis frame (or an input frame) waits for the next
 *               block. The results do not depend on how a stream is cut.
 * Returns:
 *   HARKWAVE_OK              the block was analysed
 *   HARKWAVE_ERROR_ARGUMENT  analyzer is NULL, or bytes is NULL with a count
 *   HARKWAVE_ERROR_MEMORY    out of memory; the block may be partly analysed.
 *                            When a completed second could not be kept, the
 *                            list is out of step with the stream: every later
 *                            call returns this too, until
 *                            harkwave_analyzer_reset starts a new stretch
 * Thread rule: one call on this analyzer at a time.
 */
HARKWAVE_API int HARKWAVE_CALL harkwave_analyzer_process_bytes(harkwave_analyzer* analyzer, const void* bytes,
                                                              size_t byte_count);

/*
 * harkwave_analyzer_process_samples: feeds PCM as samples in the machine's
 * byte order, interleaved (sample_count counts samples of all channels).
 * Otherwise as harkwave_analyzer_process_bytes, whose returns it shares.
 * Thread rule: one call on this analyzer at a time.
 */
HARKWAVE_API int HARKWAVE_CALL harkwave_analyzer_process_samples(harkwave_analyzer* analyzer,
                                                                const int16_t* samples, size_t sample_count);

/*
 * harkwave_analyzer_available_seconds: how many completed seconds have not
 * been taken yet.
 * analyzer  - the analyzer.
 * count     - receives the number.
 * Returns HARKWAVE_OK, or HARKWAVE_ERROR_ARGUMENT when a pointer is NULL.
 * Thread rule: one call on this analyzer at a time.
 */
HARKWAVE_API int HARKWAVE_CALL harkwave_analyzer_available_seconds(const harkwave_analyzer* analyzer,
                                                                  size_t* count);

/*
 * harkwave_analyzer_take_seconds: copies completed seconds not taken yet, the
 * oldest first, and marks them taken. Take before harkwave_analyzer_smooth
 * and harkwave_analyzer_commit to get each second as it was classified.
 * analyzer  - the analyzer.
 * seconds   - the caller's array of capacity records (may be NULL when
 *             capacity is 0).
 * capacity  - at most this many are taken; the rest stay for the next call.
 * taken     - receives the number copied (0 when none is ready).
 * Returns HARKWAVE_OK, or HARKWAVE_ERROR_ARGUMENT when a needed pointer is
 * NULL.
 * Thread rule: one call on this analyzer at a time.
 */
HARKWAVE_API int HARKWAVE_CALL harkwave_analyzer_take_seconds(harkwave_analyzer* analyzer,
                                                             harkwave_second* seconds, size_t capacity,
                                                             size_t* taken);

/*
 * harkwave_analyzer_forget_taken: removes the seconds already taken from the
 * per-second list, so that a stream that is never committed runs in constant
 * memory. Later seconds keep counting from where they were. A commit after
 * this stores only the seconds that were kept.
 * Returns HARKWAVE_OK, or HARKWAVE_ERROR_ARGUMENT when analyzer is NULL.
 * Thread rule: one call on this analyzer at a time.
 */
HARKWAVE_API int HARKWAVE_CALL harkwave_analyzer_forget_taken(harkwave_analyzer* analyzer);

/*
 * harkwave_analyzer_input_time: the length of the input fed since creation
 * or the last reset, in 100 ns units: its whole input frames divided by the
 * rate (truncated). harkwave_analyzer_set_time_range(a, 0, this) before a
 * commit stores the segment the command line stores for a whole file (which
 * stores files longer than 65536 seconds in touching pieces).
 * analyzer  - the analyzer.
 * time      - receives the length.
 * Returns HARKWAVE_OK, or HARKWAVE_ERROR_ARGUMENT when a pointer is NULL.
 * Thread rule: one call on this analyzer at a time.
 */
HARKWAVE_API int HARKWAVE_CALL harkwave_analyzer_input_time(const harkwave_analyzer* analyzer, int64_t* time);

/*
 * harkwave_analyzer_set_time_range: the stretch the next commit stores.
 * start_time, stop_time  - in 100 ns units; each is divided by
 *                          HARKWAVE_UNITS_PER_SECOND, truncating toward zero.
 *                          Neither is checked: stop may lie before start.
 * Returns HARKWAVE_OK, or HARKWAVE_ERROR_ARGUMENT when analyzer is NULL.
 * Thread rule: one call on this analyzer at a time.
 */
HARKWAVE_API int HARKWAVE_CALL harkwave_analyzer_set_time_range(harkwave_analyzer* analyzer, int64_t start_time,
                                                               int64_t stop_time);

/*
 * harkwave_analyzer_get_time_range: the time range in whole seconds (after a
 * commit that stored a segment, the stop is start + seconds stored).
 * start_second, stop_second  - receive the range; either may be NULL.
 * Returns HARKWAVE_OK, or HARKWAVE_ERROR_ARGUMENT when analyzer is NULL.
 * Thread rule: one call on this analyzer at a time.
 */
HARKWAVE_API int HARKWAVE_CALL harkwave_analyzer_get_time_range(const harkwave_analyzer* analyzer,
                                                               int64_t* start_second, int64_t* stop_second);

/*
 * harkwave_analyzer_commit: closes the stretch. The per-second list is made
 * as long as the time range (cut, or its last second repeated; a range of 0
 * or less keeps it as it is), its runs of equal class are labelled, and a
 * copy is stored as a segment; the store stays in order of start second. The
 * list is kept until harkwave_analyzer_reset.
 * Returns:
 *   HARKWAVE_OK              a segment was stored
 *   HARKWAVE_ERROR_REFUSED   a segment with this start second is stored
 *                            already (the list has been fitted all the same),
 *                            or the range is longer than
 *                            HARKWAVE_MAX_SEGMENT_SECONDS (nothing changed)
 *   HARKWAVE_ERROR_ARGUMENT  analyzer is NULL
 *   HARKWAVE_ERROR_MEMORY    out of memory; the store is unchanged
 * Thread rule: one call on this analyzer at a time.
 */
HARKWAVE_API int HARKWAVE_CALL harkwave_analyzer_commit(harkwave_analyzer* analyzer);

/*
 * harkwave_analyzer_reset: starts a new stretch. Drops the per-second list,
 * the second in progress and the input carried over; the next block starts
 * a new analysis frame and seconds count from 0 again. Keeps the store and
 * the time range.
 * Returns HARKWAVE_OK, or HARKWAVE_ERROR_ARGUMENT when analyzer is NULL.
 * Thread rule: one call on this analyzer at a time.
 */
HARKWAVE_API int HARKWAVE_CALL harkwave_analyzer_reset(harkwave_analyzer* analyzer);

/*
 * harkwave_analyzer_smooth: removes isolated one-second class changes from the
 * per-second list (not from the store): a second whose class differs from
 * both neighbours takes the class and confidence of the one before it,
 * scanning from the front. Smooth before a commit to store smoothed classes.
 * Returns HARKWAVE_OK, or HARKWAVE_ERROR_ARGUMENT when analyzer is NULL.
 * Thread rule: one call on this analyzer at a time.
 */
HARKWAVE_API int HARKWAVE_CALL harkwave_analyzer_smooth(harkwave_analyzer* analyzer);

/*
 * harkwave_analyzer_get_records: copies the per-second list (classes as
 * smoothed, runs as labelled by the last commit).
 * records   - the caller's array of capacity records, or NULL (with
 *             capacity 0) to ask for the count alone.
 * count     - receives the number of records in the list.
 * Returns:
 *   HARKWAVE_OK              all *count records were copied (or records is
 *                            NULL)
 *   HARKWAVE_ERROR_BUFFER    capacity < *count; the first capacity were copied
 *   HARKWAVE_ERROR_ARGUMENT  a needed pointer is NULL
 * Thread rule: one call on this analyzer at a time.
 */
HARKWAVE_API int HARKWAVE_CALL harkwave_analyzer_get_records(const harkwave_analyzer* analyzer,
                                                            harkwave_record* records, size_t capacity,
                                                            size_t* count);

/*
 * harkwave_analyzer_segment_count: the number of segments in the store.
 * Returns HARKWAVE_OK, or HARKWAVE_ERROR_ARGUMENT when a pointer is NULL.
 * Thread rule: one call on this analyzer at a time.
 */
HARKWAVE_API int HARKWAVE_CALL harkwave_analyzer_segment_count(const harkwave_analyzer* analyzer, size_t* count);

/*
 * harkwave_analyzer_get_segment: one stored segment, in store order.
 * index    - 0 to segment count - 1.
 * segment  - receives its seconds and record count.
 * records, capacity, count - as for harkwave_analyzer_get_records, for the
 *            segment's records; records may be NULL (and count too) when
 *            only the segment is wanted.
 * Returns:
 *   HARKWAVE_OK              copied
 *   HARKWAVE_ERROR_BUFFER    capacity < record count; segment and the first
 *                            capacity records were copied
 *   HARKWAVE_ERROR_ARGUMENT  analyzer or segment is NULL, or index is not in
 *                            the store
 * Thread rule: one call on this analyzer at a time.
 */
HARKWAVE_API int HARKWAVE_CALL harkwave_analyzer_get_segment(const harkwave_analyzer* analyzer, size_t index,
                                                            harkwave_segment* segment, harkwave_record* records,
                                                            size_t capacity, size_t* count);

/*
 * harkwave_analyzer_report: first joins segments of the store that touch (one
 * ends where the next begins; this lasts), then makes one call per stored
 * second: segment by segment in store order, run by run.
 * callback  - receives the calls; NULL only joins.
 * context   - passed to the callback as it is.
 * Returns HARKWAVE_OK, or HARKWAVE_ERROR_ARGUMENT when analyzer is NULL. (Out
 * of memory while joining, the store is reported as it stands, unjoined.)
 * Thread rule: one call on this analyzer at a time; the callback runs on the
 * calling thread.
 */
HARKWAVE_API int HARKWAVE_CALL harkwave_analyzer_report(harkwave_analyzer* analyzer,
                                                       harkwave_report_callback callback, void* context);

/*
 * harkwave_analyzer_report_calls: the same report into the caller's array.
 * calls     - the caller's array of capacity calls, or NULL (with capacity
 *             0) to ask for the count alone.
 * count     - receives the number of calls the report makes.
 * Returns:
 *   HARKWAVE_OK              all *count calls were copied (or calls is NULL)
 *   HARKWAVE_ERROR_BUFFER    capacity < *count; the first capacity were
 *                            copied (call again with a larger array)
 *   HARKWAVE_ERROR_ARGUMENT  a needed pointer is NULL
 * Thread rule: one call on this analyzer at a time.
 */
HARKWAVE_API int HARKWAVE_CALL harkwave_analyzer_report_calls(harkwave_analyzer* analyzer, harkwave_call* calls,
                                                             size_t capacity, size_t* count);

/*
 * harkwave_analyzer_load_result_file: replaces the store with the segments of
 * a result file, read as the engine reads it: nothing is refused or
 * corrected, text that is not a number reads as 0, a file shorter than it
 * announces gives empty segments. The per-second list, the time range and
 * the analysis in progress stay.
 * path  - the file's name (UTF-8 on Linux; the ANSI code page on Windows).
 * Returns:
 *   HARKWAVE_OK              loaded
 *   HARKWAVE_ERROR_OPEN      the file cannot be opened; the store is empty
 *   HARKWAVE_ERROR_ARGUMENT  a pointer is NULL
 * (Out of memory while reading, the store is left empty.)
 * Thread rule: one call on this analyzer at a time.
 */
HARKWAVE_API int HARKWAVE_CALL harkwave_analyzer_load_result_file(harkwave_analyzer* analyzer, const char* path);

/*
 * harkwave_analyzer_load_notes: what the last harkwave_analyzer_load_result_file
 * of this analyzer met that reads otherwise than it is written, in the words
 * of `harkwave report`'s warnings: one line per note, each ending in a line
 * feed, e.g. "line 7: field 4 (class) reads 5; a class is 1, 2 or 3\n".
 * Empty when the file read as written (or none was loaded). The load itself
 * is not changed by them.
 * text      - the caller's buffer of capacity bytes, or NULL (with capacity
 *             0) to ask for the length alone; the notes are NUL-terminated.
 * length    - receives the notes' length in bytes, without the NUL.
 * Returns:
 *   HARKWAVE_OK              the notes and their NUL were copied (or text is NULL)
 *   HARKWAVE_ERROR_BUFFER    capacity <= *length; the first capacity - 1 bytes
 *                            and a NUL were copied (when capacity > 0)
 *   HARKWAVE_ERROR_ARGUMENT  a needed pointer is NULL
 * Thread rule: one call on this analyzer at a time.
 */
HARKWAVE_API int HARKWAVE_CALL harkwave_analyzer_load_notes(const harkwave_analyzer* analyzer, char* text,
                                                           size_t capacity, size_t* length);

/*
 * harkwave_analyzer_save_result_file: writes the store as a result file that
 * harkwave_analyzer_load_result_file reads back as the same store. The file
 * is created or replaced through a temporary file in the same folder and a
 * rename, so that a failed write leaves a previous file whole (a FIFO or a
 * device is written in place).
 * Returns:
 *   HARKWAVE_OK                   written
 *   HARKWAVE_ERROR_NOT_STORABLE   the store holds what the format cannot
 *                                 (seconds beyond 32 bits, more records
 *                                 than seconds, a not-a-number confidence);
 *                                 no file is written
 *   HARKWAVE_ERROR_WRITE          the file cannot be written completely,
 *                                 or path is an existing audio file (a
 *                                 recording is never replaced); a previous
 *                                 file at path is unchanged
 *   HARKWAVE_ERROR_ARGUMENT       a pointer is NULL
 *   HARKWAVE_ERROR_MEMORY         out of memory
 * Thread rule: one call on this analyzer at a time.
 */
HARKWAVE_API int HARKWAVE_CALL harkwave_analyzer_save_result_file(const harkwave_analyzer* analyzer,
                                                                 const char* path);

#ifdef __cplusplus
}
#endif

#endif
