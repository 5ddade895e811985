// One input of the command-line host, opened and turned into what the engine
// accepts: a WAV or RF64 file of 16-bit PCM read by our own reader, headerless
// PCM, or (when the build has FFmpeg's libraries) any other audio, decoded
// and converted when needed. Files, FIFOs and standard input alike: nothing
// is read twice from a source that cannot seek.
#ifndef HARKWAVE_INPUT_PCM_INPUT_H
#define HARKWAVE_INPUT_PCM_INPUT_H

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "host/stream_analysis.h"
#include "input/audio_decoder.h"
#include "input/byte_source.h"
#include "input/input_description.h"
#include "input/accepted_formats.h"
#include "input/wav_reader.h"

struct PcmInputOptions {
    bool raw = false;     // the bytes are headerless PCM in rawFormat
    PcmFormat rawFormat;
    int stream = -1;      // which audio stream, counted among the audio streams from 0; -1: the first
    bool convert = true;  // false: refuse what the engine cannot take as stored
    unsigned decodeThreads = 1;  // for a decoder that decodes several frames at once
};

class PcmInput {
public:
    PcmInput() = default;
    ~PcmInput();
    PcmInput(const PcmInput&) = delete;
    PcmInput& operator=(const PcmInput&) = delete;

    // name "-" is standard input. False with a one-line reason (naming what
    // the input is, what is accepted and how to convert it) when the input
    // cannot be analysed.
    bool Open(const std::string& name, const PcmInputOptions& options, std::string& error);

    // After a failed Open: the input could be read but holds no audio at all
    // (a picture, a text): a folder's run skips such files.
    bool HoldsNoAudio() const { return holdsNoAudio_; }
    // After a failed Open: the system's error (errno) when the file could not
    // be opened at all, else 0.
    int OpenErrno() const { return openErrno_; }

    // What the engine gets: 16-bit interleaved PCM in this format.
    const PcmFormat& Format() const { return description_.analysed; }
    // What the input was, and whether it is converted.
    const InputDescription& Description() const { return description_; }
    // Not empty when the header gives no usable data size.
    std::string HeaderWarning() const;
    // Data bytes to expect; 0 when unknown.
    uint64_t ExpectedBytes() const { return expectedBytes_; }

    // PCM in Format(); fewer than n bytes only at the end (or where decoding stopped).
    size_t Read(void* buffer, size_t n);

    // For workers that read ranges of their own, before any Read: true when
    // the PCM lies as stored in a whole file (opened by name, or standard
    // input redirected from a file at its first byte) that this system reads
    // at any offset (a WAV or RF64 file taken as stored, or a raw file), with
    // `bytes` of it. ReadAt then reads from `offset` counted from the first
    // byte of the PCM, from any thread; fewer bytes only at the end of the
    // file or on a read error (which ReadFailed then tells).
    bool ReadsAtAnyOffset(uint64_t& bytes) const;
    size_t ReadAt(uint64_t offset, void* buffer, size_t n);

    // For workers that decode ranges of their own: true when the input is a
    // whole file (as for ReadsAtAnyOffset) whose audio decodes from any offset
    // (AudioDecoder::OpenRange).
    // OpenRangeReader then makes one worker's reader (null when it cannot),
    // a decoding of its own; the reader that reads the end of the audio
    // leaves what decoding says of it for EndWarning.
    bool DecodesInRanges() const;
    std::unique_ptr<PcmRangeReader> OpenRangeReader();

    // After the data is read: a read error, or a data chunk cut short, or
    // where and why decoding stopped early.
    bool ReadFailed() const;
    std::string EndWarning() const;

private:
    class RangeReader;
    void NoteRangeEnd(const std::string& reason);
    bool DataStart(uint64_t& start) const;
    uint64_t HeadLeft() const { return head_.size() - headRead_; }
    bool OpenDecoded(const std::string& name, const PcmInputOptions& options, std::string consumed,
                     std::string& error);

    std::FILE* file_ = nullptr;
    bool ownsFile_ = false;
    bool wholeFile_ = false;  // a regular file read from its first byte: by name, or as `< file`
    std::unique_ptr<FileByteSource> source_;
    std::unique_ptr<RecordingByteSource> recorder_;
    std::unique_ptr<WavReader> wav_;
    std::unique_ptr<AudioDecoder> decoder_;
    std::string head_;  // the first data bytes of a WAV file, read to look at them
    size_t headRead_ = 0;
    uint64_t rawBytes_ = 0;  // of headerless input, read so far
    InputDescription description_;
    uint64_t expectedBytes_ = 0;
    bool holdsNoAudio_ = false;
    std::atomic<bool> readAtFailed_{false};
    mutable std::mutex rangeEndMutex_;
    std::string rangeEndWarning_;  // what the range reader that read the end found
    int openErrno_ = 0;
};

#endif
