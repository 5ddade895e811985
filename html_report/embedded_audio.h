// A compressed copy of an input's audio to carry inside its report page:
// Opus in Ogg, made with FFmpeg's encoder, as a data: URL.
#ifndef HARKWAVE_HTML_EMBEDDED_AUDIO_H
#define HARKWAVE_HTML_EMBEDDED_AUDIO_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The longest input whose copy a page carries.
constexpr double kMaxEmbeddedAudioSeconds = 30 * 60;

// Next bytes of 16-bit interleaved PCM, at most n; 0 at the end.
using EmbeddedAudioRead = std::function<size_t(void* buffer, size_t n)>;

// True when this build can encode (FFmpeg's libraries were found).
bool AudioEmbeddingAvailable();

// Encodes the PCM that `read` gives (rate 44100 or 48000, 1 or 2 channels)
// and returns "data:audio/ogg;base64,...", or empty with `error` set.
std::string EmbeddedAudioUrl(const EmbeddedAudioRead& read, int32_t sampleRate, int32_t channels,
                             std::string& error);

// RFC 4648 base64.
std::string Base64(const std::string& bytes);

#endif
