/*
 * Takes blocks of samples or raw bytes and passes 16-bit samples on to the analyzer, either
 * untouched or through the converter. Feed and FeedBytes choose the path by Direct; the converting
 * path may hold back samples until Flush. Reset must come between streams of different sample
 * types, since a started stream refuses another type.
 */
#include "python/sample_feed.h"

#include <cstddef>
#include <new>
#include <stdexcept>

namespace {

// The most channels the conversion takes.
constexpr int64_t kMaxChannels = 64;

// The range check comes first, so the casts to int32_t below only see a rate and channel count
// within the limits.
PcmFormat CheckedTarget(int64_t sampleRate, int64_t channels) {
    if (!IsConvertibleRate(sampleRate) || channels < 1 || channels > kMaxChannels)
        throw std::invalid_argument("unsupported format: the sample rate must be " + std::to_string(kLowestInputRate) +
                                    " to " + std::to_string(kHighestInputRate) + " Hz and the channels 1 to " +
                                    std::to_string(kMaxChannels) + ", not " + std::to_string(sampleRate) + " Hz and " +
                                    std::to_string(channels));
    if (AnalysedAsItComes(sampleRate, channels))
        return PcmFormat{static_cast<int32_t>(sampleRate), static_cast<int32_t>(channels)};
    return PcmFormat{AnalysedRate(sampleRate), AnalysedChannels(channels)};
}

}  // namespace

// The initializers run in the order the members are declared: CheckedTarget throws for a bad
// format before an analyzer exists, and the analyzer is created for the converted format, not the
// input's.
SampleFeed::SampleFeed(int64_t sampleRate, int64_t channels)
    : sampleRate_(sampleRate),
      channels_(channels),
      analysed_(CheckedTarget(sampleRate, channels)),
      analyzer_(analysed_.sampleRate, analysed_.channels) {}

bool SampleFeed::Direct(SampleLayout layout) const {
    return layout == SampleLayout::kInt16 && AnalysedAsItComes(sampleRate_, channels_);
}

void SampleFeed::Feed(SampleLayout layout, const void* samples, size_t count) {
    if (!Takes(layout)) throw std::logic_error("the stream's sample type changed");
    started_ = true;
    layout_ = layout;
    if (Direct(layout)) {
        analyzer_.ProcessSamples(static_cast<const int16_t*>(samples), count);
        return;
    }
    const size_t channels = static_cast<size_t>(channels_);
    // The converter counts frames: 6 samples of 2 channels are 3 frames, while 7 are refused.
    if (count % channels != 0)
        throw std::invalid_argument("a block of " + std::to_string(count) + " samples is not whole frames of " +
                                    std::to_string(channels) + " channels");
    Convert(layout, samples, count / channels);
}

void SampleFeed::Convert(SampleLayout layout, const void* samples, size_t frames) {
    // Opened only now because the sample type is not known before the first block.
    if (!converting_) {
        std::string error;
        if (!converter_.Open(sampleRate_, channels_, layout, error)) throw std::invalid_argument(error);
        converting_ = true;
    }
    converted_.clear();
    if (!converter_.Convert(&samples, frames, converted_)) throw std::bad_alloc();
    analyzer_.ProcessSamples(converted_.data(), converted_.size());
}

void SampleFeed::FeedBytes(const void* bytes, size_t n) {
    if (!Takes(SampleLayout::kInt16)) throw std::logic_error("the stream's sample type changed");
    if (Direct(SampleLayout::kInt16)) {
        started_ = true;
        analyzer_.ProcessBytes(bytes, n);
        return;
    }
    // Whole input frames only go into the conversion, in the machine's order.
    const auto* in = static_cast<const uint8_t*>(bytes);
    partialFrame_.insert(partialFrame_.end(), in, in + n);
    const size_t frameBytes = 2 * static_cast<size_t>(channels_);
    // Rounds down to whole frames. With 2 channels a frame is 4 bytes, so 10 pending bytes give 4
    // samples, and 2 bytes wait for the next call.
    const size_t whole = partialFrame_.size() / frameBytes * frameBytes;
    std::vector<int16_t> samples(whole / 2);
    // Low byte first, whatever the machine's order: 0x34, 0x12 gives 0x1234, and 0xFF, 0xFF gives
    // -1.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(partialFrame_[2 * i] | (partialFrame_[2 * i + 1] << 8));
    partialFrame_.erase(partialFrame_.begin(), partialFrame_.begin() + static_cast<std::ptrdiff_t>(whole));
    Feed(SampleLayout::kInt16, samples.data(), samples.size());
}

// Does nothing for a stream that was never converted, as the direct path holds no samples back
// here.
void SampleFeed::Flush() {
    if (!converting_) return;
    converted_.clear();
    if (!converter_.Flush(converted_)) throw std::bad_alloc();
    analyzer_.ProcessSamples(converted_.data(), converted_.size());
}

// The engine is reset first, so a failure throws before the stream's state changes. Leftover bytes
// must go, or they would shift the samples of the next stream.
void SampleFeed::Reset() {
    CheckStatus(harkwave_analyzer_reset(analyzer_.get()));
    converting_ = false;  // opened afresh for the next stream's sample type
    partialFrame_.clear();
    started_ = false;
}
