/*
 * Loads test inputs into memory and builds expected text. A file is read into one growing heap
 * block; the WAV reader walks the chunks in that block, copies the sample bytes into a block of
 * their own and frees the first before it returns. The text functions keep a separate buffer,
 * which must start zeroed, and appending aborts the program when it cannot go on.
 */
#include "tests/capi/test_files.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

char* read_whole_file(const char* path, size_t* size) {
    FILE* f = fopen(path, "rb");
    if (!f) return NULL;
    size_t capacity = 1 << 16, length = 0;
    /* The extra byte, here and in the realloc, leaves room for the NUL when the data fills the
       capacity exactly. */
    char* text = malloc(capacity + 1);
    size_t n;
    while (text && (n = fread(text + length, 1, capacity - length, f)) > 0) {
        length += n;
        /* Growing as soon as the block is full keeps the next fread's count above zero; a count of
           zero would return 0 and pass for the end of the file. */
        if (length == capacity) {
            char* bigger = realloc(text, 2 * capacity + 1);
            if (!bigger) {
                free(text);
                text = NULL;
                break;
            }
            text = bigger;
            capacity *= 2;
        }
    }
    fclose(f);
    if (!text) return NULL;
    text[length] = '\0';
    *size = length;
    return text;
}

static uint32_t le32(const unsigned char* p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

int read_wav(const char* path, wav_data* data) {
    size_t size = 0;
    unsigned char* file = (unsigned char*)read_whole_file(path, &size);
    if (!file) return 0;
    int ok = 0;
    if (size >= 12 && memcmp(file, "RIFF", 4) == 0 && memcmp(file + 8, "WAVE", 4) == 0) {
        size_t pos = 12;
        int have_format = 0;
        while (pos + 8 <= size) {
            uint32_t chunk = le32(file + pos + 4);
            const unsigned char* body = file + pos + 8;
            size_t available = size - pos - 8;
            if (memcmp(file + pos, "fmt ", 4) == 0 && chunk >= 16 && available >= 16) {
                data->channels = (int32_t)(body[2] | (body[3] << 8));
                data->sample_rate = (int32_t)le32(body + 4);
                have_format = (body[14] | (body[15] << 8)) == 16;
            } else if (memcmp(file + pos, "data", 4) == 0 && have_format) {
                /* A chunk that claims 1000 bytes with 600 left in the file gives 600. */
                size_t n = chunk < available ? chunk : available;
                data->bytes = malloc(n ? n : 1);
                if (data->bytes) {
                    memcpy(data->bytes, body, n);
                    data->size = n;
                    ok = 1;
                }
                break;
            }
            /* Chunks are padded to an even length: a body of 5 bytes moves pos by 8 + 5 + 1 = 14. */
            pos += 8 + (size_t)chunk + (chunk & 1);
        }
    }
    free(file);
    return ok;
}

void text_append(text_buffer* buffer, const char* format, ...) {
    char piece[512];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(piece, sizeof piece, format, args);
    va_end(args);
    /* One call can add at most 511 characters; a longer piece aborts rather than being cut. */
    if (n < 0 || (size_t)n >= sizeof piece) abort();
    if (buffer->length + (size_t)n + 1 > buffer->capacity) {
        size_t capacity = buffer->capacity ? buffer->capacity * 2 : 4096;
        while (capacity < buffer->length + (size_t)n + 1) capacity *= 2;
        char* bigger = realloc(buffer->text, capacity);
        if (!bigger) abort();
        buffer->text = bigger;
        buffer->capacity = capacity;
    }
    /* The NUL is copied but not counted, so the next piece overwrites it. */
    memcpy(buffer->text + buffer->length, piece, (size_t)n + 1);
    buffer->length += (size_t)n;
}

void text_free(text_buffer* buffer) {
    free(buffer->text);
    buffer->text = NULL;
    buffer->length = buffer->capacity = 0;
}
