/* Reading the test inputs: whole text files and a WAV file's PCM data. */
#ifndef HARKWAVE_TESTS_CAPI_TEST_FILES_H
#define HARKWAVE_TESTS_CAPI_TEST_FILES_H

#include <stddef.h>
#include <stdint.h>

/* The file's bytes with a NUL after them (*size excludes it); NULL when it
 * cannot be read. Free with free(). */
char* read_whole_file(const char* path, size_t* size);

/* A 16-bit PCM WAV file's format and data bytes. */
typedef struct wav_data {
    int32_t sample_rate;
    int32_t channels;
    unsigned char* bytes;
    size_t size;
} wav_data;

/* 1 when read (free data->bytes), 0 when the file is missing or malformed. */
int read_wav(const char* path, wav_data* data);

/* A growable text, for building the expected forms of an output. */
typedef struct text_buffer {
    char* text;
    size_t length;
    size_t capacity;
} text_buffer;

void text_append(text_buffer* buffer, const char* format, ...);
void text_free(text_buffer* buffer);

#endif
