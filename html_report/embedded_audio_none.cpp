// Built without FFmpeg's libraries: a page references its audio instead.
#include "embedded_audio.h"

bool AudioEmbeddingAvailable() { return false; }

std::string EmbeddedAudioUrl(const EmbeddedAudioRead&, int32_t, int32_t, std::string& error) {
    error = "this harkwave was built without FFmpeg's libraries (libavcodec-dev, libavformat-dev, libswresample-dev)";
    return std::string();
}
