// The decoder of the decoding module, shared by its two halves: decoding in
// order (ffmpeg_decoder.cpp) and decoding read from any offset, for the
// workers that decode ranges of their own (ffmpeg_ranges.cpp). Only the
// module includes it.
#ifndef HARKWAVE_INPUT_FFMPEG_DECODER_H
#define HARKWAVE_INPUT_FFMPEG_DECODER_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "input/audio_decoder.h"
#include "input/byte_source.h"
#include "input/ffmpeg_handles.h"
#include "input/ffmpeg_resampler.h"
#include "input/packet_index.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/vorbis_parser.h>
#include <libavformat/avformat.h>
}

// The libraries' text for an error code, completed (in a program that keeps
// their messages) by the last error they logged on this thread.
std::string ErrorText(int code);

// The bytes the libraries read: first those already consumed from a stream,
// then the rest of the source.
struct InputBytes {
    ByteSource& source;
    std::string consumed;
    size_t consumedRead = 0;
    uint64_t position = 0;
};

class FfmpegDecoder final : public AudioDecoder {
public:
    FfmpegDecoder(ByteSource& source, std::string consumed) : bytes_{source, std::move(consumed)} {}
    // Over a source of its own (another decoding of the same file).
    explicit FfmpegDecoder(std::unique_ptr<ByteSource> own) : own_(std::move(own)), bytes_{*own_, std::string()} {
        ledger_.kept = true;
    }
    ~FfmpegDecoder() override;
    FfmpegDecoder(const FfmpegDecoder&) = delete;
    FfmpegDecoder& operator=(const FfmpegDecoder&) = delete;

    bool Open(const std::string& name, const DecodeOptions& options, std::string& error);
    bool HoldsNoAudio() const { return noAudio_; }

    const InputDescription& Description() const override { return description_; }
    size_t Read(void* buffer, size_t n) override;
    std::string StopReason() const override { return stopReason_; }
    uint64_t ExpectedBytes() const override { return expectedBytes_; }
    std::unique_ptr<DecodedRange> OpenRange() const override;

    // Positioning, for a decoding that reads ranges: after Open, counts the
    // output frames from `from`'s first frame and checks that every frame's
    // timestamp says where it lies; false when this decoding does not start
    // where `from` starts, in the same format.
    bool StartPositioning(const FfmpegDecoder& from);
    uint64_t Position() const { return bytesOut_; }
    // Moves forward to byte `offset` of the PCM (whole frames); false when
    // that cannot be done exactly.
    bool MoveTo(uint64_t offset);
    // Decoding stopped before the end (an error, or frames out of place).
    bool Stopped() const { return stopped_; }
    // Decoding ended where the last frame handed out ends.
    bool EndedInPlace() const { return ended_ && positioning_.handing; }
    // A far move seeks to the packet the index names instead of reading the
    // packets up to it (never for Vorbis, whose packets count their samples
    // by the block size of the packet before).
    void UseIndex(std::shared_ptr<PacketIndex> index) { index_ = std::move(index); }
    // The indexing pass, on a decoding of its own opened for it.
    void IndexPackets(PacketIndex& index);

private:
    // Where the frames lie, in output frames from the first one: packets
    // before a jump are skipped undecoded, frames before `discardUntil` are
    // decoded and dropped, and from there on every frame must follow the last.
    struct Positioning {
        bool on = false;
        bool failed = false;
        bool handing = false;  // the frames reached discardUntil: they must follow each other
        int64_t discardUntil = 0;
        int64_t next = 0;  // where the next frame must start, once handing
    };

    // The packets a range's decoding has read, counted by their durations
    // (the timestamps of some containers skip where the samples do not), in
    // the stream's time base: for each packet sent to the decoder and not yet
    // matched with its frame, its time and where its samples start.
    struct PacketLedger {
        bool kept = false;    // by a decoding that reads ranges
        bool broken = false;  // a packet came without a duration
        int64_t next = 0;     // where the next packet's samples start
        int64_t origin = 0;   // where the first frame's samples start
        std::deque<std::pair<int64_t, int64_t>> sent;
        // Vorbis: the packets' samples told by their block sizes, as the
        // decoder counts them (Ogg's times and durations are off by a
        // block's quarter at some page starts).
        std::unique_ptr<AVVorbisParseContext, VorbisParserFreer> vorbis;
    };

    bool DecodesInRanges() const;
    int64_t FramesIn(int64_t duration) const;
    int64_t Count(const AVPacket& packet);
    int64_t FrameStart(const AVFrame& frame);
    bool TimeByLedger(int64_t start);
    bool TrimAsInOrder(int64_t start);
    bool Place();
    bool InPreroll() const { return positioning_.on && !positioning_.handing; }
    bool DiscardTo(uint64_t offset);
    bool SeekTo(const PacketIndex::Entry& entry);
    bool SkipPacketsTo(int64_t start, bool holding);
    void StartIndex() const;
    int NextFrame();
    // The steps of Open.
    bool OpenInput(std::string& error);
    bool OpenContainer(const std::string& name, std::string& error);
    bool PickStream(const DecodeOptions& options, std::string& error);
    bool OpenCodec(const DecodeOptions& options, std::string& error);
    bool DecodeFirstFrame(const DecodeOptions& options, std::string& error);
    bool Configure(const AVFrame& first, const DecodeOptions& options, std::string& error);
    bool Hold();
    bool ConvertPiece();
    void CopyPiece(int offset, int samples, uint8_t* out) const;
    bool Flush();
    void CheckDuration();
    bool Refill();
    void Stop(const std::string& why);
    double SecondsOut() const;

    std::unique_ptr<ByteSource> own_;
    InputBytes bytes_;
    std::string name_;
    DecodeOptions options_;
    std::unique_ptr<AVIOContext, IoFreer> io_;
    std::unique_ptr<AVFormatContext, FormatCloser> format_;
    std::unique_ptr<AVCodecContext, CodecFreer> codec_;
    Resampler resampler_;
    std::unique_ptr<AVPacket, PacketFreer> packet_;
    std::unique_ptr<AVFrame, FrameFreer> frame_;
    int stream_ = -1;
    bool demuxEnded_ = false;
    bool ended_ = false;

    int inRate_ = 0;
    int inChannels_ = 0;
    AVSampleFormat inFormat_ = AV_SAMPLE_FMT_NONE;
    size_t frameBytes_ = 0;  // bytes of one output frame
    bool held_ = false;  // frame_ holds decoded samples not yet converted
    int heldOffset_ = 0;  // of them, the input frames converted so far
    std::vector<uint8_t> pending_;  // converted PCM not yet read
    size_t pendingRead_ = 0;
    uint64_t bytesOut_ = 0;
    int64_t firstPts_ = AV_NOPTS_VALUE;  // of the first frame decoded
    Positioning positioning_;
    PacketLedger ledger_;
    bool seeked_ = false;  // the demuxer was moved by a seek: packets carry the index's trims
    // The index the decodings of ranges share: made (with its pass's thread)
    // by the first OpenRange of the decoding from the start, which owns it.
    mutable std::once_flag indexOnce_;
    mutable std::shared_ptr<PacketIndex> index_;
    mutable std::thread indexer_;

    InputDescription description_;
    uint64_t expectedBytes_ = 0;
    int64_t expectedMicroseconds_ = 0;  // the container's duration; 0 when unknown
    std::string stopReason_;
    bool stopped_ = false;
    bool noAudio_ = false;
};

#endif
