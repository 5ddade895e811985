// A compressed copy of an input's audio to carry inside its report page:
// Opus in Ogg, made with FFmpeg's encoder, as a data: URL. The PCM is handed
// over as it is read for the analysis, so standard input can be carried too.
#ifndef HARKWAVE_OUTPUTS_EMBEDDED_AUDIO_H
#define HARKWAVE_OUTPUTS_EMBEDDED_AUDIO_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The longest input whose copy a page carries.
constexpr double kMaxEmbeddedAudioSeconds = 30 * 60;

class AudioEmbedder {
public:
    // rate 44100 or 48000, 1 or 2 channels of 16-bit interleaved PCM.
    AudioEmbedder(int32_t sampleRate, int32_t channels);
    ~AudioEmbedder();
    AudioEmbedder(const AudioEmbedder&) = delete;
    AudioEmbedder& operator=(const AudioEmbedder&) = delete;

    // The next bytes of the PCM, any count. Past kMaxEmbeddedAudioSeconds
    // the copy is given up (Failed(), with the reason).
    void Add(const void* data, size_t bytes);
    // "data:audio/ogg;base64,...", or empty with Error() set.
    std::string Finish();

    bool Failed() const { return !error.empty(); }
    const std::string& Error() const { return error; }

private:
    struct Encoder;
    std::unique_ptr<Encoder> encoder;
    std::string error;
    uint64_t bytesAdded = 0;
    uint64_t maxBytes = 0;
};

// Why a page carries no copy of an input of `expectedSeconds` (0: not known
// yet, as for standard input), decided before any encoding; empty when a copy
// is to be made. An input of unknown length is given up where it passes
// kMaxEmbeddedAudioSeconds.
std::string EmbeddingRefusal(double expectedSeconds);

// True when this build can encode (FFmpeg's libraries were found).
bool AudioEmbeddingAvailable();

// RFC 4648 base64.
std::string Base64(const std::string& bytes);

#endif
