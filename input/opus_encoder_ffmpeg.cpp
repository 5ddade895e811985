/*
 * Encodes 16-bit PCM as Opus and collects the Ogg stream in memory. Start builds the encoder, the
 * muxer and the resampler; each Add then rebuilds whole input frames, resamples them to 48 kHz
 * into pending and encodes what fills an encoder frame. Drain carries the packets to the muxer,
 * whose output Write appends to bytes. Finish empties these stages front to back, once, after the
 * last Add, and EndOpusEncoding frees everything.
 */
#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "input/ffmpeg_handles.h"
#include "input/ffmpeg_resampler.h"
#include "input/opus_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace {

constexpr int kOpusRate = 48000;  // Opus codes at 48 kHz

std::string Reason(const char* what, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return std::string(what) + ": " + text;
}

}  // namespace

// The encoder, the resampler in front of it and the Ogg muxer behind it,
// writing into memory.
struct OpusEncoding {
    std::unique_ptr<AVCodecContext, CodecFreer> codec;
    std::unique_ptr<SwrContext, ResamplerFreer> resampler;
    std::unique_ptr<AVFrame, FrameFreer> frame{av_frame_alloc()};
    std::unique_ptr<AVPacket, PacketFreer> packet{av_packet_alloc()};
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    AVStream* stream = nullptr;
    AVChannelLayout layout{};
    int channels = 0;
    // Samples per channel in one encoder frame: 960 are 20 ms at 48 kHz. Start replaces it when
    // the encoder reports its own size.
    int frameSize = 960;
    // Counts samples per channel handed to the encoder, so it is the start time of the next frame
    // in units of 1/48000 s.
    int64_t pts = 0;
    std::string bytes;             // the Ogg stream so far
    std::vector<int16_t> pending;  // resampled, waiting for a whole encoder frame
    std::vector<int16_t> resampled;
    // Four bytes hold the largest input frame, two channels of 16 bits; more channels than that
    // would overrun it.
    unsigned char partial[4] = {};  // bytes of an input frame not complete yet
    size_t partialCount = 0;

    ~OpusEncoding() {
        if (io) {
            // The buffer is freed through io because the library may have replaced the one Start
            // allocated, and avio_context_free leaves it alone.
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        if (format) avformat_free_context(format);
        av_channel_layout_uninit(&layout);
    }

#if LIBAVFORMAT_VERSION_MAJOR >= 61
    using Bytes = const uint8_t*;
#else
    using Bytes = uint8_t*;  // older libraries take the buffer as writable
#endif
    static int Write(void* opaque, Bytes data, int size) {
        // The opaque pointer is the object that Start passed as this, so an encoding must stay at
        // one address while its muxer lives.
        static_cast<OpusEncoding*>(opaque)->bytes.append(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
        return size;
    }

    // Returns an empty string on success, otherwise the reason. After a failure the destructor
    // frees whatever had been made by then.
    std::string Start(int sampleRate, int channelCount) {
        channels = channelCount;
        // libopus where it is there; FFmpeg's own encoder otherwise.
        const AVCodec* opus = avcodec_find_encoder_by_name("libopus");
        if (!opus) opus = avcodec_find_encoder(AV_CODEC_ID_OPUS);
        if (!opus) return "this FFmpeg has no Opus encoder";
        codec.reset(avcodec_alloc_context3(opus));
        if (!codec || !frame || !packet) return "out of memory";
        av_channel_layout_default(&layout, channels);
        codec->sample_rate = kOpusRate;
        codec->sample_fmt = AV_SAMPLE_FMT_S16;
        codec->bit_rate = channels == 1 ? 32000 : 48000;
        codec->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
        codec->flags |= AV_CODEC_FLAG_BITEXACT;
        av_channel_layout_copy(&codec->ch_layout, &layout);
        if (avformat_alloc_output_context2(&format, nullptr, "ogg", nullptr) < 0 || !format)
            return "cannot make an Ogg stream";
        // Has to be set before avcodec_open2, since the encoder prepares its header on opening;
        // the parameters copied to the stream afterwards carry it to the muxer.
        if (format->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        int status = avcodec_open2(codec.get(), opus, nullptr);
        if (status < 0) return Reason("cannot start the Opus encoder", status);
        if (codec->frame_size > 0) frameSize = codec->frame_size;
        stream = avformat_new_stream(format, nullptr);
        if (!stream) return "out of memory";
        avcodec_parameters_from_context(stream->codecpar, codec.get());
        stream->time_base = AVRational{1, kOpusRate};
        const int ioSize = 64 * 1024;
        auto* ioBuffer = static_cast<unsigned char*>(av_malloc(ioSize));
        io = avio_alloc_context(ioBuffer, ioSize, 1, this, nullptr, &OpusEncoding::Write, nullptr);
        if (!io) return "out of memory";
        format->pb = io;
        // The same audio gives the same bytes: no random stream serial, no
        // library version in the headers, so a page can be made again and compared.
        format->flags |= AVFMT_FLAG_BITEXACT;
        if ((status = avformat_write_header(format, nullptr)) < 0) return Reason("cannot write the Ogg header", status);
        SwrContext* raw = nullptr;
        // Layout and sample format are the same on both sides, so only the rate changes, as from
        // 44100 to 48000 Hz.
        swr_alloc_set_opts2(&raw, &layout, AV_SAMPLE_FMT_S16, kOpusRate, &layout, AV_SAMPLE_FMT_S16, sampleRate, 0,
                            nullptr);
        resampler.reset(raw);
        if (!resampler || swr_init(resampler.get()) < 0) return "cannot resample for the Opus encoder";
        return std::string();
    }

    bool Drain() {
        for (;;) {
            const int got = avcodec_receive_packet(codec.get(), packet.get());
            // Neither is an error: the encoder wants more input, or it has been flushed and is
            // empty.
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
            if (got < 0) return false;
            // The time base set in Start is only a request, which writing the header may change,
            // so the times are converted to the one the stream ended up with.
            av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // The muxer takes over the packet's data and leaves the packet blank, ready for the
            // next receive.
            if (av_interleaved_write_frame(format, packet.get()) < 0) return false;
        }
    }

    // Encodes every whole frame waiting (and, at the end, the rest).
    bool EncodePending(bool flush) {
        // pending counts the samples of all channels together, so a stereo frame of 960 takes 1920
        // of them.
        const size_t frameSamples = static_cast<size_t>(frameSize) * static_cast<size_t>(channels);
        size_t used = 0;
        // With 5000 stereo samples waiting, two frames of 1920 go out and 1160 stay for the next
        // call; when flushing, they go as a last frame of 580 per channel. Only the last frame may
        // be short.
        while (pending.size() - used >= frameSamples || (flush && pending.size() > used)) {
            const size_t take = std::min(frameSamples, pending.size() - used);
            av_frame_unref(frame.get());
            frame->nb_samples = static_cast<int>(take / static_cast<size_t>(channels));
            frame->format = AV_SAMPLE_FMT_S16;
            frame->sample_rate = kOpusRate;
            av_channel_layout_copy(&frame->ch_layout, &layout);
            // Allocates from the sample count, format and layout set above, so those come first.
            // Each round gets a new buffer, as the encoder may still hold a reference to the
            // previous one.
            if (av_frame_get_buffer(frame.get(), 0) < 0) return false;
            std::copy(pending.begin() + static_cast<std::ptrdiff_t>(used),
                      pending.begin() + static_cast<std::ptrdiff_t>(used + take),
                      reinterpret_cast<int16_t*>(frame->data[0]));
            frame->pts = pts;
            pts += frame->nb_samples;
            used += take;
            if (avcodec_send_frame(codec.get(), frame.get()) < 0 || !Drain()) return false;
        }
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(used));
        return true;
    }

    // Resamples whole input frames (none and null at the end, to flush).
    bool Resample(const uint8_t* in, int frames) {
        // An upper bound that includes what the resampler still holds from earlier calls, so the
        // output always has room.
        const int capacity = swr_get_out_samples(resampler.get(), frames);
        if (capacity < 0) return false;
        // The extra element keeps the vector from being empty, so data() points at real storage
        // even when the capacity is 0.
        resampled.resize(static_cast<size_t>(capacity) * static_cast<size_t>(channels) + 1);
        uint8_t* out = reinterpret_cast<uint8_t*>(resampled.data());
        const int made = swr_convert(resampler.get(), &out, capacity, in ? &in : nullptr, frames);
        if (made < 0) return false;
        // made counts samples per channel, pending those of all channels.
        pending.insert(pending.end(), resampled.begin(), resampled.begin() + made * channels);
        return true;
    }

    bool Add(const unsigned char* data, size_t size) {
        const size_t frameBytes = 2 * static_cast<size_t>(channels);
        // Complete a frame split over calls first.
        while (partialCount > 0 && size > 0) {
            // A stereo call of 7 bytes converts one frame and keeps 3 bytes here; the first byte
            // of the next call completes the second frame.
            partial[partialCount++] = *data++;
            --size;
            if (partialCount == frameBytes) {
                partialCount = 0;
                if (!Resample(partial, 1)) return false;
            }
        }
        const size_t whole = size / frameBytes;
        if (whole > 0 && !Resample(data, static_cast<int>(whole))) return false;
        // Bytes are left here only if the loop above has emptied partial, so the tail, always
        // shorter than a frame, starts at its beginning.
        for (size_t i = whole * frameBytes; i < size; ++i) partial[partialCount++] = data[i];
        return EncodePending(false);
    }

    bool Finish() {
        // The resampler's tail has to reach pending before the last short frame is cut from it.
        if (!Resample(nullptr, 0) || !EncodePending(true)) return false;
        // A null frame makes the encoder give up what it still holds, and it takes no more input
        // afterwards. Drain must collect those packets before the trailer closes the stream.
        avcodec_send_frame(codec.get(), nullptr);
        if (!Drain() || av_write_trailer(format) < 0) return false;
        // The end of the stream may still lie in io's buffer; this pushes it through Write into
        // bytes.
        avio_flush(io);
        return true;
    }
};

bool OpusEncodingAvailable() { return avcodec_find_encoder(AV_CODEC_ID_OPUS) != nullptr; }

OpusEncoding* StartOpusEncoding(int32_t sampleRate, int32_t channels, std::string& error) {
    auto encoding = std::make_unique<OpusEncoding>();
    error = encoding->Start(sampleRate, channels);
    // On success the caller owns the encoding and gives it back to EndOpusEncoding; on failure it
    // is destroyed here.
    return error.empty() ? encoding.release() : nullptr;
}

bool AddToOpusEncoding(OpusEncoding* encoding, const unsigned char* data, size_t bytes) {
    return encoding->Add(data, bytes);
}

bool FinishOpusEncoding(OpusEncoding* encoding, std::string& bytes) {
    if (!encoding->Finish()) return false;
    // Moves the stream out, and only on success; the encoding itself still has to be ended.
    bytes = std::move(encoding->bytes);
    return true;
}

void EndOpusEncoding(OpusEncoding* encoding) { delete encoding; }
