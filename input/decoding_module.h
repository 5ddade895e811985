// The seam between the programs and FFmpeg's libraries: decoding and sample
// conversion live in a module of their own (harkwave-ffmpeg.so), opened the
// first time an input needs them, so that a WAV or raw input never maps a
// single FFmpeg library and starts that much sooner.
//
// The module and its host are built from this tree by the same compiler: the
// table hands C++ types across. The module is never closed.
#ifndef HARKWAVE_INPUT_DECODING_MODULE_H
#define HARKWAVE_INPUT_DECODING_MODULE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "input/audio_decoder.h"
#include "input/pcm_converter.h"

// What the module does, as the functions of audio_decoder.h and the methods
// of PcmConverter do it; a converter or an encoding is the module's own,
// handed out opaque.
struct DecodingModule {
    void (*keepLibraryMessages)();
    std::unique_ptr<AudioDecoder> (*openAudioDecoder)(ByteSource& source, std::string consumed,
                                                      const std::string& name, const DecodeOptions& options,
                                                      std::string& error, bool* noAudio);
    void* (*newConverter)();
    void (*deleteConverter)(void* converter);
    bool (*openConverter)(void* converter, int64_t sampleRate, int64_t channels, SampleLayout layout,
                          std::string& error, PcmFormat& target);
    bool (*convert)(void* converter, const void* const* planes, size_t frames, std::vector<int16_t>& out);
    bool (*flush)(void* converter, std::vector<int16_t>& out);
    bool (*reset)(void* converter);
    // The report page's Opus copy of the audio (input/opus_encoder.h).
    bool (*canEncode)();
    void* (*startEncoding)(int32_t sampleRate, int32_t channels, std::string& error);
    bool (*addToEncoding)(void* encoding, const unsigned char* data, size_t bytes);
    bool (*finishEncoding)(void* encoding, std::string& bytes);
    void (*endEncoding)(void* encoding);
};

// The module's one exported function.
#define HARKWAVE_DECODING_ENTRY "harkwave_decoding_module"
extern "C" {
typedef const DecodingModule* (*DecodingEntry)();
}

// The module, opened on the first call from any thread; null with the reason
// (the same on every call) when it cannot be found or opened.
const DecodingModule* LoadedDecodingModule(std::string& reason);

#endif
