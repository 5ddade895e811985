// The copy of a raw audio stream that the engine analyses. Interleaved S16LE
// at 44100 or 48000 Hz with 1 or 2 channels is analysed as it comes; any other
// format, rate or layout that GStreamer's audio library converts is converted
// (and resampled) to the rate and channels the hosts choose for it (see
// host/analysed_format.h). The stream itself is never touched.
#ifndef HARKWAVE_GSTREAMER_ANALYSIS_CONVERSION_H
#define HARKWAVE_GSTREAMER_ANALYSIS_CONVERSION_H

#include <gst/audio/audio.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class AnalysisConversion {
public:
    AnalysisConversion() = default;
    ~AnalysisConversion();
    AnalysisConversion(const AnalysisConversion&) = delete;
    AnalysisConversion& operator=(const AnalysisConversion&) = delete;

    // Prepares for a stream of this format; false when it cannot be converted.
    bool Setup(const GstAudioInfo& input);
    bool Converting() const { return converter != nullptr; }
    // Whether Setup last succeeded for exactly this format.
    bool SetUpFor(const GstAudioInfo& input) const;
    // What the engine gets.
    int32_t Rate() const { return rate; }
    int32_t Channels() const { return channels; }

    // Converts one buffer of the stream into `out` (interleaved S16LE in the
    // engine's format). False when the buffer could not be read or converted.
    bool Convert(GstBuffer* buffer, std::vector<int16_t>& out);
    // The samples the resampler still holds, pushed out with silence behind
    // them at the end of a stream, up to exactly the frames the whole input
    // converts to (its frames times the rate ratio, rounded), so that the
    // last second is analysed as the command line analyses it; `out` stays
    // empty when nothing is held.
    bool Drain(std::vector<int16_t>& out);
    // Forgets the samples the resampler holds: the next buffer starts afresh.
    void Reset();

private:
    void Free();

    GstAudioConverter* converter = nullptr;
    bool setUp = false;
    GstAudioInfo inputInfo{};
    int32_t rate = 0;
    int32_t channels = 0;
    uint64_t framesIn = 0;   // converted since Setup or Reset
    uint64_t framesOut = 0;  // handed out for them
};

#endif
