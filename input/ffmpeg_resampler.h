// The one resampler setup of every conversion in this tree: libswresample
// with the default options, as the ffmpeg program sets up its automatic
// resampler, so that the samples equal those of `ffmpeg -ar R -ac C
// -sample_fmt s16`. For the files of input/ that use FFmpeg's libraries.
#ifndef HARKWAVE_INPUT_FFMPEG_RESAMPLER_H
#define HARKWAVE_INPUT_FFMPEG_RESAMPLER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/analysed_format.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

struct ResamplerFreer {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
using Resampler = std::unique_ptr<SwrContext, ResamplerFreer>;

// A channel layout freed with its holder.
struct LayoutHolder {
    AVChannelLayout layout{};
    LayoutHolder() = default;
    LayoutHolder(const LayoutHolder&) = delete;
    LayoutHolder& operator=(const LayoutHolder&) = delete;
    ~LayoutHolder() { av_channel_layout_uninit(&layout); }
};

// A resampler from the input's layout, format and rate to 16-bit interleaved
// PCM in `target` (its standard layout). 0, or a negative FFmpeg error code.
int OpenResampler(Resampler& resampler, const AVChannelLayout& inLayout, AVSampleFormat inFormat, int inRate,
                  const PcmFormat& target);

// Appends to `out` what `frames` input frames (one pointer per plane; null
// and 0 to flush what the resampler holds) convert to. The number of frames
// appended, or a negative FFmpeg error code (nothing appended).
template <typename Sample>
int Resample(SwrContext* resampler, const uint8_t* const* planes, int frames, const PcmFormat& target,
             std::vector<Sample>& out) {
    static_assert(sizeof(int16_t) % sizeof(Sample) == 0, "bytes or 16-bit samples");
    const int room = swr_get_out_samples(resampler, frames);
    if (room <= 0) return room;
    const size_t perFrame = static_cast<size_t>(target.channels) * sizeof(int16_t) / sizeof(Sample);
    const size_t start = out.size();
    out.resize(start + static_cast<size_t>(room) * perFrame);
    uint8_t* to = reinterpret_cast<uint8_t*>(out.data() + start);
    const int got = swr_convert(resampler, &to, room, const_cast<const uint8_t**>(planes), frames);
    out.resize(start + static_cast<size_t>(got > 0 ? got : 0) * perFrame);
    return got;
}

#endif
