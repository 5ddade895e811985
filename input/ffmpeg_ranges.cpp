// Decoding read from any offset: the decodings of ranges, each of its own
// over the same file, positioned by counting the samples of the packets
// before them rather than by a seek's timestamps, and reaching far ranges by
// a seek to the packet the index names.
#include "input/ffmpeg_decoder.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// A decoding read from an offset (OpenRange) starts this long before it, so
// that the codec's state (MP3's bit reservoir and filter bank, AAC's and
// Vorbis's overlapping blocks, Opus's pre-roll) has settled there; a move
// forward by less than this decodes through instead.
constexpr int64_t kPrerollMilliseconds = 1000;
// After a seek to an indexed packet, the demuxer must hand out that very
// packet within this many (of any stream), or the seek is not trusted.
constexpr int kMostPacketsToFind = 64;

// A decoding of its own, read from any offset: forward by decoding through or
// skipping packets, backward by starting again from the file's start.
class FfmpegRange final : public DecodedRange {
public:
    // `from` (the decoding from the start whose PCM this reads) outlives it.
    FfmpegRange(const FfmpegDecoder& from, std::unique_ptr<ByteSource> source, std::string name,
                DecodeOptions options, std::shared_ptr<PacketIndex> index)
        : from_(from), source_(std::move(source)), name_(std::move(name)), options_(options), index_(std::move(index)) {
        options_.threads = 1;
    }

    size_t ReadAt(uint64_t offset, void* buffer, size_t n) override {
        if (abandoned_) failed_ = true;
        if (failed_) return 0;
        if (!decoder_ || offset < decoder_->Position()) failed_ = !Restart();
        if (!failed_ && !decoder_->MoveTo(offset)) failed_ = true;
        if (failed_ || decoder_->Position() != offset) return 0;  // beyond the end
        const size_t got = decoder_->Read(buffer, n);
        if (got < n && decoder_->Stopped()) failed_ = true;
        return got;
    }
    bool Failed() const override { return failed_; }
    // Only where the samples were handed out up to the end: a move past the
    // end finds the end without knowing where it lies.
    std::string StopReason() const override {
        return decoder_ && decoder_->EndedInPlace() ? decoder_->StopReason() : std::string();
    }
    // The index's waits end with it; the decodings that wait on them stop.
    void Abandon() override {
        abandoned_ = true;
        if (index_) index_->Stop();
    }

private:
    bool Restart() {
        decoder_.reset();
        std::unique_ptr<ByteSource> source = source_->OpenAnother();
        if (!source) return false;
        decoder_ = std::make_unique<FfmpegDecoder>(std::move(source));
        decoder_->UseIndex(index_);
        std::string error;
        return decoder_->Open(name_, options_, error) && decoder_->StartPositioning(from_);
    }

    const FfmpegDecoder& from_;
    std::unique_ptr<ByteSource> source_;
    std::string name_;
    DecodeOptions options_;
    std::shared_ptr<PacketIndex> index_;
    std::unique_ptr<FfmpegDecoder> decoder_;
    bool failed_ = false;
    std::atomic<bool> abandoned_{false};
};

}  // namespace

bool FfmpegDecoder::DecodesInRanges() const {
    if (!format_ || stream_ < 0 || firstPts_ == AV_NOPTS_VALUE || !bytes_.source.CanSeek()) return false;
    // Only codecs whose decoder remembers nothing older than the pre-roll: MP3
    // (bit reservoir, overlap, filter bank) and Vorbis (one block's overlap).
    // An equal seam proves nothing where state can hide from the samples:
    // AAC's noise substitution and SBR draw from generators that run through
    // the whole stream and may stay silent for seconds across a seam, and
    // Opus predicts each frame's band energies from the last in floating
    // point, a difference that fades without ever ending.
    const AVCodecID codec = format_->streams[stream_]->codecpar->codec_id;
    const bool packetByPacket = codec == AV_CODEC_ID_MP3 || codec == AV_CODEC_ID_VORBIS;
    // A resampler carries samples across any cut; a change of sample format
    // (no dither) or a channel mix does not.
    return packetByPacket && inRate_ == description_.analysed.sampleRate;
}

std::unique_ptr<DecodedRange> FfmpegDecoder::OpenRange() const {
    if (!DecodesInRanges()) return nullptr;
    std::unique_ptr<ByteSource> source = bytes_.source.OpenAnother();
    if (!source) return nullptr;
    std::call_once(indexOnce_, [this] { StartIndex(); });
    return std::make_unique<FfmpegRange>(*this, std::move(source), name_, options_, index_);
}

// Without an index (no thread could start, or no memory), the decodings of
// ranges read the packets up to each range.
void FfmpegDecoder::StartIndex() const {
    try {
        std::unique_ptr<ByteSource> source = bytes_.source.OpenAnother();
        if (!source) return;
        auto index = std::make_shared<PacketIndex>();
        auto decoder = std::make_shared<FfmpegDecoder>(std::move(source));
        indexer_ = std::thread([index, decoder, name = name_, options = options_]() mutable {
            try {
                std::string error;
                if (decoder->Open(name, options, error)) {
                    decoder->IndexPackets(*index);  // which finishes it
                    return;
                }
            } catch (...) {
                // Out of memory: no index, as when it could not be opened.
            }
            index->Finish(false);
        });
        index_ = std::move(index);
    } catch (...) {
        index_.reset();
    }
}

void FfmpegDecoder::IndexPackets(PacketIndex& index) {
    const AVStream& st = *format_->streams[stream_];
    const int64_t spacing = av_rescale_q(1, AVRational{1, 4}, st.time_base);  // an entry every quarter second
    int64_t lastPos = -1;
    int64_t lastEntry = INT64_MIN;
    while (!index.Stopping()) {
        const int r = av_read_frame(format_.get(), packet_.get());
        if (r < 0) {
            index.Finish(r == AVERROR_EOF && !ledger_.broken);
            return;
        }
        if (packet_->stream_index == stream_) {
            const PacketIndex::Entry entry{packet_->pos, packet_->pts, ledger_.next, packet_->size};
            size_t size = 0;
            const uint8_t* side = av_packet_get_side_data(packet_.get(), AV_PKT_DATA_SKIP_SAMPLES, &size);
            const bool discard = (packet_->flags & AV_PKT_FLAG_DISCARD) != 0;
            if (side || discard) index.AddTrim({entry.start, std::vector<uint8_t>(side, side + size), discard});
            Count(*packet_);
            if (entry.pos <= lastPos || ledger_.broken) break;  // a packet that a seek cannot tell from the one before
            lastPos = entry.pos;
            if (lastEntry == INT64_MIN || entry.start - lastEntry >= spacing) {
                index.Add(entry);
                lastEntry = entry.start;
            }
        }
        av_packet_unref(packet_.get());
    }
    av_packet_unref(packet_.get());
    index.Finish(false);
}

bool FfmpegDecoder::StartPositioning(const FfmpegDecoder& from) {
    const PcmFormat& a = description_.analysed;
    const PcmFormat& b = from.description_.analysed;
    if (!held_ || ledger_.broken || a.sampleRate != b.sampleRate || a.channels != b.channels ||
        inRate_ != from.inRate_ || inChannels_ != from.inChannels_ || inFormat_ != from.inFormat_)
        return false;
    positioning_.on = true;
    positioning_.handing = true;
    positioning_.next = frame_->nb_samples;
    return true;
}

bool FfmpegDecoder::MoveTo(uint64_t offset) {
    if (offset == bytesOut_) return true;
    if (!positioning_.on || offset < bytesOut_ || offset % frameBytes_ != 0) return false;
    const int64_t target = static_cast<int64_t>(offset / frameBytes_);
    const int64_t preroll = av_rescale(kPrerollMilliseconds, inRate_, 1000);
    const int64_t decoded = positioning_.handing ? positioning_.next : positioning_.discardUntil;
    if (demuxEnded_ || ended_ || target - decoded <= preroll) return DiscardTo(offset);
    pending_.clear();
    pendingRead_ = 0;
    if (held_) av_frame_unref(frame_.get());
    held_ = false;
    avcodec_flush_buffers(codec_.get());
    ledger_.sent.clear();
    positioning_.handing = false;
    positioning_.discardUntil = target;
    bytesOut_ = offset;
    const int64_t from = target - preroll;
    const AVStream& st = *format_->streams[stream_];
    PacketIndex::Entry entry;
    if (index_ && st.codecpar->codec_id != AV_CODEC_ID_VORBIS &&
        index_->Before(ledger_.origin + av_rescale_q(from, AVRational{1, inRate_}, st.time_base), entry) &&
        entry.start > ledger_.next) {
        if (!SeekTo(entry)) {
            Stop("a seek did not find the packet it was to find");
            return false;
        }
        return SkipPacketsTo(from, true);
    }
    if (index_ && index_->Stopping()) {
        Stop("abandoned");  // its owner is going, or its work is not wanted
        return false;
    }
    return SkipPacketsTo(from, false);
}

// Seeks to the indexed packet (by its byte position, or by its time where the
// container seeks by time only) and leaves it, unsent, in packet_, its
// samples counted from where the index says they start; false where the
// packet read after the seek is not that one.
bool FfmpegDecoder::SeekTo(const PacketIndex::Entry& entry) {
    AVFormatContext* format = format_.get();
    const bool byBytes = (format->iformat->flags & AVFMT_NO_BYTE_SEEK) == 0;
    const int r = byBytes ? avformat_seek_file(format, -1, INT64_MIN, entry.pos, entry.pos, AVSEEK_FLAG_BYTE)
                          : avformat_seek_file(format, stream_, INT64_MIN, entry.pts, entry.pts, 0);
    if (r < 0) return false;
    demuxEnded_ = false;
    for (int read = 0; read < kMostPacketsToFind && av_read_frame(format, packet_.get()) >= 0; ++read) {
        const bool ours = packet_->stream_index == stream_;
        if (ours && packet_->pos == entry.pos && packet_->size == entry.size) {
            ledger_.next = entry.start;
            seeked_ = true;
            return true;
        }
        const bool past = ours && packet_->pos >= entry.pos;
        av_packet_unref(packet_.get());
        if (past) return false;
    }
    return false;
}

bool FfmpegDecoder::DiscardTo(uint64_t offset) {
    uint8_t scratch[16384];
    while (bytesOut_ < offset) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof scratch, offset - bytesOut_));
        if (Read(scratch, want) < want) break;
    }
    return !stopped_;
}

// Reads packets without decoding them (after the one packet_ holds, when
// `holding`), up to the first one that ends after output frame `start`,
// which goes to the decoder.
bool FfmpegDecoder::SkipPacketsTo(int64_t start, bool holding) {
    const AVRational base = format_->streams[stream_]->time_base;
    for (;; holding = false) {
        int r = holding ? 0 : av_read_frame(format_.get(), packet_.get());
        if (r == AVERROR_EOF) {
            demuxEnded_ = true;
            avcodec_send_packet(codec_.get(), nullptr);
            return true;
        }
        if (r < 0) {
            Stop(ErrorText(r));
            return false;
        }
        const bool ours = packet_->stream_index == stream_;
        const int64_t at = ours ? Count(*packet_) : 0;
        const AVRational frames{1, inRate_};
        const bool before = ours && av_rescale_q(ledger_.next - ledger_.origin, base, frames) <= start;
        const bool timed = ours && !before && TimeByLedger(at);
        if (timed) avcodec_send_packet(codec_.get(), packet_.get());  // in the pre-roll: errors pass
        av_packet_unref(packet_.get());
        if (ours && !before && !timed) return false;
        if (ours && !before) return true;
    }
}
