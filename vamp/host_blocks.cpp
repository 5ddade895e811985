#include "vamp/host_blocks.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "input/audio_decoder.h"

namespace {

constexpr size_t kMaxPreferredBlock = 8192;
constexpr size_t kMaxChannels = 2;

// The 16-bit sample a host's float stands for: k / 32768 is k; anything
// else (a float source) the nearest value, clipped.
int16_t SixteenBit(float x) {
    const float scaled = std::min(std::max(x * 32768.0f, -32768.0f), 32767.0f);
    return static_cast<int16_t>(std::lrint(scaled));
}

bool IsSixteenBit(float x) {
    const float scaled = x * 32768.0f;
    return scaled >= -32768.0f && scaled <= 32767.0f && scaled == std::trunc(scaled);
}

bool AllZero(const float* const* planes, size_t channels, size_t frames) {
    for (size_t c = 0; c < channels; ++c)
        for (size_t i = 0; i < frames; ++i)
            if (planes[c][i] != 0.0f) return false;
    return true;
}

}  // namespace

size_t HostBlocks::PreferredBlockSize(float sampleRate) {
    const double rate = sampleRate;
    if (!(rate >= 1 && rate <= 1e9) || rate != std::floor(rate)) return 4096;
    const auto whole = static_cast<uint64_t>(rate);
    for (uint64_t parts = 1; parts <= whole; ++parts)
        if (whole % parts == 0 && whole / parts <= kMaxPreferredBlock) return static_cast<size_t>(whole / parts);
    return 4096;
}

bool HostBlocks::Setup(float sampleRate, size_t channels, size_t blockSize, std::string& error) {
    const double rate = sampleRate;
    if (channels < 1 || channels > kMaxChannels) {
        error = "one or two channels, not " + std::to_string(channels);
        return false;
    }
    if (blockSize == 0) {
        error = "a block of no samples";
        return false;
    }
    if (!(rate >= 1 && rate <= 1e9) || rate != std::floor(rate)) {
        error = "a sample rate of whole samples per second, not " + std::to_string(rate);
        return false;
    }
    sampleRate_ = sampleRate;
    channels_ = channels;
    blockSize_ = blockSize;
    const auto whole = static_cast<int64_t>(rate);
    resampled_ = !AnalysedAsItComes(whole, static_cast<int64_t>(channels));
    analysed_ = ConversionTarget(whole, static_cast<int64_t>(channels));
    try {
        held_.assign(channels * blockSize, 0.0f);
    } catch (const std::bad_alloc&) {
        error = "out of memory";
        return false;
    }
    if (!Reset()) {
        error = "cannot convert " + std::to_string(whole) + " Hz";
        return false;
    }
    return true;
}

bool HostBlocks::Reset() {
    holding_ = false;
    decided_ = false;
    sixteenBit_ = false;
    heldZeroFrames_ = 0;
    if (resampled_) return true;  // opened once the stream's samples are known
    std::string error;
    return converter_.Open(static_cast<int64_t>(sampleRate_), static_cast<int64_t>(channels_),
                           SampleLayout::kFloat32Planar, error);
}

bool HostBlocks::Take(const float* const* block, std::vector<int16_t>& pcm) {
    if (holding_) {
        const float* planes[kMaxChannels] = {held_.data(), held_.data() + blockSize_};
        if (!Feed(planes, blockSize_, pcm)) return false;
    }
    for (size_t c = 0; c < channels_; ++c) std::copy(block[c], block[c] + blockSize_, held_.begin() + c * blockSize_);
    holding_ = true;
    return true;
}

bool HostBlocks::End(std::vector<int16_t>& pcm) {
    if (holding_) {
        // The host's padding: the zeros after the last sample that is not.
        size_t frames = 0;
        for (size_t c = 0; c < channels_; ++c)
            for (size_t i = blockSize_; i > frames; --i)
                if (held_[c * blockSize_ + i - 1] != 0.0f) {
                    frames = i;
                    break;
                }
        const float* planes[kMaxChannels] = {held_.data(), held_.data() + blockSize_};
        holding_ = false;
        if (!Feed(planes, frames, pcm)) return false;
    }
    if (resampled_ && !decided_) {
        // Silence all through: as 16-bit samples.
        decided_ = sixteenBit_ = true;
        std::string error;
        if (!converter_.Open(static_cast<int64_t>(sampleRate_), static_cast<int64_t>(channels_), SampleLayout::kInt16,
                             error) ||
            !FeedHeldZeros(pcm))
            return false;
    }
    return converter_.Flush(pcm);
}

bool HostBlocks::Feed(const float* const* planes, size_t frames, std::vector<int16_t>& pcm) {
    if (!resampled_ || decided_) return Convert(planes, frames, pcm);
    if (AllZero(planes, channels_, frames)) {
        heldZeroFrames_ += frames;
        return true;
    }
    return Decide(planes, frames) && FeedHeldZeros(pcm) && Convert(planes, frames, pcm);
}

bool HostBlocks::Decide(const float* const* planes, size_t frames) {
    sixteenBit_ = true;
    for (size_t c = 0; c < channels_ && sixteenBit_; ++c)
        sixteenBit_ = std::all_of(planes[c], planes[c] + frames, IsSixteenBit);
    decided_ = true;
    std::string error;
    return converter_.Open(static_cast<int64_t>(sampleRate_), static_cast<int64_t>(channels_),
                           sixteenBit_ ? SampleLayout::kInt16 : SampleLayout::kFloat32Planar, error);
}

bool HostBlocks::FeedHeldZeros(std::vector<int16_t>& pcm) {
    const std::vector<float> zeros(blockSize_, 0.0f);
    const float* planes[kMaxChannels] = {zeros.data(), zeros.data()};
    for (; heldZeroFrames_ > 0;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(heldZeroFrames_, blockSize_));
        if (!Convert(planes, n, pcm)) return false;
        heldZeroFrames_ -= n;
    }
    return true;
}

bool HostBlocks::Convert(const float* const* planes, size_t frames, std::vector<int16_t>& pcm) {
    if (!sixteenBit_) {
        const void* untyped[kMaxChannels] = {planes[0], channels_ > 1 ? planes[1] : nullptr};
        return converter_.Convert(untyped, frames, pcm);
    }
    samples_.resize(frames * channels_);
    for (size_t i = 0; i < frames; ++i)
        for (size_t c = 0; c < channels_; ++c) samples_[i * channels_ + c] = SixteenBit(planes[c][i]);
    const void* interleaved = samples_.data();
    return converter_.Convert(&interleaved, frames, pcm);
}
