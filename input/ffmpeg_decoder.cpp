// Decoding with libavformat and libavcodec, conversion with libswresample set
// up as the ffmpeg program sets up its automatic resampler (default options),
// so the samples equal those of `ffmpeg -ar R -ac C -sample_fmt s16`.
#include "input/ffmpeg_decoder.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// A decoded frame is converted at most this many input frames at a time, so
// that the PCM held never depends on how long a frame the file claims.
constexpr int kPieceFrames = 4096;

// In a program that keeps the libraries' messages (KeepLibraryMessages), the
// last error they logged on this thread completes our own message.
thread_local std::string lastLibraryError;

void KeepLibraryError(void*, int level, const char* format, va_list args) {
    if (level > AV_LOG_ERROR) return;
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    size_t n = std::strlen(text);
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == ' ')) --n;
    if (n == 0) return;
    try {
        lastLibraryError.assign(text, n);
    } catch (...) {
        // Called from C: out of memory, the message is only lost.
    }
}

int ReadInput(void* opaque, uint8_t* buffer, int size) {
    InputBytes& in = *static_cast<InputBytes*>(opaque);
    size_t n = 0;
    if (in.consumedRead < in.consumed.size()) {
        n = std::min(static_cast<size_t>(size), in.consumed.size() - in.consumedRead);
        std::memcpy(buffer, in.consumed.data() + in.consumedRead, n);
        in.consumedRead += n;
    } else if (size > 0) {
        n = in.source.Read(buffer, static_cast<size_t>(size));
    }
    if (n == 0) return in.source.Failed() ? AVERROR(EIO) : AVERROR_EOF;
    in.position += n;
    return static_cast<int>(n);
}

int64_t SeekInput(void* opaque, int64_t offset, int whence) {
    InputBytes& in = *static_cast<InputBytes*>(opaque);
    uint64_t size = 0;
    bool sized = in.source.Size(&size);
    if (whence & AVSEEK_SIZE) return sized ? static_cast<int64_t>(size) : AVERROR(ENOSYS);
    int64_t target = 0;
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET: target = offset; break;
        case SEEK_CUR: target = static_cast<int64_t>(in.position) + offset; break;
        case SEEK_END:
            if (!sized) return AVERROR(ENOSYS);
            target = static_cast<int64_t>(size) + offset;
            break;
        default: return AVERROR(EINVAL);
    }
    if (target < 0 || !in.source.Seek(static_cast<uint64_t>(target))) return AVERROR(EIO);
    in.position = static_cast<uint64_t>(target);
    return target;
}

// Names people know the containers by.
std::string ContainerName(const char* formatName) {
    static const struct {
        const char* format;
        const char* name;
    } kNames[] = {
        {"wav", "WAV"},           {"w64", "W64"},     {"aiff", "AIFF"},  {"caf", "CAF"},
        {"flac", "FLAC"},         {"mp3", "MP3"},     {"ogg", "Ogg"},    {"wv", "WavPack"},
        {"matroska,webm", "Matroska"}, {"mov,mp4,m4a,3gp,3g2,mj2", "MP4"}, {"avi", "AVI"},
        {"aac", "AAC"},           {"ac3", "AC-3"},    {"eac3", "E-AC-3"}, {"dts", "DTS"},    {"au", "AU"},      {"asf", "ASF"},
        {"ape", "APE"},           {"tta", "TTA"},     {"mpeg", "MPEG-PS"}, {"mpegts", "MPEG-TS"},
        {"amr", "AMR"},           {"voc", "VOC"},     {"rf64", "RF64"},  {"libopenmpt", "MOD"},
    };
    std::string name = formatName ? formatName : "";
    for (const auto& entry : kNames)
        if (name == entry.format) return entry.name;
    name = name.substr(0, name.find(','));
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// What people call what a container format holds, where it is not "<name>
// file": images and tracker modules. Empty for the others.
std::string KindOfFormat(const char* formatName) {
    static const struct {
        const char* format;
        const char* kind;
    } kKinds[] = {
        {"jpeg_pipe", "JPEG image"}, {"png_pipe", "PNG image"},   {"gif", "GIF image"},
        {"webp_pipe", "WebP image"}, {"bmp_pipe", "BMP image"},   {"tiff_pipe", "TIFF image"},
        {"svg_pipe", "SVG image"},   {"image2", "image"},         {"libopenmpt", "tracker module"},
        {"tty", "text file"},
    };
    const std::string name = formatName ? formatName : "";
    for (const auto& entry : kKinds)
        if (name == entry.format) return entry.kind;
    return std::string();
}

// The kind of an opened input: an image named by its picture's codec.
std::string KindOfInput(const AVFormatContext& format) {
    std::string kind = KindOfFormat(format.iformat->name);
    if (kind != "image") return kind.empty() ? ContainerName(format.iformat->name) + " file" : kind;
    static const struct {
        AVCodecID codec;
        const char* kind;
    } kImages[] = {{AV_CODEC_ID_MJPEG, "JPEG image"}, {AV_CODEC_ID_PNG, "PNG image"}, {AV_CODEC_ID_GIF, "GIF image"},
                   {AV_CODEC_ID_WEBP, "WebP image"},  {AV_CODEC_ID_BMP, "BMP image"}, {AV_CODEC_ID_TIFF, "TIFF image"}};
    for (unsigned i = 0; i < format.nb_streams; ++i)
        for (const auto& entry : kImages)
            if (format.streams[i]->codecpar->codec_id == entry.codec) return entry.kind;
    return kind;
}

bool IsFloat(AVSampleFormat f) {
    return f == AV_SAMPLE_FMT_FLT || f == AV_SAMPLE_FMT_FLTP || f == AV_SAMPLE_FMT_DBL || f == AV_SAMPLE_FMT_DBLP;
}

// The sample width as stored; empty for lossy codecs, which store none.
std::string StoredSampleFormat(const AVCodecParameters& par, AVSampleFormat decoded) {
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(par.codec_id);
    if (descriptor && (descriptor->props & AV_CODEC_PROP_LOSSY) && !(descriptor->props & AV_CODEC_PROP_LOSSLESS))
        return std::string();
    if (IsFloat(decoded)) return std::to_string(av_get_bytes_per_sample(decoded) * 8) + "-bit float";
    int bits = par.bits_per_raw_sample > 0 ? par.bits_per_raw_sample : par.bits_per_coded_sample;
    if (bits <= 0) bits = av_get_bytes_per_sample(decoded) * 8;
    return std::to_string(bits) + "-bit";
}

bool IsDefaultLayout(const AVChannelLayout& layout) {
    LayoutHolder standard;
    av_channel_layout_default(&standard.layout, layout.nb_channels);
    return av_channel_layout_compare(&layout, &standard.layout) == 0;
}
}  // namespace

std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    std::string result = text;
    if (!lastLibraryError.empty() && lastLibraryError != result) result += " (" + lastLibraryError + ")";
    return result;
}

FfmpegDecoder::~FfmpegDecoder() {
    if (!indexer_.joinable()) return;
    index_->Stop();
    indexer_.join();
}

bool FfmpegDecoder::Open(const std::string& name, const DecodeOptions& options, std::string& error) {
    lastLibraryError.clear();
    name_ = name;
    options_ = options;
    if (!OpenInput(error) || !OpenContainer(name, error) || !PickStream(options, error) ||
        !OpenCodec(options, error))
        return false;
    return DecodeFirstFrame(options, error);
}

// The library reads our bytes: from the start again when the source can
// seek, else those consumed so far first.
bool FfmpegDecoder::OpenInput(std::string& error) {
    constexpr int kIoBufferBytes = 1 << 16;
    bool seekable = bytes_.source.CanSeek();
    if (seekable) {
        bytes_.consumed.clear();
        if (!bytes_.source.Seek(0)) {
            error = "cannot read it again from the start";
            return false;
        }
    }
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
    if (!buffer) {
        error = "out of memory";
        return false;
    }
    io_.reset(avio_alloc_context(buffer, kIoBufferBytes, 0, &bytes_, ReadInput, nullptr, seekable ? SeekInput : nullptr));
    if (!io_) {
        av_free(buffer);
        error = "out of memory";
        return false;
    }
    return true;
}

// The container: probed, opened, its streams read.
bool FfmpegDecoder::OpenContainer(const std::string& name, std::string& error) {
    AVFormatContext* format = avformat_alloc_context();
    if (!format) {
        error = "out of memory";
        return false;
    }
    format->pb = io_.get();
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Probing first tells a file of no known format from a damaged one.
    const AVInputFormat* known = nullptr;
    int r = av_probe_input_buffer2(io_.get(), &known, name.c_str(), nullptr, 0, 0);
    if (r < 0 || !known) {
        avformat_free_context(format);
        noAudio_ = !bytes_.source.Failed();
        error = "not a file of any audio format harkwave reads: " + ErrorText(r < 0 ? r : AVERROR_INVALIDDATA);
        return false;
    }
    r = avformat_open_input(&format, name.c_str(), known, nullptr);  // frees `format` when it fails
    if (r < 0) {
        error = "a damaged " + ContainerName(known->name) + " file: " + ErrorText(r);
        return false;
    }
    format_.reset(format);
    r = avformat_find_stream_info(format, nullptr);
    if (r < 0) {
        error = "cannot read the streams of this " + ContainerName(format->iformat->name) + " file: " + ErrorText(r);
        return false;
    }
    return true;
}

// The audio stream asked for (counted among the audio streams), the others discarded.
bool FfmpegDecoder::PickStream(const DecodeOptions& options, std::string& error) {
    AVFormatContext* format = format_.get();
    int audioStreams = 0;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        AVStream* st = format->streams[i];
        if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            if (stream_ < 0 && (options.stream < 0 || options.stream == audioStreams)) stream_ = static_cast<int>(i);
            ++audioStreams;
        }
        if (stream_ != static_cast<int>(i)) st->discard = AVDISCARD_ALL;
    }
    if (stream_ < 0) {
        noAudio_ = audioStreams == 0;
        if (audioStreams == 0) error = "this " + KindOfInput(*format) + " holds no audio stream";
        else
            error = "there is no audio stream " + std::to_string(options.stream) + " (the " + KindOfInput(*format) +
                    " holds " + std::to_string(audioStreams) + ", counted from 0)";
        return false;
    }
    return true;
}

// The stream's decoder, opened as the ffmpeg program opens it.
bool FfmpegDecoder::OpenCodec(const DecodeOptions& options, std::string& error) {
    AVFormatContext* format = format_.get();
    AVStream* st = format->streams[stream_];
    int r = 0;
    const AVCodecParameters& par = *st->codecpar;
    const AVCodec* decoder = avcodec_find_decoder(par.codec_id);
    if (!decoder) {
        error = "no decoder for its audio (" + std::string(avcodec_get_name(par.codec_id)) + ")";
        return false;
    }
    codec_.reset(avcodec_alloc_context3(decoder));
    packet_.reset(av_packet_alloc());
    frame_.reset(av_frame_alloc());
    if (!codec_ || !packet_ || !frame_) {
        error = "out of memory";
        return false;
    }
    if ((r = avcodec_parameters_to_context(codec_.get(), &par)) < 0) {
        error = "cannot set up its decoder: " + ErrorText(r);
        return false;
    }
    codec_->pkt_timebase = st->time_base;
    // A count without an order means the standard layout for that many
    // channels, as the ffmpeg program guesses it.
    if (codec_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC && codec_->ch_layout.nb_channels > 0) {
        int channels = codec_->ch_layout.nb_channels;
        av_channel_layout_uninit(&codec_->ch_layout);
        av_channel_layout_default(&codec_->ch_layout, channels);
    }
    // Frame threads give the same samples in the same order, only sooner.
    if (options.threads > 1 && (decoder->capabilities & AV_CODEC_CAP_FRAME_THREADS) != 0) {
        codec_->thread_count = static_cast<int>(options.threads);
        codec_->thread_type = FF_THREAD_FRAME;
    }
    if ((r = avcodec_open2(codec_.get(), decoder, nullptr)) < 0) {
        error = "cannot open its decoder (" + std::string(avcodec_get_name(par.codec_id)) + "): " + ErrorText(r);
        return false;
    }
    description_.container = ContainerName(format->iformat->name);
    description_.kind = KindOfFormat(format->iformat->name);
    description_.codec = avcodec_get_name(par.codec_id);
    return true;
}

// The first frame settles the format and shows that the audio decodes at all;
// the container's duration then tells how many bytes to expect.
bool FfmpegDecoder::DecodeFirstFrame(const DecodeOptions& options, std::string& error) {
    AVFormatContext* format = format_.get();
    AVStream* st = format->streams[stream_];
    const int r = NextFrame();
    if (r == AVERROR_EOF) {
        frame_->sample_rate = codec_->sample_rate;
        frame_->format = codec_->sample_fmt;
        av_channel_layout_copy(&frame_->ch_layout, &codec_->ch_layout);
    } else if (r < 0) {
        error = "cannot decode its audio (" + description_.codec + "): " + ErrorText(r);
        return false;
    }
    if (r == 0) firstPts_ = frame_->pts;
    if (r == 0 && ledger_.kept && (ledger_.origin = FrameStart(*frame_)) == INT64_MIN) ledger_.broken = true;
    if (!Configure(*frame_, options, error)) return false;
    if (r == AVERROR_EOF) {
        ended_ = true;
        return true;
    }
    Hold();
    // In microseconds (AV_TIME_BASE_Q is a compound literal, which C++ lacks).
    const AVRational microseconds{1, AV_TIME_BASE};
    int64_t duration = st->duration != AV_NOPTS_VALUE ? av_rescale_q(st->duration, st->time_base, microseconds)
                                                      : format->duration;
    if (duration > 0) expectedMicroseconds_ = duration;
    if (duration > 0)
        expectedBytes_ = static_cast<uint64_t>(av_rescale(duration, description_.analysed.sampleRate, AV_TIME_BASE)) *
                         frameBytes_;
    return true;
}

bool FfmpegDecoder::Configure(const AVFrame& first, const DecodeOptions& options, std::string& error) {
    inRate_ = first.sample_rate;
    inChannels_ = first.ch_layout.nb_channels;
    inFormat_ = static_cast<AVSampleFormat>(first.format);
    LayoutHolder inLayout;
    if (first.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) av_channel_layout_default(&inLayout.layout, inChannels_);
    else av_channel_layout_copy(&inLayout.layout, &first.ch_layout);

    description_.sampleRate = inRate_;
    description_.channels = inChannels_;
    description_.sampleFormat = StoredSampleFormat(*format_->streams[stream_]->codecpar, inFormat_);
    if (inRate_ <= 0 || inChannels_ <= 0 || inFormat_ == AV_SAMPLE_FMT_NONE) {
        error = "its audio has no usable format (" + std::to_string(inRate_) + " Hz, " +
                std::to_string(inChannels_) + " channels)";
        return false;
    }
    if (!IsConvertibleRate(inRate_)) {
        error = "its header claims " + std::to_string(inRate_) + " Hz, which no audio has (harkwave reads " +
                std::to_string(kLowestInputRate) + " Hz to " + std::to_string(kHighestInputRate) + " Hz)";
        return false;
    }
    const bool asStored = (inFormat_ == AV_SAMPLE_FMT_S16 || inFormat_ == AV_SAMPLE_FMT_S16P) &&
                          IsSupportedRate(inRate_) && IsSupportedChannelCount(inChannels_) &&
                          IsDefaultLayout(inLayout.layout);
    if (asStored) {
        description_.analysed = PcmFormat{inRate_, inChannels_};
    } else {
        description_.converted = true;
        description_.analysed = ConversionTarget(inRate_, inChannels_);
        if (!options.convert) {
            error = "it is " + FormatWords(description_) + ", which the engine does not take as stored (" +
                    kAcceptedFormats + "), and --no-convert is given";
            return false;
        }
        int r = OpenResampler(resampler_, inLayout.layout, inFormat_, inRate_, description_.analysed);
        if (r < 0) {
            error = "cannot convert its audio: " + ErrorText(r);
            return false;
        }
    }
    frameBytes_ = 2 * static_cast<size_t>(description_.analysed.channels);
    return true;
}

int FfmpegDecoder::NextFrame() {
    for (;;) {
        int r = avcodec_receive_frame(codec_.get(), frame_.get());
        // A packet that does not decode before the samples wanted (its bit
        // reservoir lies before the jump) costs nothing: the seams are checked.
        if (r < 0 && r != AVERROR(EAGAIN) && r != AVERROR_EOF && InPreroll()) continue;
        if (r != AVERROR(EAGAIN)) return r;
        if (demuxEnded_) return AVERROR_EOF;
        r = av_read_frame(format_.get(), packet_.get());
        if (r == AVERROR_EOF) {
            demuxEnded_ = true;
            avcodec_send_packet(codec_.get(), nullptr);  // drain what the decoder holds
            continue;
        }
        if (r < 0) return r;
        if (packet_->stream_index != stream_) {
            av_packet_unref(packet_.get());
            continue;
        }
        if (ledger_.kept && !TimeByLedger(Count(*packet_))) {
            av_packet_unref(packet_.get());
            return AVERROR_INVALIDDATA;
        }
        r = avcodec_send_packet(codec_.get(), packet_.get());
        av_packet_unref(packet_.get());
        if (r < 0 && r != AVERROR(EAGAIN) && !InPreroll()) return r;
    }
}

double FfmpegDecoder::SecondsOut() const {
    uint64_t decoded = bytesOut_ + (pending_.size() - pendingRead_);
    return static_cast<double>(decoded / frameBytes_) / description_.analysed.sampleRate;
}

void FfmpegDecoder::Stop(const std::string& why) {
    stopped_ = true;
    char at[64];
    std::snprintf(at, sizeof at, "%.3f", SecondsOut());
    stopReason_ = std::string("decoding stopped after ") + at + " s of audio: " + why;
    ended_ = true;
}

// Keeps the frame just decoded for conversion piece by piece.
bool FfmpegDecoder::Hold() {
    const AVFrame& frame = *frame_;
    if (frame.sample_rate != inRate_ || frame.format != inFormat_ || frame.ch_layout.nb_channels != inChannels_) {
        av_frame_unref(frame_.get());
        Stop("the audio format changes there");
        return false;
    }
    held_ = frame.nb_samples > 0;
    heldOffset_ = 0;
    if (held_ && positioning_.on) held_ = Place();
    if (!held_) av_frame_unref(frame_.get());
    return held_;
}

// Interleaves `samples` 16-bit input frames from `offset` of the held frame.
void FfmpegDecoder::CopyPiece(int offset, int samples, uint8_t* out) const {
    const AVFrame& frame = *frame_;
    const size_t bytes = static_cast<size_t>(samples) * frameBytes_;
    if (inFormat_ == AV_SAMPLE_FMT_S16 || inChannels_ == 1) {
        std::memcpy(out, frame.extended_data[0] + static_cast<size_t>(offset) * frameBytes_, bytes);
        return;
    }
    for (int i = 0; i < samples; ++i)
        for (int c = 0; c < inChannels_; ++c)
            std::memcpy(out + (static_cast<size_t>(i) * inChannels_ + c) * 2,
                        frame.extended_data[c] + static_cast<size_t>(offset + i) * 2, 2);
}

// Converts the next piece of the held frame into pending_.
bool FfmpegDecoder::ConvertPiece() {
    if (pendingRead_ == pending_.size()) {
        pending_.clear();
        pendingRead_ = 0;
    }
    const int samples = std::min(kPieceFrames, frame_->nb_samples - heldOffset_);
    const size_t start = pending_.size();
    bool ok = true;
    if (resampler_) {
        // Where the piece starts in every plane (one plane when interleaved).
        const bool planar = av_sample_fmt_is_planar(inFormat_) != 0;
        const size_t step = static_cast<size_t>(av_get_bytes_per_sample(inFormat_)) * (planar ? 1 : inChannels_);
        std::vector<const uint8_t*> planes(planar ? static_cast<size_t>(inChannels_) : 1);
        for (size_t p = 0; p < planes.size(); ++p)
            planes[p] = frame_->extended_data[p] + static_cast<size_t>(heldOffset_) * step;
        const int got = Resample(resampler_.get(), planes.data(), samples, description_.analysed, pending_);
        if (got < 0) Stop("cannot convert: " + ErrorText(got));
        ok = got >= 0;
    } else {
        pending_.resize(start + static_cast<size_t>(samples) * frameBytes_);
        CopyPiece(heldOffset_, samples, pending_.data() + start);
    }
    heldOffset_ += samples;
    if (!ok || heldOffset_ >= frame_->nb_samples) {
        held_ = false;
        av_frame_unref(frame_.get());
    }
    return ok;
}

bool FfmpegDecoder::Flush() {
    if (!resampler_) return false;
    if (pendingRead_ == pending_.size()) {
        pending_.clear();
        pendingRead_ = 0;
    }
    return Resample<uint8_t>(resampler_.get(), nullptr, 0, description_.analysed, pending_) > 0;
}

// Decodes until there is PCM to hand out; false at the end.
bool FfmpegDecoder::Refill() {
    while (held_ || !ended_) {
        if (held_) {
            if (ConvertPiece() && pendingRead_ < pending_.size()) return true;
            continue;
        }
        int r = NextFrame();
        if (r == 0) {
            Hold();
            continue;
        }
        if (r != AVERROR_EOF) Stop(ErrorText(r));
        ended_ = true;
    }
    // What the resampler still holds comes out at the end, as the ffmpeg program flushes it.
    while (Flush())
        if (pendingRead_ < pending_.size()) return true;
    CheckDuration();
    return false;
}

// A file that ends well before the duration its container announces (cut
// short, or a header that lies) is analysed as far as it goes, with a word.
void FfmpegDecoder::CheckDuration() {
    if (!stopReason_.empty() || expectedMicroseconds_ <= 0 || frameBytes_ == 0) return;
    const double expected = static_cast<double>(expectedMicroseconds_) / AV_TIME_BASE;
    const double decoded = SecondsOut();
    if (expected - decoded <= 1.0 || decoded >= expected * 0.99) return;
    char text[160];
    std::snprintf(text, sizeof text, "the %s file announces %.2f s but holds %.2f s of audio; analysed what was there",
                  description_.container.c_str(), expected, decoded);
    stopReason_ = text;
}

// Where each packet's and frame's samples lie, counted as they are decoded:
// a decoding read from an offset (ffmpeg_ranges.cpp) places every frame by
// these counts.
// A span of the stream's time base in output frames; INT64_MIN where it is
// no whole number of them.
int64_t FfmpegDecoder::FramesIn(int64_t duration) const {
    const AVRational base = format_->streams[stream_]->time_base;
    const AVRational frames{1, inRate_};
    const int64_t n = av_rescale_q(duration, base, frames);
    return av_rescale_q(n, frames, base) == duration ? n : INT64_MIN;
}

// Where the packet's samples start; counts its duration.
int64_t FfmpegDecoder::Count(const AVPacket& packet) {
    const int64_t start = ledger_.next;
    const AVStream& st = *format_->streams[stream_];
    int64_t duration = packet.duration;
    if (st.codecpar->codec_id == AV_CODEC_ID_VORBIS) {
        if (!ledger_.vorbis)
            ledger_.vorbis.reset(av_vorbis_parse_init(st.codecpar->extradata, st.codecpar->extradata_size));
        const int samples = ledger_.vorbis ? av_vorbis_parse_frame(ledger_.vorbis.get(), packet.data, packet.size) : -1;
        const AVRational frames{1, st.codecpar->sample_rate};
        duration = samples < 0 || st.codecpar->sample_rate <= 0 ? -1 : av_rescale_q(samples, frames, st.time_base);
    }
    if (duration < 0) ledger_.broken = true;
    else ledger_.next += duration;
    return start;
}

// The packet about to be sent is timed where its samples start: its frame
// then says where it lies, whatever times the container gave (none, after a
// seek by bytes). After a seek it carries what it carries read in order.
bool FfmpegDecoder::TimeByLedger(int64_t start) {
    if (seeked_ && !TrimAsInOrder(start)) {
        Stop("after a seek, its packets are not known to be those read in order");
        return false;
    }
    packet_->pts = start;
    packet_->dts = start;
    ledger_.sent.emplace_back(start, start);
    return true;
}

// Gives the packet the trim the index found on it: the container trims the
// end only where it knows the packets' times, which it does not after a seek
// by bytes.
bool FfmpegDecoder::TrimAsInOrder(int64_t start) {
    PacketIndex::Trim trim;
    const int found = index_->TrimAt(start, trim);
    if (found < 0) return false;
    size_t size = 0;
    uint8_t* side = av_packet_get_side_data(packet_.get(), AV_PKT_DATA_SKIP_SAMPLES, &size);
    if (side) std::memset(side, 0, size);  // none, as after the flush before the seek
    if (!trim.skipSamples.empty()) {
        if (!side || size != trim.skipSamples.size())
            side = av_packet_new_side_data(packet_.get(), AV_PKT_DATA_SKIP_SAMPLES, trim.skipSamples.size());
        if (!side) return false;
        std::memcpy(side, trim.skipSamples.data(), trim.skipSamples.size());
    }
    if (trim.discard) packet_->flags |= AV_PKT_FLAG_DISCARD;
    else packet_->flags &= ~AV_PKT_FLAG_DISCARD;
    return true;
}

// Where a decoded frame's samples start, in the stream's time base;
// INT64_MIN when that is not known. It comes from the last packet sent at or
// before its time: the decoder moves the time of a frame it trims at the
// start by what it trimmed, and a packet may decode to no frame at all.
int64_t FfmpegDecoder::FrameStart(const AVFrame& frame) {
    std::deque<std::pair<int64_t, int64_t>>& sent = ledger_.sent;
    if (frame.pts == AV_NOPTS_VALUE) return INT64_MIN;
    while (sent.size() > 1 && sent[1].first <= frame.pts) sent.pop_front();
    if (ledger_.broken || sent.empty() || sent.front().first > frame.pts) return INT64_MIN;
    const int64_t start = sent.front().second + (frame.pts - sent.front().first);
    sent.pop_front();
    return start;
}

// Where the frame just decoded lies: dropped while it ends before
// discardUntil, cut to start there, and from there on right after the frame
// before; else decoding stops. False when the frame is not handed out.
bool FfmpegDecoder::Place() {
    Positioning& p = positioning_;
    const int64_t start = FrameStart(*frame_);
    const int64_t at = start == INT64_MIN ? INT64_MIN : FramesIn(start - ledger_.origin);
    if (at == INT64_MIN || (p.handing ? at != p.next : at > p.discardUntil)) {
        Stop("its timestamps do not follow its samples");
        return false;
    }
    if (!p.handing && at + frame_->nb_samples <= p.discardUntil) return false;
    heldOffset_ = static_cast<int>(std::max<int64_t>(0, p.discardUntil - at));
    p.handing = true;
    p.next = at + frame_->nb_samples;
    return true;
}

size_t FfmpegDecoder::Read(void* buffer, size_t n) {
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < n) {
        if (pendingRead_ == pending_.size()) {
            lastLibraryError.clear();
            if (!Refill()) break;
        }
        size_t take = std::min(n - done, pending_.size() - pendingRead_);
        std::memcpy(out + done, pending_.data() + pendingRead_, take);
        pendingRead_ += take;
        done += take;
        bytesOut_ += take;
    }
    return done;
}

bool DecodingAvailable() { return true; }

void KeepLibraryMessages() { av_log_set_callback(KeepLibraryError); }

std::unique_ptr<AudioDecoder> OpenAudioDecoder(ByteSource& source, std::string consumed, const std::string& name,
                                               const DecodeOptions& options, std::string& error, bool* noAudio) {
    auto decoder = std::make_unique<FfmpegDecoder>(source, std::move(consumed));
    const bool opened = decoder->Open(name, options, error);
    if (noAudio) *noAudio = !opened && decoder->HoldsNoAudio();
    if (!opened) return nullptr;
    return decoder;
}
