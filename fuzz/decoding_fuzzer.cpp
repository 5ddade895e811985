// The decoding path on arbitrary bytes, from a seekable buffer and as a pipe
// (the pipe with its first bytes already consumed, as a probe leaves them):
// it must end, hand out whole 16-bit frames in the format it announced, and
// never more than it was asked for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "input/audio_decoder.h"
#include "input/byte_source.h"

namespace {

// Enough to pass the first frames of every codec; more only slows the search.
constexpr uint64_t kMaxPcmBytes = 1 << 22;

void Decode(const uint8_t* data, size_t size, bool seekable) {
    MemoryByteSource source(data, size, seekable);
    std::string consumed;
    if (!seekable) {
        // What a WAV probe reads before it gives up on the input.
        size_t probe = size < 12 ? size : 12;
        consumed.resize(probe);
        if (source.Read(&consumed[0], probe) != probe) std::abort();
    }
    std::string error;
    bool noAudio = false;
    std::unique_ptr<AudioDecoder> decoder =
        OpenAudioDecoder(source, consumed, seekable ? "input" : "pipe:", DecodeOptions(), error, &noAudio);
    if (!decoder) {
        if (error.empty()) std::abort();
        return;
    }
    const InputDescription& d = decoder->Description();
    if (!IsSupportedRate(d.analysed.sampleRate) || !IsSupportedChannelCount(d.analysed.channels)) std::abort();
    const uint64_t frameBytes = 2 * static_cast<uint64_t>(d.analysed.channels);
    unsigned char buffer[4099];
    size_t piece = 1;
    uint64_t total = 0;
    while (total < kMaxPcmBytes) {
        size_t n = decoder->Read(buffer, piece);
        if (n > piece) std::abort();
        total += n;
        if (n < piece) {
            // Fewer bytes than asked only at the end, and the end stays the end;
            // everything handed out was whole frames.
            if (decoder->Read(buffer, sizeof buffer) != 0 || total % frameBytes != 0) std::abort();
            break;
        }
        piece = piece * 3 % sizeof buffer + 1;
    }
}

}  // namespace

// The libraries' messages for every damaged input would bury the fuzzer's own.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    KeepLibraryMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Decode(data, size, true);
    Decode(data, size, false);
    return 0;
}
