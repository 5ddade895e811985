/* The C library from a C program, as its users call it.
 *
 *   capi_test signal  SIGNALS_DIR NAME     features and report of NAME.wav
 *   capi_test result-file FILES_DIR NAME TEMP_DIR   loading, reporting, saving
 *   capi_test store SIGNALS_DIR            commits, refusals, time ranges
 *   capi_test errors SIGNALS_DIR TEMP_DIR  arguments, formats, files, versions
 *   capi_test threads SIGNALS_DIR NAME     analyzers on several threads at once
 */
#include <inttypes.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tests/capi/check.h"
#include "harkwave/analysis.h"
#include "tests/capi/test_files.h"

/* Failures are counted rather than ending the program, so one run can show several; main turns a
   nonzero count into exit status 1. */
int check_failures = 0;

/* Returns dir/name followed by suffix in memory the caller frees. The 2 extra bytes are for the
   slash and the terminating zero: "a", "b" and ".wav" need 1 + 1 + 4 + 2 = 8. The name may itself
   contain directories, as test_errors uses it. */
static char* join(const char* dir, const char* name, const char* suffix) {
    size_t n = strlen(dir) + strlen(name) + strlen(suffix) + 2;
    char* path = malloc(n);
    if (!path) abort();
    snprintf(path, n, "%s/%s%s", dir, name, suffix);
    return path;
}

/* Compares a produced text with a file's, naming the first line that differs. */
static void check_text_equals_file(const text_buffer* produced, const char* path) {
    size_t size = 0;
    char* expected = read_whole_file(path, &size);
    /* CHECK only records a failure and lets the function go on, hence the separate return for a
       file that could not be read. */
    CHECK(expected != NULL);
    if (!expected) return;
    /* A buffer that was never appended to can have a null text; it is compared as the empty
       string. */
    const char* got = produced->text ? produced->text : "";
    if (strcmp(got, expected) != 0) {
        ++check_failures;
        size_t line = 1, i = 0;
        while (got[i] && got[i] == expected[i]) line += got[i++] == '\n';
        fprintf(stderr, "%s: differs at line %zu\n", path, line);
    }
    free(expected);
}

/* Takes every ready second into `rows` in the command line's features form. */
static void take_rows(harkwave_analyzer* a, text_buffer* rows, int64_t* next_second) {
    harkwave_second batch[3]; /* small, so that takes come in pieces */
    size_t n = 0;
    /* Only a take that gives nothing ends the loop, since a full batch does not tell whether more
       is waiting: 7 ready seconds come as 3, 3, 1 and 0. */
    do {
        CHECK_STATUS(harkwave_analyzer_take_seconds(a, batch, 3, &n), HARKWAVE_OK);
        for (size_t i = 0; i < n; ++i) {
            const harkwave_second* s = &batch[i];
            /* The counter belongs to the caller and runs on across calls, so a second that is
               lost, repeated or out of order anywhere in the stream shows up here. */
            CHECK(s->second == (*next_second)++);
            CHECK(s->reserved == 0);
            /* 17 significant digits are enough to tell any two different doubles apart, so
               comparing this text with the expected file is an exact comparison of the values. */
            text_append(rows, "%" PRId64 ",%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%" PRId32 ",%.17g\n", s->second,
                        s->mean_zero_crossings, s->mean_threshold_crossings, s->mean_periodicity,
                        s->agreement_ratio, s->mean_magnitude, s->quiet_ratio, s->aperiodic_ratio, s->class_id,
                        s->confidence);
        }
    } while (n > 0);
    /* Starts at a value that cannot pass, so a call that returned HARKWAVE_OK without storing a
       count would be noticed. */
    size_t left = 99;
    CHECK_STATUS(harkwave_analyzer_available_seconds(a, &left), HARKWAVE_OK);
    CHECK(left == 0);
}

/* Callback for harkwave_analyzer_report: the context is the text_buffer that was handed to the
   report call, and each reported call becomes one line. */
static void HARKWAVE_CALL append_call(void* context, int64_t time, int32_t value) {
    text_append((text_buffer*)context, "%" PRId64 ",%" PRId32 "\n", time, value);
}

/* Writes the same line format as append_call, so that a report taken as an array can be checked
   against the same expected file as one taken through the callback. */
static void append_calls(text_buffer* text, const harkwave_call* calls, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        CHECK(calls[i].reserved == 0);
        text_append(text, "%" PRId64 ",%" PRId32 "\n", calls[i].time, calls[i].value);
    }
}

/* The command line's cycle for a whole file: range 0 to the input's length,
 * commit, reset, smooth, report. */
static void standard_cycle(harkwave_analyzer* a) {
    int64_t length = -1;
    /* The length has to be read before the reset below, which sets the input time back to 0. */
    CHECK_STATUS(harkwave_analyzer_input_time(a, &length), HARKWAVE_OK);
    CHECK_STATUS(harkwave_analyzer_set_time_range(a, 0, length), HARKWAVE_OK);
    /* The commit moves the analysed seconds into the store under the range just set. It must come
       before the reset, which discards records that are not committed but leaves the stored
       segments for smoothing and reporting. */
    CHECK_STATUS(harkwave_analyzer_commit(a), HARKWAVE_OK);
    CHECK_STATUS(harkwave_analyzer_reset(a), HARKWAVE_OK);
    CHECK_STATUS(harkwave_analyzer_smooth(a), HARKWAVE_OK);
}

/* Block sizes that cut input frames, analysis frames and seconds anywhere. */
static const size_t kBlockSizes[] = {1, 3, 4097, 1764, 65536, 2, 3841, 200000};

/* Runs one signal through two analyzers, once as bytes and once as samples, and holds both to the
   same features file. Only the first pass goes on to commit and report, because the second throws
   its records away as it goes. */
static void test_signal(const char* dir, const char* name) {
    char* wav_path = join(dir, name, ".wav");
    wav_data wav = {0};
    CHECK(read_wav(wav_path, &wav));
    free(wav_path);
    if (!wav.bytes) return;

    char* features_path = join(dir, name, ".features.csv");
    char* report_path = join(dir, name, ".report.csv");

    /* As bytes, in blocks of every size above, taking seconds as they come. */
    {
        harkwave_analyzer* a = NULL;
        CHECK_STATUS(harkwave_analyzer_create(wav.sample_rate, wav.channels, &a), HARKWAVE_OK);
        text_buffer rows = {0};
        /* The header is part of the compared text, so it must match the first line of the features
           file exactly. */
        text_append(&rows, "second,meanZeroCrossings,meanThresholdCrossings,meanPeriodicity,agreementRatio,"
                           "meanMagnitude,quietRatio,aperiodicRatio,classId,confidence\n");
        int64_t next = 0;
        size_t pos = 0;
        for (size_t k = 0; pos < wav.size; ++k) {
            /* The sizes are used in rotation. The first block is a single byte, which leaves the
               stream in the middle of a sample; the next 3 bytes bring it to 4, one whole stereo
               input frame or two mono ones. */
            size_t n = kBlockSizes[k % (sizeof kBlockSizes / sizeof kBlockSizes[0])];
            if (n > wav.size - pos) n = wav.size - pos;
            CHECK_STATUS(harkwave_analyzer_process_bytes(a, wav.bytes + pos, n), HARKWAVE_OK);
            pos += n;
            /* Seconds are taken after every block, so a second that is completed by bytes from
               several blocks must still come out once and in order. */
            take_rows(a, &rows, &next);
        }
        check_text_equals_file(&rows, features_path);
        text_free(&rows);

        /* Taking seconds has not used up their records: this pass never calls
           harkwave_analyzer_forget_taken, so the commit still finds the whole stream. */
        standard_cycle(a);
        text_buffer report = {0};
        text_append(&report, "time,value\n");
        CHECK_STATUS(harkwave_analyzer_report(a, append_call, &report), HARKWAVE_OK);
        check_text_equals_file(&report, report_path);

        /* The same report into arrays: a short one is filled and told the size. */
        size_t count = 0;
        /* A null array with capacity 0 asks for the size only and succeeds; a real array that is
           too small gives HARKWAVE_ERROR_BUFFER instead, as checked below. */
        CHECK_STATUS(harkwave_analyzer_report_calls(a, NULL, 0, &count), HARKWAVE_OK);
        CHECK(count > 0);
        /* One element more than needed, and zeroed: the zeros show whether the short call wrote
           past its capacity, and the spare element lets the last call offer more room than it
           needs. */
        harkwave_call* calls = calloc(count + 1, sizeof *calls);
        /* With a single call, count - 1 would be 0, which leaves no shortened array to fill. */
        if (count > 1) {
            size_t short_count = 0;
            CHECK_STATUS(harkwave_analyzer_report_calls(a, calls, count - 1, &short_count), HARKWAVE_ERROR_BUFFER);
            CHECK(short_count == count);
            /* The last needed element lies just outside the capacity that was given, so it must
               still hold its zeros. */
            CHECK(calls[count - 1].time == 0 && calls[count - 1].value == 0);
        }
        size_t full = 0;
        CHECK_STATUS(harkwave_analyzer_report_calls(a, calls, count + 1, &full), HARKWAVE_OK);
        /* The count must be the number of calls written, not the capacity, which is one larger
           here. */
        CHECK(full == count);
        text_buffer from_array = {0};
        text_append(&from_array, "time,value\n");
        append_calls(&from_array, calls, full);
        check_text_equals_file(&from_array, report_path);
        text_free(&from_array);
        free(calls);
        text_free(&report);
        harkwave_analyzer_destroy(a);
    }

    /* As samples, whole input frames at a time, forgetting what was taken:
     * the same seconds, numbered on, and the store holds only the kept ones. */
    {
        harkwave_analyzer* a = NULL;
        CHECK_STATUS(harkwave_analyzer_create(wav.sample_rate, wav.channels, &a), HARKWAVE_OK);
        size_t sample_count = wav.size / 2;
        /* The added byte keeps the request above zero for an empty data chunk, where malloc(0)
           would be allowed to return a null pointer. */
        int16_t* samples = malloc(sample_count * sizeof *samples + 1);
        for (size_t i = 0; i < sample_count; ++i)
            samples[i] = (int16_t)(uint16_t)(wav.bytes[2 * i] | (wav.bytes[2 * i + 1] << 8));
        text_buffer rows = {0};
        text_append(&rows, "second,meanZeroCrossings,meanThresholdCrossings,meanPeriodicity,agreementRatio,"
                           "meanMagnitude,quietRatio,aperiodicRatio,classId,confidence\n");
        int64_t next = 0;
        /* process_samples counts single samples, not input frames, so 1000 input frames are 2000
           samples in stereo. */
        const size_t block = 1000 * (size_t)wav.channels; /* 1000 input frames */
        for (size_t pos = 0; pos < sample_count; pos += block) {
            size_t n = sample_count - pos < block ? sample_count - pos : block;
            CHECK_STATUS(harkwave_analyzer_process_samples(a, samples + pos, n), HARKWAVE_OK);
            /* The order matters: take_rows empties the queue first, so that forgetting then covers
               every finished second and no record may remain. The numbering in next still runs on,
               which shows that forgetting does not restart the count. */
            take_rows(a, &rows, &next);
            CHECK_STATUS(harkwave_analyzer_forget_taken(a), HARKWAVE_OK);
            size_t kept = 99;
            CHECK_STATUS(harkwave_analyzer_get_records(a, NULL, 0, &kept), HARKWAVE_OK);
            CHECK(kept == 0);
        }
        check_text_equals_file(&rows, features_path);
        text_free(&rows);
        free(samples);
        harkwave_analyzer_destroy(a);
    }
    free(features_path);
    free(report_path);
    free(wav.bytes);
}

/* Appends the header and then the report, so the buffer should be empty beforehand if the text is
   to be compared with a whole report file. */
static void report_into_text(harkwave_analyzer* a, text_buffer* text) {
    text_append(text, "time,value\n");
    CHECK_STATUS(harkwave_analyzer_report(a, append_call, text), HARKWAVE_OK);
}

/* Compares two stores segment by segment through the public calls. If the segment counts differ,
   that is recorded and the segments both have are still compared. */
static void check_same_store(const harkwave_analyzer* a, const harkwave_analyzer* b) {
    size_t na = 0, nb = 0;
    CHECK_STATUS(harkwave_analyzer_segment_count(a, &na), HARKWAVE_OK);
    CHECK_STATUS(harkwave_analyzer_segment_count(b, &nb), HARKWAVE_OK);
    CHECK(na == nb);
    for (size_t i = 0; i < na && i < nb; ++i) {
        harkwave_segment sa, sb;
        /* Room for 256 records a segment; a longer one does not return HARKWAVE_OK and so fails
           the status check, while the loop below stays within the arrays. */
        harkwave_record ra[256], rb[256];
        size_t ca = 0, cb = 0;
        int status_a = harkwave_analyzer_get_segment(a, i, &sa, ra, 256, &ca);
        int status_b = harkwave_analyzer_get_segment(b, i, &sb, rb, 256, &cb);
        CHECK(status_a == HARKWAVE_OK && status_b == HARKWAVE_OK);
        CHECK(sa.start_second == sb.start_second && sa.stop_second == sb.stop_second);
        /* The number of records is told twice, in the segment and through the count argument, and
           the two must agree. */
        CHECK(sa.record_count == ca && sb.record_count == cb && ca == cb);
        for (size_t k = 0; k < ca && k < cb && k < 256; ++k)
            CHECK(memcmp(&ra[k], &rb[k], sizeof ra[k]) == 0);
    }
}

static void test_result_file(const char* dir, const char* name, const char* temp) {
    char* path = join(dir, name, ".txt");
    char* report_path = join(dir, name, ".report.csv");
    char* saved_path = join(temp, name, ".saved.txt");
    harkwave_analyzer* a = NULL;
    harkwave_analyzer* b = NULL;
    /* The two analyzers get different formats on purpose of the check: a loaded store must come
       out the same whatever rate and channel count the analyzer was made for. */
    CHECK_STATUS(harkwave_analyzer_create(44100, 1, &a), HARKWAVE_OK);
    CHECK_STATUS(harkwave_analyzer_create(48000, 2, &b), HARKWAVE_OK);

    CHECK_STATUS(harkwave_analyzer_load_result_file(a, path), HARKWAVE_OK);
    text_buffer report = {0};
    /* The report comes before the save, so the file written below holds the store as reporting
       left it. */
    report_into_text(a, &report);
    check_text_equals_file(&report, report_path);

    /* The reported (joined) store, saved and loaded again, is the same store
     * and reports the same. */
    CHECK_STATUS(harkwave_analyzer_save_result_file(a, saved_path), HARKWAVE_OK);
    CHECK_STATUS(harkwave_analyzer_load_result_file(b, saved_path), HARKWAVE_OK);
    /* Compared before b makes a report of its own, so that the check sees the store just as it was
       loaded. */
    check_same_store(a, b);
    text_buffer again = {0};
    report_into_text(b, &again);
    check_text_equals_file(&again, report_path);

    text_free(&report);
    text_free(&again);
    harkwave_analyzer_destroy(a);
    harkwave_analyzer_destroy(b);
    remove(saved_path);
    free(path);
    free(report_path);
    free(saved_path);
}

/* Feeds the first `seconds` whole seconds of a signal (44100 Hz stereo). */
static void feed_seconds(harkwave_analyzer* a, const wav_data* wav, size_t first, size_t seconds) {
    /* 44100 input frames of 2 channels with 2 bytes each, 176400 bytes. Feeding starts after
       `first` seconds: with first 3 and seconds 2, it covers bytes 529200 up to 882000. */
    const size_t second_bytes = 44100 * 4;
    size_t from = first * second_bytes, n = seconds * second_bytes;
    CHECK(from + n <= wav->size);
    /* The bound is tested again because a failed CHECK does not stop the function, and reading on
       would leave the WAV data. */
    if (from + n <= wav->size) CHECK_STATUS(harkwave_analyzer_process_bytes(a, wav->bytes + from, n), HARKWAVE_OK);
}

static void test_store(const char* dir) {
    char* wav_path = join(dir, "music-44100-stereo", ".wav");
    wav_data wav = {0};
    CHECK(read_wav(wav_path, &wav));
    free(wav_path);
    if (!wav.bytes) return;
    const int64_t s = HARKWAVE_UNITS_PER_SECOND;
    harkwave_analyzer* a = NULL;
    CHECK_STATUS(harkwave_analyzer_create(44100, 2, &a), HARKWAVE_OK);

    /* Three seconds stored as 20 to 23, then two as 0 to 2: the store is in
     * order of start second and the report follows it. */
    feed_seconds(a, &wav, 0, 3);
    /* The start is half a second past 20 and is expected back as 20: a range start is brought down
       to its whole second. From 20 to 23 are three seconds, matching the three that were fed. */
    CHECK_STATUS(harkwave_analyzer_set_time_range(a, 20 * s + s / 2, 23 * s), HARKWAVE_OK);
    int64_t start = -1, stop = -1;
    CHECK_STATUS(harkwave_analyzer_get_time_range(a, &start, &stop), HARKWAVE_OK);
    CHECK(start == 20 && stop == 23);
    CHECK_STATUS(harkwave_analyzer_commit(a), HARKWAVE_OK);
    size_t count = 0;
    harkwave_record records[8];
    CHECK_STATUS(harkwave_analyzer_get_records(a, records, 8, &count), HARKWAVE_OK);
    CHECK(count == 3);
    /* A run is half-open and contains the record that names it: record i lies at or after
       run_start and before run_end, counted from the first record. */
    for (size_t i = 0; i < count; ++i) CHECK(records[i].run_start <= (int32_t)i && (int32_t)i < records[i].run_end);
    /* A second commit of the same start is refused and stores nothing. */
    CHECK_STATUS(harkwave_analyzer_commit(a), HARKWAVE_ERROR_REFUSED);
    CHECK_STATUS(harkwave_analyzer_segment_count(a, &count), HARKWAVE_OK);
    CHECK(count == 1);

    /* Reset clears the records being worked on but not the store: the segment committed above is
       still there when the count reaches 2 below. */
    CHECK_STATUS(harkwave_analyzer_reset(a), HARKWAVE_OK);
    CHECK_STATUS(harkwave_analyzer_get_records(a, NULL, 0, &count), HARKWAVE_OK);
    CHECK(count == 0);
    /* Seconds 3 and 4 of the music are stored as 0 to 2, since the time range and not the position
       in the input decides where a segment goes. */
    feed_seconds(a, &wav, 3, 2);
    CHECK_STATUS(harkwave_analyzer_set_time_range(a, 0, 2 * s), HARKWAVE_OK);
    CHECK_STATUS(harkwave_analyzer_commit(a), HARKWAVE_OK);
    harkwave_segment segment;
    CHECK_STATUS(harkwave_analyzer_segment_count(a, &count), HARKWAVE_OK);
    CHECK(count == 2);
    /* Room for one record of two gives HARKWAVE_ERROR_BUFFER, yet the segment and the full count
       are filled in, so a caller can learn the size needed from this very call. */
    CHECK_STATUS(harkwave_analyzer_get_segment(a, 0, &segment, records, 1, &count), HARKWAVE_ERROR_BUFFER);
    CHECK(segment.start_second == 0 && segment.stop_second == 2 && segment.record_count == 2 && count == 2);
    /* With no record array and capacity 0, the count pointer may be null as well, and the call
       succeeds with the segment alone. */
    CHECK_STATUS(harkwave_analyzer_get_segment(a, 1, &segment, NULL, 0, NULL), HARKWAVE_OK);
    CHECK(segment.start_second == 20 && segment.stop_second == 23 && segment.record_count == 3);
    /* Indices run from 0, so with two segments index 2 is the first one out of range. */
    CHECK_STATUS(harkwave_analyzer_get_segment(a, 2, &segment, NULL, 0, NULL), HARKWAVE_ERROR_ARGUMENT);

    harkwave_call calls[8];
    CHECK_STATUS(harkwave_analyzer_report_calls(a, calls, 8, &count), HARKWAVE_OK);
    CHECK(count == 5);
    /* One call for each stored second, in order of time. The stop second is not included, so 0 to
       2 gives 0 and 1, and the gap from 2 to 20 gives nothing. */
    const int64_t times[5] = {0, 1, 20, 21, 22};
    for (size_t i = 0; i < 5 && i < count; ++i) {
        CHECK(calls[i].time == times[i] * s);
        CHECK(calls[i].value >= 0 && calls[i].value < 300);
    }

    /* A range longer than a segment may span is refused, nothing changes. */
    CHECK_STATUS(harkwave_analyzer_set_time_range(a, 100 * s, (100 + HARKWAVE_MAX_SEGMENT_SECONDS + 1) * s),
                 HARKWAVE_OK);
    /* The range itself was accepted above; its length is judged only at the commit. */
    CHECK_STATUS(harkwave_analyzer_commit(a), HARKWAVE_ERROR_REFUSED);
    CHECK_STATUS(harkwave_analyzer_segment_count(a, &count), HARKWAVE_OK);
    CHECK(count == 2);
    CHECK_STATUS(harkwave_analyzer_get_records(a, NULL, 0, &count), HARKWAVE_OK);
    /* The two uncommitted records survive the refusal, so a caller can set another range and
       commit again. */
    CHECK(count == 2);
    harkwave_analyzer_destroy(a);
    free(wav.bytes);
}

static void test_errors(const char* dir, const char* temp) {
    /* Formats the engine does not take. */
    static const int32_t bad_formats[][2] = {{22050, 1}, {96000, 2}, {44100, 0}, {48000, 3}, {-44100, 1}, {0, 0}};
    for (size_t i = 0; i < sizeof bad_formats / sizeof bad_formats[0]; ++i) {
        /* Starts from some non-null address, which is never read through, because a pointer that
           was null already could not show that a failed create clears it. */
        harkwave_analyzer* a = (harkwave_analyzer*)&check_failures; /* must be cleared */
        CHECK_STATUS(harkwave_analyzer_create(bad_formats[i][0], bad_formats[i][1], &a), HARKWAVE_ERROR_FORMAT);
        CHECK(a == NULL);
    }
    CHECK_STATUS(harkwave_analyzer_create(44100, 1, NULL), HARKWAVE_ERROR_ARGUMENT);

    /* Null analyzers and null buffers. */
    size_t n = 0;
    int64_t t = 0;
    harkwave_second second;
    harkwave_call call;
    /* The other arguments here are valid, so the null analyzer alone must be the cause of the
       error. */
    CHECK_STATUS(harkwave_analyzer_process_bytes(NULL, "ab", 2), HARKWAVE_ERROR_ARGUMENT);
    CHECK_STATUS(harkwave_analyzer_process_samples(NULL, NULL, 0), HARKWAVE_ERROR_ARGUMENT);
    CHECK_STATUS(harkwave_analyzer_take_seconds(NULL, &second, 1, &n), HARKWAVE_ERROR_ARGUMENT);
    CHECK_STATUS(harkwave_analyzer_commit(NULL), HARKWAVE_ERROR_ARGUMENT);
    CHECK_STATUS(harkwave_analyzer_reset(NULL), HARKWAVE_ERROR_ARGUMENT);
    CHECK_STATUS(harkwave_analyzer_smooth(NULL), HARKWAVE_ERROR_ARGUMENT);
    CHECK_STATUS(harkwave_analyzer_input_time(NULL, &t), HARKWAVE_ERROR_ARGUMENT);
    CHECK_STATUS(harkwave_analyzer_report(NULL, NULL, NULL), HARKWAVE_ERROR_ARGUMENT);
    CHECK_STATUS(harkwave_analyzer_report_calls(NULL, &call, 1, &n), HARKWAVE_ERROR_ARGUMENT);
    CHECK_STATUS(harkwave_analyzer_load_result_file(NULL, "x"), HARKWAVE_ERROR_ARGUMENT);
    /* Destroying null must be harmless, which lets callers clean up after a failed create without
       a test of their own. */
    harkwave_analyzer_destroy(NULL);

    harkwave_analyzer* a = NULL;
    CHECK_STATUS(harkwave_analyzer_create(48000, 1, &a), HARKWAVE_OK);
    /* Null data is an error only when a length comes with it: 4 bytes from null are refused, 0
       bytes are accepted as an empty block. */
    CHECK_STATUS(harkwave_analyzer_process_bytes(a, NULL, 4), HARKWAVE_ERROR_ARGUMENT);
    CHECK_STATUS(harkwave_analyzer_process_bytes(a, NULL, 0), HARKWAVE_OK);
    CHECK_STATUS(harkwave_analyzer_process_samples(a, NULL, 2), HARKWAVE_ERROR_ARGUMENT);
    CHECK_STATUS(harkwave_analyzer_take_seconds(a, NULL, 1, &n), HARKWAVE_ERROR_ARGUMENT);
    /* The count pointer is required by take_seconds even when no room is offered, unlike the one
       of harkwave_analyzer_get_segment. */
    CHECK_STATUS(harkwave_analyzer_take_seconds(a, NULL, 0, NULL), HARKWAVE_ERROR_ARGUMENT);
    CHECK_STATUS(harkwave_analyzer_report_calls(a, NULL, 1, &n), HARKWAVE_ERROR_ARGUMENT);
    CHECK_STATUS(harkwave_analyzer_load_result_file(a, NULL), HARKWAVE_ERROR_ARGUMENT);
    CHECK_STATUS(harkwave_analyzer_save_result_file(a, NULL), HARKWAVE_ERROR_ARGUMENT);

    /* Input time counts whole input frames only: 47999 bytes of mono are
     * 23999 frames; at 48000 Hz that is 4999791 units (truncated). */
    static unsigned char silence[48000];
    /* 47999 bytes leave one byte over, half a sample, which must not count. The time is 23999 *
       10000000 / 48000 = 4999791.67, cut to 4999791. */
    CHECK_STATUS(harkwave_analyzer_process_bytes(a, silence, 47999), HARKWAVE_OK);
    CHECK_STATUS(harkwave_analyzer_input_time(a, &t), HARKWAVE_OK);
    CHECK(t == 4999791);
    CHECK_STATUS(harkwave_analyzer_reset(a), HARKWAVE_OK);
    CHECK_STATUS(harkwave_analyzer_input_time(a, &t), HARKWAVE_OK);
    CHECK(t == 0);

    /* A file that cannot be opened empties the store and says so. */
    char* loaded = join(dir, "../result-files/merge-chain", ".txt");
    /* The store is filled from a good file first; if it were empty already, the count of 0 after
       the failed load would prove nothing. */
    CHECK_STATUS(harkwave_analyzer_load_result_file(a, loaded), HARKWAVE_OK);
    CHECK_STATUS(harkwave_analyzer_segment_count(a, &n), HARKWAVE_OK);
    CHECK(n > 0);
    /* The directory in this path is not expected to exist, so the same path serves for a file that
       cannot be opened and for one that cannot be created. */
    char* missing = join(temp, "no-such-dir/none", ".txt");
    CHECK_STATUS(harkwave_analyzer_load_result_file(a, missing), HARKWAVE_ERROR_OPEN);
    CHECK_STATUS(harkwave_analyzer_segment_count(a, &n), HARKWAVE_OK);
    CHECK(n == 0);
    /* ... and one that cannot be written is not reported as written. */
    CHECK_STATUS(harkwave_analyzer_save_result_file(a, missing), HARKWAVE_ERROR_WRITE);

    /* A segment at second 2^33 does not fit the file's 32-bit seconds: refused
     * before anything is written. */
    char* unstorable = join(temp, "unstorable", ".txt");
    /* Removes what an earlier run may have left, since the test below takes the absence of the
       file as proof that nothing was written. */
    remove(unstorable);
    const int64_t distant = (int64_t)1 << 33;
    /* Start and stop are equal, so the segment spans no seconds and needs no audio to be
       committed. At 10000000 units a second, 2^33 seconds still fit easily in 64 bits. */
    CHECK_STATUS(harkwave_analyzer_set_time_range(a, distant * HARKWAVE_UNITS_PER_SECOND, distant * HARKWAVE_UNITS_PER_SECOND),
                 HARKWAVE_OK);
    CHECK_STATUS(harkwave_analyzer_commit(a), HARKWAVE_OK);
    CHECK_STATUS(harkwave_analyzer_save_result_file(a, unstorable), HARKWAVE_ERROR_NOT_STORABLE);
    size_t size = 0;
    char* written = read_whole_file(unstorable, &size);
    CHECK(written == NULL);
    free(written);
    /* A damaged file loads as the format reads it, and the notes say what
     * read otherwise than written, naming the line. */
    char* damaged = join(temp, "damaged", ".txt");
    /* Opened in binary mode so that the line ends stay single newlines on Windows too. */
    FILE* f = fopen(damaged, "wb");
    CHECK(f != NULL);
    if (f) {
        fputs("1\n10\n12\n0,2,2,5,0.04\n0,2,2,1,0x92\n", f);
        fclose(f);
    }
    size_t length = 0;
    CHECK_STATUS(harkwave_analyzer_load_result_file(a, damaged), HARKWAVE_OK);
    CHECK_STATUS(harkwave_analyzer_segment_count(a, &n), HARKWAVE_OK);
    CHECK(n == 1);
    const char* expected_notes = "line 4: field 4 (class) reads 5; a class is 1, 2 or 3\n"
                                 "line 5: field 5 (confidence) '0x92' has text after its number; read as 0\n";
    CHECK_STATUS(harkwave_analyzer_load_notes(a, NULL, 0, &length), HARKWAVE_OK);
    /* The length leaves out the terminating zero, so a caller must allocate one byte more than it
       is told. */
    CHECK(length == strlen(expected_notes));
    char notes[256];
    CHECK_STATUS(harkwave_analyzer_load_notes(a, notes, sizeof notes, &length), HARKWAVE_OK);
    CHECK(strcmp(notes, expected_notes) == 0);
    char small[8];
    CHECK_STATUS(harkwave_analyzer_load_notes(a, small, sizeof small, &length), HARKWAVE_ERROR_BUFFER);
    CHECK(strcmp(small, "line 4:") == 0);
    CHECK_STATUS(harkwave_analyzer_load_notes(NULL, notes, sizeof notes, &length), HARKWAVE_ERROR_ARGUMENT);
    CHECK_STATUS(harkwave_analyzer_load_notes(a, notes, sizeof notes, NULL), HARKWAVE_ERROR_ARGUMENT);
    /* A clean file has none. */
    CHECK_STATUS(harkwave_analyzer_load_result_file(a, loaded), HARKWAVE_OK);
    /* The notes belong to the latest load: those of the damaged file are gone, and a terminating
       zero is written even when there is nothing to tell. */
    CHECK_STATUS(harkwave_analyzer_load_notes(a, notes, sizeof notes, &length), HARKWAVE_OK);
    CHECK(length == 0 && notes[0] == '\0');
    remove(damaged);
    free(damaged);

    harkwave_analyzer_destroy(a);
    free(loaded);
    free(missing);
    free(unstorable);

    /* Versions: the library is the one this header describes. */
    CHECK(harkwave_version() ==
          ((HARKWAVE_VERSION_MAJOR << 16) | (HARKWAVE_VERSION_MINOR << 8) | HARKWAVE_VERSION_PATCH));
    char expected[32];
    /* The string must be the three numbers with dots between them and nothing before or after,
       since strcmp compares it whole. */
    snprintf(expected, sizeof expected, "%d.%d.%d", HARKWAVE_VERSION_MAJOR, HARKWAVE_VERSION_MINOR,
             HARKWAVE_VERSION_PATCH);
    CHECK(strcmp(harkwave_version_string(), expected) == 0);

    /* Every status has its own text. */
    static const int statuses[] = {HARKWAVE_OK,           HARKWAVE_ERROR_ARGUMENT, HARKWAVE_ERROR_FORMAT,
                                   HARKWAVE_ERROR_MEMORY, HARKWAVE_ERROR_BUFFER,   HARKWAVE_ERROR_REFUSED,
                                   HARKWAVE_ERROR_OPEN,   HARKWAVE_ERROR_WRITE,    HARKWAVE_ERROR_NOT_STORABLE};
    const size_t count = sizeof statuses / sizeof statuses[0];
    /* Each status is compared with the ones before it, so every pair is checked once: 36 pairs for
       9 statuses. */
    for (size_t i = 0; i < count; ++i) {
        CHECK(strcmp(harkwave_status_text(statuses[i]), "unknown status") != 0);
        for (size_t j = 0; j < i; ++j)
            CHECK(strcmp(harkwave_status_text(statuses[i]), harkwave_status_text(statuses[j])) != 0);
    }
    /* A number that is no status still gives a text, so callers can print the result without
       testing it first. */
    CHECK(strcmp(harkwave_status_text(12345), "unknown status") == 0);
}

/* One thread's work: the whole signal through its own analyzer. */
typedef struct thread_job {
    /* The WAV data is shared by the jobs and only read; the rows and the status belong to one job
       each. */
    const wav_data* wav;
    text_buffer rows;
    int status;
} thread_job;

/* Leaves its outcome in the job: the status of the create or of the last feed, and the rows taken
   so far. The caller frees the rows. */
static void run_job(thread_job* job) {
    harkwave_analyzer* a = NULL;
    job->status = harkwave_analyzer_create(job->wav->sample_rate, job->wav->channels, &a);
    if (job->status != HARKWAVE_OK) return;
    int64_t next = 0;
    /* 4099 is odd, so block ends fall inside samples and input frames. The first feed that fails
       ends the loop and its status is kept. */
    for (size_t pos = 0; pos < job->wav->size && job->status == HARKWAVE_OK; pos += 4099) {
        size_t n = job->wav->size - pos < 4099 ? job->wav->size - pos : 4099;
        job->status = harkwave_analyzer_process_bytes(a, job->wav->bytes + pos, n);
        harkwave_second s;
        size_t taken = 0;
        while (harkwave_analyzer_take_seconds(a, &s, 1, &taken) == HARKWAVE_OK && taken == 1) {
            CHECK(s.second == next++);
            /* Fewer columns than in the features files, because these rows are compared only with
               those of another run_job. */
            text_append(&job->rows, "%" PRId64 ",%.17g,%.17g,%" PRId32 ",%.17g\n", s.second, s.mean_periodicity,
                        s.mean_magnitude, s.class_id, s.confidence);
        }
    }
    harkwave_analyzer_destroy(a);
}

#ifdef _WIN32
/* Entry point in the form CreateThread expects; the results travel back in the job, not in the
   return value. */
static DWORD WINAPI job_thread(LPVOID job) {
    run_job((thread_job*)job);
    return 0;
}
#else
/* The same adapter in the form pthread_create expects. */
static void* job_thread(void* job) {
    run_job((thread_job*)job);
    return NULL;
}
#endif

/* Analyzers share nothing: four at once give what one gives alone. */
static void test_threads(const char* dir, const char* name) {
    char* wav_path = join(dir, name, ".wav");
    wav_data wav = {0};
    CHECK(read_wav(wav_path, &wav));
    free(wav_path);
    if (!wav.bytes) return;
    thread_job alone = {&wav, {0}, 0};
    run_job(&alone);
    /* The single run must have produced rows, or four empty results would agree with it and the
       test would show nothing. */
    CHECK(alone.status == HARKWAVE_OK && alone.rows.length > 0);
    /* An enum constant, because in C a const int would make the arrays below variable-length. */
    enum { kThreads = 4 };
    thread_job jobs[kThreads];
    for (int round = 0; round < 5; ++round) {
#ifdef _WIN32
        HANDLE threads[kThreads];
#else
        pthread_t threads[kThreads];
#endif
        for (int i = 0; i < kThreads; ++i) {
            /* Every round starts from a fresh job, as the rows of the previous round were freed.
               The threads use this array directly, so it may be refilled only after all of them
               have been joined. */
            jobs[i] = (thread_job){&wav, {0}, 0};
#ifdef _WIN32
            threads[i] = CreateThread(NULL, 0, job_thread, &jobs[i], 0, NULL);
            CHECK(threads[i] != NULL);
#else
            CHECK(pthread_create(&threads[i], NULL, job_thread, &jobs[i]) == 0);
#endif
        }
        /* A job is read only after its thread has ended; before that, the thread may still be
           writing the rows and the status. */
        for (int i = 0; i < kThreads; ++i) {
#ifdef _WIN32
            WaitForSingleObject(threads[i], INFINITE);
            CloseHandle(threads[i]);
#else
            pthread_join(threads[i], NULL);
#endif
            CHECK(jobs[i].status == HARKWAVE_OK);
            CHECK(jobs[i].rows.text && strcmp(jobs[i].rows.text, alone.rows.text) == 0);
            text_free(&jobs[i].rows);
        }
    }
    text_free(&alone.rows);
    free(wav.bytes);
}

/* Picks one test by its first argument. Each branch looks at argc first, so no missing argument is
   read, and surplus ones are ignored. The exit status is 0 for success, 1 for failed checks and 2
   for a wrong command line. */
int main(int argc, char** argv) {
    if (argc >= 4 && strcmp(argv[1], "signal") == 0) {
        test_signal(argv[2], argv[3]);
    } else if (argc >= 5 && strcmp(argv[1], "result-file") == 0) {
        test_result_file(argv[2], argv[3], argv[4]);
    } else if (argc >= 3 && strcmp(argv[1], "store") == 0) {
        test_store(argv[2]);
    } else if (argc >= 4 && strcmp(argv[1], "threads") == 0) {
        test_threads(argv[2], argv[3]);
    } else if (argc >= 4 && strcmp(argv[1], "errors") == 0) {
        test_errors(argv[2], argv[3]);
    } else {
        fprintf(stderr, "usage: capi_test signal|result-file|store|errors|threads ARGS...\n");
        return 2;
    }
    if (check_failures) fprintf(stderr, "%d check(s) failed\n", check_failures);
    return check_failures ? 1 : 0;
}
