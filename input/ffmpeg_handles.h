// Owners of the libraries' objects: each frees its object the one way the
// libraries ask, for std::unique_ptr.
#ifndef HARKWAVE_INPUT_FFMPEG_HANDLES_H
#define HARKWAVE_INPUT_FFMPEG_HANDLES_H

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/vorbis_parser.h>
#include <libavformat/avformat.h>
}

struct FormatCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecFreer {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct VorbisParserFreer {
    void operator()(AVVorbisParseContext* p) const { av_vorbis_parse_free(&p); }
};
struct IoFreer {
    void operator()(AVIOContext* io) const {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};

#endif
