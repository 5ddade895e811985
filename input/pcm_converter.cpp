// The converter over the resampler that the decoder uses for files.
#include "input/pcm_converter.h"

#include <algorithm>
#include <climits>

#include "input/audio_decoder.h"
#include "input/ffmpeg_resampler.h"

// Keeps the input side's settings beside the resampler, because Reset opens it again from them
// without the caller repeating the format.
struct PcmConverter::Resampling {
    Resampler resampler;
    LayoutHolder layout;
    AVSampleFormat format = AV_SAMPLE_FMT_NONE;
    int rate = 0;
    int channels = 0;
    size_t bytesPerSample = 0;
    bool planar = false;
};

namespace {

AVSampleFormat FormatOf(SampleLayout layout) {
    switch (layout) {
        case SampleLayout::kInt16: return AV_SAMPLE_FMT_S16;
        case SampleLayout::kFloat32: return AV_SAMPLE_FMT_FLT;
        case SampleLayout::kFloat64: return AV_SAMPLE_FMT_DBL;
        case SampleLayout::kFloat32Planar: return AV_SAMPLE_FMT_FLTP;
    }
    return AV_SAMPLE_FMT_NONE;
}

// The most channels a plane table is kept for; more than any recording has.
constexpr int64_t kMaxChannels = 64;

}  // namespace

PcmConverter::PcmConverter() = default;
// Defined here, where Resampling is complete, as the unique_ptr needs to delete it.
PcmConverter::~PcmConverter() = default;

bool PcmConverter::Open(int64_t sampleRate, int64_t channels, SampleLayout layout, std::string& error) {
    // Dropped before the checks, so after a failed Open the converter is closed: Convert, Flush
    // and Reset return false until an Open succeeds.
    resampling_.reset();
    if (!IsConvertibleRate(sampleRate) || channels < 1 || channels > kMaxChannels) {
        error = "cannot convert " + std::to_string(channels) + " channel(s) at " + std::to_string(sampleRate) +
                " Hz: the rate must be " + std::to_string(kLowestInputRate) + " to " +
                std::to_string(kHighestInputRate) + " Hz and the channels 1 to " + std::to_string(kMaxChannels);
        return false;
    }
    auto r = std::make_unique<Resampling>();
    r->format = FormatOf(layout);
    r->rate = static_cast<int>(sampleRate);
    r->channels = static_cast<int>(channels);
    r->bytesPerSample = static_cast<size_t>(av_get_bytes_per_sample(r->format));
    r->planar = av_sample_fmt_is_planar(r->format) != 0;
    // Callers give only a channel count, so the library's default order for it is assumed: 2 means
    // left, right.
    av_channel_layout_default(&r->layout.layout, r->channels);
    target_ = ConversionTarget(sampleRate, channels);
    if (OpenResampler(r->resampler, r->layout.layout, r->format, r->rate, target_) < 0) {
        error = "cannot convert " + std::to_string(channels) + " channel(s) at " + std::to_string(sampleRate) + " Hz";
        return false;
    }
    resampling_ = std::move(r);
    return true;
}

bool PcmConverter::Convert(const void* const* planes, size_t frames, std::vector<int16_t>& out) {
    if (!resampling_) return false;
    Resampling& r = *resampling_;
    // The resampler counts frames in an int: long blocks go in pieces.
    constexpr size_t kPiece = 1 << 20;
    const size_t first = out.size();
    const int planeCount = r.planar ? r.channels : 1;
    // The step from one frame to the next within a plane: 4 bytes for interleaved 16-bit stereo,
    // and also 4 for planar float, whatever the channel count.
    const size_t frameBytes = r.bytesPerSample * static_cast<size_t>(r.planar ? 1 : r.channels);
    const uint8_t* piece[kMaxChannels] = {};
    for (size_t done = 0; done < frames;) {
        const size_t n = std::min(kPiece, frames - done);
        // Moves every plane on by the frames already done; the caller's own pointers stay as they
        // are.
        for (int p = 0; p < planeCount; ++p) piece[p] = static_cast<const uint8_t*>(planes[p]) + done * frameBytes;
        if (Resample(r.resampler.get(), piece, static_cast<int>(n), target_, out) < 0) {
            // Cuts off what earlier pieces of this call appended but keeps what the caller already
            // had in out.
            out.resize(first);
            return false;
        }
        done += n;
    }
    return true;
}

bool PcmConverter::Flush(std::vector<int16_t>& out) {
    if (!resampling_) return false;
    // Null input with zero frames asks the resampler for the tail it holds back.
    const bool flushed = Resample(resampling_->resampler.get(), nullptr, 0, target_, out) >= 0;
    // Reset comes first in the condition so that it runs even when draining failed.
    return Reset() && flushed;
}

bool PcmConverter::Reset() {
    if (!resampling_) return false;
    Resampling& r = *resampling_;
    // Opening again with the same settings discards held samples; target_ stays as it was.
    return OpenResampler(r.resampler, r.layout.layout, r.format, r.rate, target_) >= 0;
}
