// What the data of a WAV file tagged as 16-bit PCM may really hold: a
// compressed stream laid out as PCM words, as players send AC-3 or DTS over
// a digital link (IEC 61937 bursts) and DTS music discs store it. Analysed
// as samples it would be noise.
#ifndef HARKWAVE_INPUT_COMPRESSED_PAYLOAD_H
#define HARKWAVE_INPUT_COMPRESSED_PAYLOAD_H

#include <cstddef>

// Bytes to look at from the start of the data.
constexpr size_t kPayloadProbeBytes = 4096;

// The stream's name ("an IEC 61937 burst (AC-3, DTS, ...)", "DTS") when the
// first bytes of little-endian 16-bit data are those of a compressed stream;
// null when they read as samples.
const char* CompressedPayload(const unsigned char* data, size_t size);

#endif
