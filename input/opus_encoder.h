// The Opus-in-Ogg encoder of a report page's copy of its audio, made with
// FFmpeg's libraries inside the decoding module (outputs/embedded_audio.h is
// its user, through decoding_module.h).
#ifndef HARKWAVE_INPUT_OPUS_ENCODER_H
#define HARKWAVE_INPUT_OPUS_ENCODER_H

#include <cstddef>
#include <cstdint>
#include <string>

struct OpusEncoding;

// True when the libraries have an Opus encoder.
bool OpusEncodingAvailable();
// For 16-bit interleaved PCM at 44100 or 48000 Hz, 1 or 2 channels; null with the reason.
OpusEncoding* StartOpusEncoding(int32_t sampleRate, int32_t channels, std::string& error);
// The next bytes of the PCM, any count.
bool AddToOpusEncoding(OpusEncoding* encoding, const unsigned char* data, size_t bytes);
// The whole Ogg stream.
bool FinishOpusEncoding(OpusEncoding* encoding, std::string& bytes);
void EndOpusEncoding(OpusEncoding* encoding);

#endif
