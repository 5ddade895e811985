/*
 * Turns 16-bit PCM into an Ogg Opus stream held in memory and returns it as base64 text.
 * EmbeddedAudioUrl sets up encoder, muxer and resampler, then loops: a block of PCM is read,
 * resampled to 48 kHz, queued, cut into encoder frames, and the packets that come out are muxed
 * into MemoryMuxer's bytes. At the end resampler, encoder and muxer are flushed in that order,
 * since each holds back data the next one still needs. Each failure it checks for returns an empty
 * string with the error set.
 */
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "embedded_audio.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {

constexpr int kOpusRate = 48000;  // Opus codes at 48 kHz

// FFmpeg's free functions take the address of a pointer so that they can null it. These deleters
// pass the address of their own copy.
struct CodecContextFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ResamplerFree {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
// The muxer with its memory output: what it writes is appended to `bytes`.
struct MemoryMuxer {
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    std::string bytes;
    // Frees io->buffer, not the pointer first allocated, because libavformat may have replaced the
    // buffer. avio_context_free leaves the buffer to its caller, and avformat_free_context leaves
    // a custom pb alone, so both are released here.
    ~MemoryMuxer() {
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        if (format) avformat_free_context(format);
    }
#if LIBAVFORMAT_VERSION_MAJOR >= 61
    using Bytes = const uint8_t*;
#else
    using Bytes = uint8_t*;  // older libraries take the buffer as writable
#endif
    // Returning the full size tells libavformat that all bytes were taken.
    static int Write(void* opaque, Bytes data, int size) {
        static_cast<MemoryMuxer*>(opaque)->bytes.append(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
        return size;
    }
};

std::string Reason(const char* what, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return std::string(what) + ": " + text;
}

}  // namespace

bool AudioEmbeddingAvailable() { return avcodec_find_encoder(AV_CODEC_ID_OPUS) != nullptr; }

std::string EmbeddedAudioUrl(const EmbeddedAudioRead& read, int32_t sampleRate, int32_t channels, std::string& error) {
    // libopus where it is there; FFmpeg's own encoder otherwise.
    const AVCodec* codec = avcodec_find_encoder_by_name("libopus");
    if (!codec) codec = avcodec_find_encoder(AV_CODEC_ID_OPUS);
    if (!codec) {
        error = "this FFmpeg has no Opus encoder";
        return std::string();
    }
    std::unique_ptr<AVCodecContext, CodecContextFree> encoder(avcodec_alloc_context3(codec));
    AVChannelLayout layout;
    av_channel_layout_default(&layout, channels);
    encoder->sample_rate = kOpusRate;
    encoder->sample_fmt = AV_SAMPLE_FMT_S16;
    // At the nominal rate 30 minutes of stereo come to 48000 * 1800 / 8 = 10.8 MB, which base64
    // makes 14.4 MB of page text.
    encoder->bit_rate = channels == 1 ? 32000 : 48000;
    encoder->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
    av_channel_layout_copy(&encoder->ch_layout, &layout);
    MemoryMuxer muxer;
    if (avformat_alloc_output_context2(&muxer.format, nullptr, "ogg", nullptr) < 0 || !muxer.format) {
        error = "cannot make an Ogg stream";
        return std::string();
    }
    // Has to be set before avcodec_open2, when the encoder prepares its header data; the stream's
    // parameters are copied from the opened encoder afterwards.
    if (muxer.format->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int status = avcodec_open2(encoder.get(), codec, nullptr);
    if (status < 0) {
        error = Reason("cannot start the Opus encoder", status);
        return std::string();
    }
    AVStream* stream = avformat_new_stream(muxer.format, nullptr);
    avcodec_parameters_from_context(stream->codecpar, encoder.get());
    stream->time_base = AVRational{1, kOpusRate};
    const int ioSize = 64 * 1024;
    auto* ioBuffer = static_cast<unsigned char*>(av_malloc(ioSize));
    // Write-only and without a seek callback, so the muxer can only append. The context keeps
    // &muxer, which must therefore not move while it is in use.
    muxer.io = avio_alloc_context(ioBuffer, ioSize, 1, &muxer, nullptr, &MemoryMuxer::Write, nullptr);
    muxer.format->pb = muxer.io;
    if ((status = avformat_write_header(muxer.format, nullptr)) < 0) {
        error = Reason("cannot write the Ogg header", status);
        return std::string();
    }

    SwrContext* rawResampler = nullptr;
    // Layout and sample format are the same on both sides, so only the rate changes: 44100 input
    // frames become about 48000.
    swr_alloc_set_opts2(&rawResampler, &layout, AV_SAMPLE_FMT_S16, kOpusRate, &layout, AV_SAMPLE_FMT_S16,
                        sampleRate, 0, nullptr);
    std::unique_ptr<SwrContext, ResamplerFree> resampler(rawResampler);
    if (!resampler || swr_init(resampler.get()) < 0) {
        error = "cannot resample for the Opus encoder";
        return std::string();
    }
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    const int frameSize = encoder->frame_size > 0 ? encoder->frame_size : 960;
    int64_t pts = 0;

    // Moves the packets that are ready into the muxer. EAGAIN means the encoder wants more input,
    // EOF that it is fully flushed; both are normal ends. Timestamps are rescaled because
    // avformat_write_header may change the stream's time base.
    auto drain = [&]() -> bool {
        for (;;) {
            const int got = avcodec_receive_packet(encoder.get(), packet.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
            if (got < 0) return false;
            av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(muxer.format, packet.get()) < 0) return false;
        }
    };
    // Resampled samples wait here until a whole encoder frame is in.
    std::vector<int16_t> pending;
    // Sends whole frames and keeps the rest in `pending` for the next call; with `flush` the rest
    // goes out as a short last frame. At 960 samples per frame, stereo needs 1920 values, so 5000
    // pending values send two frames and keep 1160.
    auto encodeFrames = [&](bool flush) -> bool {
        size_t used = 0;
        const size_t frameSamples = static_cast<size_t>(frameSize) * static_cast<size_t>(channels);
        while (pending.size() - used >= frameSamples || (flush && pending.size() > used)) {
            const size_t take = std::min(frameSamples, pending.size() - used);
            // This also clears the frame's fields, so they are set again below. Each frame gets a
            // new buffer because the encoder may still hold a reference to the last one.
            av_frame_unref(frame.get());
            frame->nb_samples = static_cast<int>(take / static_cast<size_t>(channels));
            frame->format = AV_SAMPLE_FMT_S16;
            frame->sample_rate = kOpusRate;
            av_channel_layout_copy(&frame->ch_layout, &layout);
            if (av_frame_get_buffer(frame.get(), 0) < 0) return false;
            std::copy(pending.begin() + static_cast<std::ptrdiff_t>(used),
                      pending.begin() + static_cast<std::ptrdiff_t>(used + take),
                      reinterpret_cast<int16_t*>(frame->data[0]));
            frame->pts = pts;
            pts += frame->nb_samples;
            used += take;
            if (avcodec_send_frame(encoder.get(), frame.get()) < 0 || !drain()) return false;
        }
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(used));
        return true;
    };

    std::vector<int16_t> block(static_cast<size_t>(sampleRate) * static_cast<size_t>(channels));
    std::vector<int16_t> resampled;
    size_t carried = 0;  // bytes of a partial input frame at the start of `block`
    for (bool ended = false; !ended;) {
        const size_t frameBytes = 2 * static_cast<size_t>(channels);
        // A read may end inside a frame. In stereo, 4098 bytes give 1024 whole frames, and the 2
        // bytes left move to the front of the block, where the next read continues. Only a read of
        // 0 ends the loop.
        const size_t got = read(reinterpret_cast<char*>(block.data()) + carried, block.size() * 2 - carried);
        ended = got == 0;
        const size_t bytes = carried + got;
        const int inFrames = static_cast<int>(bytes / frameBytes);
        // An upper bound that counts samples the resampler still holds; only the `made` frames
        // swr_convert reports are kept.
        const int outCapacity = swr_get_out_samples(resampler.get(), ended ? 0 : inFrames);
        resampled.resize(static_cast<size_t>(std::max(outCapacity, 0)) * static_cast<size_t>(channels));
        uint8_t* out = reinterpret_cast<uint8_t*>(resampled.data());
        const uint8_t* in = reinterpret_cast<const uint8_t*>(block.data());
        // Null input on the last pass makes the resampler give out its delayed samples.
        const int made = swr_convert(resampler.get(), &out, outCapacity, ended ? nullptr : &in, ended ? 0 : inFrames);
        if (made < 0) {
            error = "resampling failed";
            return std::string();
        }
        pending.insert(pending.end(), resampled.begin(), resampled.begin() + made * channels);
        carried = bytes % frameBytes;
        if (carried) std::memmove(block.data(), reinterpret_cast<char*>(block.data()) + bytes - carried, carried);
        if (!encodeFrames(ended)) {
            error = "the Opus encoder failed";
            return std::string();
        }
    }
    // A null frame starts the encoder's flush, and drain then runs until EOF. The trailer must
    // follow the last packet.
    avcodec_send_frame(encoder.get(), nullptr);
    if (!drain() || av_write_trailer(muxer.format) < 0) {
        error = "the Opus encoder failed at the end";
        return std::string();
    }
    // What the I/O buffer still holds must reach `bytes` before Base64 reads them.
    avio_flush(muxer.io);
    return "data:audio/ogg;base64," + Base64(muxer.bytes);
}
