// The module's side of the seam: its table over the decoder and the converter
// built with FFmpeg's libraries.
#include "input/decoding_module.h"

#include <new>

#include "input/opus_encoder.h"

namespace {

// A failed allocation comes back as null, not as an exception; the functions below cast and
// dereference their pointer unchecked, so test it first.
void* NewConverter() { return new (std::nothrow) PcmConverter(); }
// The cast gives back the type, without which the destructor could not run; null is harmless here.
void DeleteConverter(void* converter) { delete static_cast<PcmConverter*>(converter); }
bool OpenConverter(void* converter, int64_t sampleRate, int64_t channels, SampleLayout layout, std::string& error,
                   PcmFormat& target) {
    auto* c = static_cast<PcmConverter*>(converter);
    const bool opened = c->Open(sampleRate, channels, layout, error);
    // Copied whether or not Open succeeded, so a failed call overwrites the caller's target too.
    target = c->Target();
    return opened;
}
bool Convert(void* converter, const void* const* planes, size_t frames, std::vector<int16_t>& out) {
    return static_cast<PcmConverter*>(converter)->Convert(planes, frames, out);
}
bool Flush(void* converter, std::vector<int16_t>& out) { return static_cast<PcmConverter*>(converter)->Flush(out); }
bool Reset(void* converter) { return static_cast<PcmConverter*>(converter)->Reset(); }

// The three functions below cast this pointer back to OpusEncoding, so a converter must never be
// passed to them.
void* StartEncoding(int32_t sampleRate, int32_t channels, std::string& error) {
    return StartOpusEncoding(sampleRate, channels, error);
}
bool AddToEncoding(void* encoding, const unsigned char* data, size_t bytes) {
    return AddToOpusEncoding(static_cast<OpusEncoding*>(encoding), data, bytes);
}
bool FinishEncoding(void* encoding, std::string& bytes) {
    return FinishOpusEncoding(static_cast<OpusEncoding*>(encoding), bytes);
}
void EndEncoding(void* encoding) { EndOpusEncoding(static_cast<OpusEncoding*>(encoding)); }

// Filled by position, in the order of DecodingModule's fields: DeleteConverter and EndEncoding
// share a signature, so swapping them would still compile.
const DecodingModule kModule = {&KeepLibraryMessages, &OpenAudioDecoder, &NewConverter,   &DeleteConverter,
                                &OpenConverter,       &Convert,          &Flush,          &Reset,
                                &OpusEncodingAvailable, &StartEncoding,  &AddToEncoding, &FinishEncoding,
                                &EndEncoding};

}  // namespace

// C linkage keeps the name unmangled, equal to HARKWAVE_DECODING_ENTRY. The table is static:
// callers never free it.
extern "C" __attribute__((visibility("default"))) const DecodingModule* harkwave_decoding_module() { return &kModule; }
