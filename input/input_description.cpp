/*
 * Builds the phrases that describe an input to people, the longer ones out of the shorter.
 * ConversionLine puts a name before ConversionWords, which extends FormatWords, which joins the
 * container, CodecTitle's word, the rate and ChannelWords. Nothing is kept between calls, and an
 * empty codec title or sample format drops out of the phrase.
 */
#include "input/input_description.h"

#include <cctype>

namespace {

// The codec as people name it, when the container's name does not say it.
std::string CodecTitle(const std::string& codec) {
    static const struct {
        const char* codec;
        const char* title;
    } kTitles[] = {{"mp3", "MP3"},   {"vorbis", "Vorbis"}, {"opus", "Opus"},   {"flac", "FLAC"},
                   {"alac", "ALAC"}, {"wavpack", "WavPack"}, {"aac", "AAC"}, {"ac3", "AC-3"},
                   {"eac3", "E-AC-3"}, {"dts", "DTS"}, {"speex", "Speex"}, {"pcm_alaw", "A-law"}, {"pcm_mulaw", "mu-law"}};
    // The table is searched before the prefix test below, so pcm_alaw and pcm_mulaw keep their
    // names instead of being blanked with the other pcm_ codecs.
    for (const auto& entry : kTitles)
        if (codec == entry.codec) return entry.title;
    if (codec.compare(0, 4, "pcm_") == 0) return std::string();  // the sample format says it
    std::string title = codec;
    for (char& c : title) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return title;
}

}  // namespace

std::string ChannelWords(int64_t channels) {
    if (channels == 1) return "mono";
    if (channels == 2) return "stereo";
    return std::to_string(channels) + " channels";
}

std::string KindWords(const InputDescription& d) { return d.kind.empty() ? d.container + " file" : d.kind; }

std::string FormatWords(const InputDescription& d) {
    std::string words = d.container;
    std::string codec = CodecTitle(d.codec);
    // An mp3 codec in an "MP3" container is named once; vorbis in "Ogg" gives "Ogg Vorbis".
    if (!codec.empty() && codec != d.container) words += " " + codec;
    words += ", " + std::to_string(d.sampleRate) + " Hz, " + ChannelWords(d.channels);
    if (!d.sampleFormat.empty()) words += ", " + d.sampleFormat;
    return words;
}

std::string ConversionWords(const InputDescription& d) {
    std::string words = FormatWords(d);
    if (!d.converted) return words;
    words += ", converted to " + std::to_string(d.analysed.sampleRate) + " Hz";
    // Channels are named again only when their number changed: 6 mixed to 2 at 44100 Hz ends
    // "converted to 44100 Hz stereo 16-bit".
    if (d.analysed.channels != d.channels) words += " " + ChannelWords(d.analysed.channels);
    return words + " 16-bit";
}

std::string ConversionLine(const std::string& name, const InputDescription& d) {
    return name + ": " + ConversionWords(d);
}
