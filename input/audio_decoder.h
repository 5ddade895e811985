// Audio in the formats FFmpeg's libraries read, decoded and turned into the
// 16-bit interleaved PCM the engine takes: as stored when it already is 16-bit
// at 44100 or 48000 Hz with one or two channels, else converted the way
// `ffmpeg -ar R -ac C -sample_fmt s16` converts it (R: 44100 Hz for multiples
// of 11025, else 48000 Hz; C: mono for more than two channels, else as stored).
//
// Built without the libraries, OpenAudioDecoder refuses every input with a line
// that names the packages to install.
#ifndef HARKWAVE_INPUT_AUDIO_DECODER_H
#define HARKWAVE_INPUT_AUDIO_DECODER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "input/byte_source.h"
#include "input/input_description.h"

struct DecodeOptions {
    int stream = -1;      // which audio stream, counted among the audio streams from 0; -1: the first
    bool convert = true;  // false: refuse input the engine cannot take as stored
    // Threads the decoder may use for a codec that decodes several frames at
    // once (FLAC); the samples are the same for any count.
    unsigned threads = 1;
};

// The PCM of one decoding read from any offset, for a worker of its own: its
// own demuxer and decoder over the same file. Its samples are those of a
// decoding from the start only where its codec's state settles within the
// pre-roll it decodes before each offset, which nothing here proves: the
// caller checks every seam (host/stream_analysis.h).
class DecodedRange {
public:
    virtual ~DecodedRange() = default;
    // Up to n bytes of the PCM from `offset` (whole frames), fastest onward
    // from where the last read ended; fewer at the end of the audio, or where
    // decoding stopped or could not be positioned (then Failed()).
    virtual size_t ReadAt(uint64_t offset, void* buffer, size_t n) = 0;
    virtual bool Failed() const = 0;
    // Where and why decoding stopped, as AudioDecoder::StopReason, once the
    // end was read after samples were handed out; empty otherwise.
    virtual std::string StopReason() const = 0;
    // From another thread, while it may be reading: nothing more is wanted
    // of it, nor of the other decodings of ranges of the same file.
    virtual void Abandon() = 0;
};

class AudioDecoder {
public:
    virtual ~AudioDecoder() = default;
    virtual const InputDescription& Description() const = 0;
    // Up to n bytes of 16-bit PCM in Description().analysed, whole frames only
    // once n holds one; 0 at the end of the audio or where decoding stopped.
    virtual size_t Read(void* buffer, size_t n) = 0;
    // Not empty when decoding stopped before the end: where and why.
    virtual std::string StopReason() const = 0;
    // Bytes of PCM to expect, from the container's duration; 0 when unknown.
    virtual uint64_t ExpectedBytes() const = 0;
    // Another decoding of the same input read from any offset, where that can
    // be worth it: a file of a lossy codec that decodes one packet at a time
    // (MP3, AAC, Vorbis, Opus), every packet timed, converted sample by sample
    // (no resampling). Null otherwise.
    virtual std::unique_ptr<DecodedRange> OpenRange() const { return nullptr; }
};

// True when this build decodes; false when it refuses everything.
bool DecodingAvailable();

// For a program, once before decoding: the libraries print nothing, and the
// last error they logged on a thread completes the decoder's reason there.
// It takes over the libraries' logging for the whole process, so a library
// or module (whose host may log through them) never calls it; there the
// reasons come from the return values alone.
void KeepLibraryMessages();

// Opens `source` for decoding. `consumed` holds the bytes already read from a
// source that cannot seek (they are read again first); a seekable source is
// read from its start. `name` is the file's name (its extension helps
// probing). Null with a one-line reason when the input holds no audio that can
// be decoded, or (without conversion) none the engine takes as stored; then
// `noAudio`, when given, tells whether the input holds no audio at all (no
// format the libraries know, or no audio stream: a picture, a text) rather
// than audio that could not be used.
std::unique_ptr<AudioDecoder> OpenAudioDecoder(ByteSource& source, std::string consumed, const std::string& name,
                                               const DecodeOptions& options, std::string& error,
                                               bool* noAudio = nullptr);

// The target of conversion for an input rate and channel count.
PcmFormat ConversionTarget(int64_t sampleRate, int64_t channels);

#endif
