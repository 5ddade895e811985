// Built without FFmpeg's libraries: a page references its audio instead.
#include "outputs/embedded_audio.h"

struct AudioEmbedder::Encoder {};

bool AudioEmbeddingAvailable() { return false; }

AudioEmbedder::AudioEmbedder(int32_t, int32_t)
    : error("this harkwave was built without FFmpeg's libraries (libavcodec-dev, libavformat-dev, "
            "libswresample-dev)") {}
AudioEmbedder::~AudioEmbedder() = default;
void AudioEmbedder::Add(const void*, size_t) {}
std::string AudioEmbedder::Finish() { return std::string(); }
