#include "gstreamer/analysis_conversion.h"

#include <algorithm>

#include "host/analysed_format.h"

namespace {

// RAII for a mapped GstAudioBuffer.
class AudioBufferMap {
public:
    AudioBufferMap(const GstAudioInfo& info, GstBuffer* buffer)
        : mapped(gst_audio_buffer_map(&audio, &info, buffer, GST_MAP_READ)) {}
    ~AudioBufferMap() {
        if (mapped) gst_audio_buffer_unmap(&audio);
    }
    // A copy would unmap the same buffer a second time.
    AudioBufferMap(const AudioBufferMap&) = delete;
    AudioBufferMap& operator=(const AudioBufferMap&) = delete;
    bool Mapped() const { return mapped != FALSE; }
    GstAudioBuffer& Buffer() { return audio; }

private:
    // Must stay declared before mapped: members initialise in declaration order, and the map call
    // that initialises mapped fills this one, which a later {} would wipe.
    GstAudioBuffer audio{};
    gboolean mapped;
};

}  // namespace

AnalysisConversion::~AnalysisConversion() { Free(); }

void AnalysisConversion::Free() {
    if (converter != nullptr) gst_audio_converter_free(converter);
    converter = nullptr;
}

bool AnalysisConversion::SetUpFor(const GstAudioInfo& input) const {
    // The flag is needed as well as the comparison, because a failed Setup has already stored the
    // rejected format in inputInfo.
    return setUp && gst_audio_info_is_equal(&inputInfo, &input);
}

bool AnalysisConversion::Setup(const GstAudioInfo& input) {
    Free();
    setUp = false;
    framesIn = framesOut = 0;
    inputInfo = input;
    const int inRate = GST_AUDIO_INFO_RATE(&input);
    const int inChannels = GST_AUDIO_INFO_CHANNELS(&input);
    if (inRate < 1 || inChannels < 1) return false;
    if (GST_AUDIO_INFO_FORMAT(&input) == GST_AUDIO_FORMAT_S16LE &&
        GST_AUDIO_INFO_LAYOUT(&input) == GST_AUDIO_LAYOUT_INTERLEAVED && AnalysedAsItComes(inRate, inChannels)) {
        rate = inRate;
        channels = inChannels;
        setUp = true;
        return true;
    }
    rate = AnalysedRate(inRate);
    channels = AnalysedChannels(inChannels);
    GstAudioInfo output;
    gst_audio_info_init(&output);
    // Default positions: mono, or front left and right; more input channels
    // are mixed into them by the converter's standard matrix.
    gst_audio_info_set_format(&output, GST_AUDIO_FORMAT_S16LE, rate, channels, nullptr);
    // No dither and no noise shaping: the same input always gives the same
    // copy. The resampler as the standard resampling element sets it up.
    GstStructure* config = gst_structure_new(
        "harkwave-conversion", GST_AUDIO_CONVERTER_OPT_DITHER_METHOD, GST_TYPE_AUDIO_DITHER_METHOD,
        GST_AUDIO_DITHER_NONE, GST_AUDIO_CONVERTER_OPT_NOISE_SHAPING_METHOD, GST_TYPE_AUDIO_NOISE_SHAPING_METHOD,
        GST_AUDIO_NOISE_SHAPING_NONE, GST_AUDIO_CONVERTER_OPT_RESAMPLER_METHOD, GST_TYPE_AUDIO_RESAMPLER_METHOD,
        GST_AUDIO_RESAMPLER_METHOD_KAISER, nullptr);
    gst_audio_resampler_options_set_quality(GST_AUDIO_RESAMPLER_METHOD_KAISER, GST_AUDIO_RESAMPLER_QUALITY_DEFAULT,
                                            inRate, rate, config);
    converter = gst_audio_converter_new(GST_AUDIO_CONVERTER_FLAG_NONE, &inputInfo, &output, config);
    setUp = converter != nullptr;
    return setUp;
}

bool AnalysisConversion::Convert(GstBuffer* buffer, std::vector<int16_t>& out) {
    out.clear();
    if (converter == nullptr) return false;
    AudioBufferMap map(inputInfo, buffer);
    if (!map.Mapped()) return false;
    GstAudioBuffer& audio = map.Buffer();
    const gsize inFrames = audio.n_samples;
    const gsize outFrames = gst_audio_converter_get_out_frames(converter, inFrames);
    out.resize(outFrames * static_cast<gsize>(channels));
    gpointer outPlanes[1] = {out.data()};
    if (!gst_audio_converter_samples(converter, GST_AUDIO_CONVERTER_FLAG_NONE, audio.planes, inFrames, outPlanes,
                                     outFrames)) {
        out.clear();
        return false;
    }
    framesIn += inFrames;
    framesOut += outFrames;
    return true;
}

bool AnalysisConversion::Drain(std::vector<int16_t>& out) {
    out.clear();
    if (converter == nullptr) return true;
    const uint64_t whole = gst_util_uint64_scale_round(framesIn, static_cast<guint64>(rate),
                                                       static_cast<guint64>(GST_AUDIO_INFO_RATE(&inputInfo)));
    const gsize held = gst_audio_converter_get_max_latency(converter);
    // Silence behind the held samples until they are all out: the latency
    // once, and as often again as the filter's rounding leaves frames inside
    // (a few rounds at most).
    for (int round = 0; round < 4 && framesOut < whole && held > 0; ++round) {
        const gsize outFrames = gst_audio_converter_get_out_frames(converter, held);
        const size_t start = out.size();
        out.resize(start + outFrames * static_cast<gsize>(channels));
        gpointer outPlanes[1] = {out.data() + start};
        // No input planes: the converter takes `held` frames of silence.
        if (!gst_audio_converter_samples(converter, GST_AUDIO_CONVERTER_FLAG_NONE, nullptr, held, outPlanes,
                                         outFrames)) {
            out.clear();
            return false;
        }
        framesOut += outFrames;
    }
    // What comes after the whole input's frames is the silence's own.
    const uint64_t surplus = framesOut > whole ? framesOut - whole : 0;
    const size_t keep = out.size() - std::min<size_t>(out.size(), surplus * static_cast<size_t>(channels));
    out.resize(keep);
    framesOut = framesIn = 0;
    return true;
}

void AnalysisConversion::Reset() {
    if (converter != nullptr) gst_audio_converter_reset(converter);
    framesIn = framesOut = 0;
}
