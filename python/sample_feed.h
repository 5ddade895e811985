// What an Analyzer of any rate and channel count hands the engine: 16-bit
// samples at 44100 or 48000 Hz with one or two channels as they are; every
// other rate, channel count or sample type converted exactly as the command
// line converts a file holding the same samples (input/pcm_converter.h).
// Takes no Python object, so that it runs without the GIL.
#ifndef HARKWAVE_PYTHON_SAMPLE_FEED_H
#define HARKWAVE_PYTHON_SAMPLE_FEED_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "input/pcm_converter.h"
#include "python/library_analyzer.h"

class SampleFeed {
public:
    // Throws std::invalid_argument for a rate or channel count that cannot be
    // analysed, with or without conversion.
    SampleFeed(int64_t sampleRate, int64_t channels);

    LibraryAnalyzer& Analyzer() { return analyzer_; }
    int64_t SampleRate() const { return sampleRate_; }
    int64_t Channels() const { return channels_; }
    const PcmFormat& Analysed() const { return analysed_; }

    // The sample type of this stream: fixed by the first block after
    // creation or Reset; false when `layout` is another one.
    bool Takes(SampleLayout layout) const { return !started_ || layout == layout_; }
    SampleLayout Layout() const { return layout_; }
    // Interleaved samples (the count covers every channel).
    void Feed(SampleLayout layout, const void* samples, size_t count);
    // 16-bit little-endian interleaved bytes, any count.
    void FeedBytes(const void* bytes, size_t n);
    // Feeds what the conversion still holds, as the command line does at
    // the end of a file.
    void Flush();
    // A new stretch: the engine's reset, and a new stream.
    void Reset();

private:
    bool Direct(SampleLayout layout) const;
    void Convert(SampleLayout layout, const void* samples, size_t frames);

    int64_t sampleRate_;
    int64_t channels_;
    PcmFormat analysed_;
    LibraryAnalyzer analyzer_;
    PcmConverter converter_;
    bool converting_ = false;  // the converter is open for layout_
    bool started_ = false;
    SampleLayout layout_ = SampleLayout::kInt16;
    std::vector<uint8_t> partialFrame_;  // bytes short of a whole input frame
    std::vector<int16_t> converted_;
};

#endif
