// The page's copy of its audio, encoded by the decoding module: opened only
// when a page carries its audio.
#include "input/decoding_module.h"
#include "outputs/embedded_audio.h"

// Owns one running encoding and ends it when destroyed, so resetting the pointer is enough on each
// path. Copying is barred because two owners would end the same encoding twice.
struct AudioEmbedder::Encoder {
    const DecodingModule* module = nullptr;
    void* encoding = nullptr;
    Encoder() = default;
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;
    ~Encoder() {
        if (encoding) module->endEncoding(encoding);
    }
};

bool AudioEmbeddingAvailable() {
    std::string reason;
    const DecodingModule* module = LoadedDecodingModule(reason);
    return module && module->canEncode();
}

AudioEmbedder::AudioEmbedder(int32_t sampleRate, int32_t channels) : encoder(std::make_unique<Encoder>()) {
    // Bytes of 16-bit PCM in the longest allowed input: 1800 s at 44100 Hz in stereo is 1800 *
    // 44100 * 2 * 2 = 317520000.
    maxBytes = static_cast<uint64_t>(kMaxEmbeddedAudioSeconds) * static_cast<uint64_t>(sampleRate) * 2 *
               static_cast<uint64_t>(channels);
    encoder->module = LoadedDecodingModule(error);
    if (encoder->module) encoder->encoding = encoder->module->startEncoding(sampleRate, channels, error);
    // A null encoder marks that nothing can be encoded; Add and Finish test it first.
    if (!encoder->encoding) encoder.reset();
}

// Defined here, where Encoder is a complete type, as unique_ptr needs to delete it.
AudioEmbedder::~AudioEmbedder() = default;

void AudioEmbedder::Add(const void* data, size_t bytes) {
    if (!encoder) return;
    bytesAdded += bytes;
    if (bytesAdded > maxBytes) {
        error = "the audio ran past 30 minutes, the most a page carries";
    } else if (!encoder->module->addToEncoding(encoder->encoding, static_cast<const unsigned char*>(data), bytes)) {
        error = "the Opus encoder failed";
    }
    // Frees the encoding at once, and later Add calls return early, so the first error stays.
    if (!error.empty()) encoder.reset();
}

std::string AudioEmbedder::Finish() {
    if (!encoder) return std::string();
    std::string bytes;
    if (!encoder->module->finishEncoding(encoder->encoding, bytes)) {
        error = "the Opus encoder failed at the end";
        encoder.reset();
        return std::string();
    }
    encoder.reset();
    return "data:audio/ogg;base64," + Base64(bytes);
}
