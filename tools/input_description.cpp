/*
 * Words an input's container, rate and channels as one line, followed by its sample format or by
 * what it was converted to.
 */
#include "input_description.h"

std::string ChannelWords(int64_t channels) {
    if (channels == 1) return "mono";
    if (channels == 2) return "stereo";
    return std::to_string(channels) + " channels";
}

std::string ConversionLine(const std::string& name, const InputDescription& d) {
    std::string line = name + ": " + d.container + ", " + std::to_string(d.sampleRate) + " Hz, " +
                       ChannelWords(d.channels);
    if (!d.converted) return line + ", " + d.sampleFormat;
    line += ", converted to " + std::to_string(d.analysed.sampleRate) + " Hz";
    // Channels are named again only if the conversion changed them.
    if (d.analysed.channels != d.channels) line += " " + ChannelWords(d.analysed.channels);
    return line + " 16-bit";
}
