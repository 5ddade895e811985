// The build without FFmpeg's libraries: only our own WAV reader reads audio.
#include "input/audio_decoder.h"

bool DecodingAvailable() { return false; }

void KeepLibraryMessages() {}

std::unique_ptr<AudioDecoder> OpenAudioDecoder(ByteSource&, std::string, const std::string&, const DecodeOptions&,
                                               std::string& error, bool* noAudio) {
    if (noAudio) *noAudio = false;  // this build cannot tell
    error = "this harkwave was built without FFmpeg's libraries, so it reads only WAV and RF64 "
            "(install libavformat-dev, libavcodec-dev and libswresample-dev, then build it again)";
    return nullptr;
}
