/*
 * Decides whether a WAV format can be analysed as it is stored, and words the messages and the
 * ffmpeg command for input that cannot. The check and the description both work from the parsed
 * header fields alone. The command takes its target rate and channels from the shared
 * analysed-format rules and passes both file names through the shell quoting. Nothing here keeps
 * state or runs the command; it is returned as text.
 */
#include "input/accepted_formats.h"

#include <cstdio>

#include "host/analysed_format.h"
#include "platform/platform.h"

const char* const kAcceptedFormats = "16-bit PCM WAV, 1 or 2 channels, 44100 or 48000 Hz";

bool EngineAccepts(const WavFormat& format) {
    // Two bytes per sample and no padding: a stereo frame must be exactly 4 bytes, so 2 channels
    // with a blockAlign of 6 are refused.
    return format.encoding == kWaveFormatPcm && format.bitsPerSample == 16 &&
           AnalysedAsItComes(format.sampleRate, format.channels) &&
           format.blockAlign == 2 * format.channels;
}

std::string DescribeFormat(const WavFormat& format) {
    std::string kind;
    switch (format.encoding) {
        case kWaveFormatPcm: kind = std::to_string(format.bitsPerSample) + "-bit PCM"; break;
        case kWaveFormatIeeeFloat: kind = std::to_string(format.bitsPerSample) + "-bit float"; break;
        case 0x0006: kind = "A-law"; break;
        case 0x0007: kind = "mu-law"; break;
        default: {
            char tag[16];
            std::snprintf(tag, sizeof tag, "0x%04X", format.encoding);
            kind = std::string("encoding ") + tag;
        }
    }
    std::string text = kind + ", " + std::to_string(format.channels) +
                       (format.channels == 1 ? " channel, " : " channels, ") +
                       std::to_string(format.sampleRate) + " Hz";
    // Without this the text for a format refused only for its frame size would read like an
    // accepted one. Two channels with a blockAlign of 6 add ", 6 bytes per frame".
    if (format.encoding == kWaveFormatPcm && format.bitsPerSample == 16 &&
        format.blockAlign != 2 * format.channels)
        text += ", " + std::to_string(format.blockAlign) + " bytes per frame";
    return text;
}

std::string ShellQuote(const std::string& text) {
    // An empty name needs quotes, or the shell would drop the argument; starting at false also
    // keeps text[0] below from being read on an empty string.
    bool plain = !text.empty();
    for (char c : text) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '_' || c == '-' || c == '/' || c == '+' || c == ',' || c == ':' ||
                  (c == '\\' && ShellIsCmd());
        if (!ok) plain = false;
    }
    if (plain && text[0] != '-') return text;
    // cmd.exe knows only double quotes, and a file name holds none.
    if (ShellIsCmd()) return "\"" + text + "\"";
    std::string quoted = "'";
    for (char c : text) {
        // A POSIX single-quoted string cannot contain a single quote, so it is closed, an escaped
        // quote added and a new one opened: it's becomes 'it'\''s'.
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    return quoted + "'";
}

std::string ConversionCommand(const std::string& path, int64_t channels, int64_t rate) {
    // The rate and channels that the build with FFmpeg's libraries converts
    // to by itself, so that both builds analyse the same samples. Unknown
    // channels are left as they are (ffmpeg's mono-to-stereo upmix would lower
    // the level and change the classes); an unknown rate becomes 44100 Hz.
    const int64_t outRate = rate > 0 ? AnalysedRate(rate) : 44100;
    std::string args = "-c:a pcm_s16le";
    if (channels > 0) args += " -ac " + std::to_string(AnalysedChannels(channels));
    args += " -ar " + std::to_string(outRate);
    if (path == "-") return "ffmpeg -i - " + args + " -f wav - | harkwave analyze -";
    std::string stem = path;
    std::string::size_type slash = stem.find_last_of("/\\");
    std::string::size_type dot = stem.find_last_of('.');
    // Only a dot after the last separator starts an extension: a/take.flac gives a/take-pcm16.wav,
    // while a.b/take keeps its whole path.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) stem.erase(dot);
    return "ffmpeg -i " + ShellQuote(path) + " " + args + " " + ShellQuote(stem + "-pcm16.wav");
}
