#include "input/ffmpeg_resampler.h"

int OpenResampler(Resampler& resampler, const AVChannelLayout& inLayout, AVSampleFormat inFormat, int inRate,
                  const PcmFormat& target) {
    LayoutHolder outLayout;
    av_channel_layout_default(&outLayout.layout, target.channels);
    SwrContext* made = nullptr;
    // The libraries of Debian 12 take the layouts without const; they only read them.
    int r = swr_alloc_set_opts2(&made, &outLayout.layout, AV_SAMPLE_FMT_S16, target.sampleRate, const_cast<AVChannelLayout*>(&inLayout), inFormat,
                                inRate, 0, nullptr);
    resampler.reset(made);
    if (r >= 0) r = swr_init(made);
    if (r < 0) resampler.reset();
    return r;
}
