// What an input was before the engine saw it, for people (one line on
// standard error) and for programs (the JSON format object).
#ifndef HARKWAVE_INPUT_INPUT_DESCRIPTION_H
#define HARKWAVE_INPUT_INPUT_DESCRIPTION_H

#include <cstdint>
#include <string>

#include "input/accepted_formats.h"

struct InputDescription {
    std::string container;     // "WAV", "RF64", "raw", "MP3", "FLAC", "Matroska", ...
    std::string kind;          // what people call it when not "<container> file": "tracker module"
    std::string codec;         // "pcm_s16le", "mp3", "flac", ...
    int64_t sampleRate = 0;    // as stored
    int32_t channels = 0;      // as stored
    std::string sampleFormat;  // "16-bit", "24-bit", "32-bit float"; empty for lossy codecs
    bool converted = false;    // the engine got the samples after conversion
    PcmFormat analysed;        // what the engine got: always 16-bit
};

// "MP3, 22050 Hz, mono", "Ogg Vorbis, 44100 Hz, stereo", "WAV, 48000 Hz, 6 channels, 24-bit".
std::string FormatWords(const InputDescription& description);

// "MP3, 22050 Hz, mono, converted to 44100 Hz 16-bit"; for input analysed
// as stored, the same without the conversion.
std::string ConversionWords(const InputDescription& description);

// The name, ": " and its ConversionWords.
std::string ConversionLine(const std::string& name, const InputDescription& description);

// What people call the input: its kind, or "MP3 file", "WAV file".
std::string KindWords(const InputDescription& description);

// "mono", "stereo", "6 channels".
std::string ChannelWords(int64_t channels);

#endif
