/*
 * Turns the format block of a media type into words and tells whether it is 16-bit PCM. WaveFormat
 * checks that the block is present and long enough, FormatTag resolves an extensible format to its
 * subformat's tag, and Encoding names that tag. DescribeAudioType and IsPcm16 both take this path,
 * while DescribeEncoding also serves callers that have only the numbers.
 */
#include "windows/harkwave-host/audio_format_text.h"

#include <mmreg.h>
#include <uuids.h>

#include <cstdio>

namespace {

const WAVEFORMATEX* WaveFormat(const AM_MEDIA_TYPE& type) {
    // WAVEFORMAT ends before wBitsPerSample, so a block accepted here may be shorter than the
    // returned type; callers compare cbFormat before they read the bits.
    if (type.formattype != FORMAT_WaveFormatEx || !type.pbFormat || type.cbFormat < sizeof(WAVEFORMAT))
        return nullptr;
    return reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat);
}

// The format tag, with an extensible format's subformat taken for its tag.
WORD FormatTag(const WAVEFORMATEX& format, ULONG bytes) {
    // A block too short to hold SubFormat keeps its own tag and is described as "format 0xFFFE".
    if (format.wFormatTag == WAVE_FORMAT_EXTENSIBLE && bytes >= sizeof(WAVEFORMATEXTENSIBLE)) {
        const auto& extensible = reinterpret_cast<const WAVEFORMATEXTENSIBLE&>(format);
        // Subformats are the format tag in the first four bytes of a fixed GUID.
        return static_cast<WORD>(extensible.SubFormat.Data1);
    }
    return format.wFormatTag;
}

std::string Encoding(unsigned tag, unsigned bits) {
    char text[64];
    switch (tag) {
        case WAVE_FORMAT_PCM: std::snprintf(text, sizeof text, "%u-bit PCM", bits); return text;
        case WAVE_FORMAT_IEEE_FLOAT: std::snprintf(text, sizeof text, "%u-bit float", bits); return text;
        case WAVE_FORMAT_ALAW: return "A-law";
        case WAVE_FORMAT_MULAW: return "mu-law";
        case WAVE_FORMAT_ADPCM: return "Microsoft ADPCM";
        case WAVE_FORMAT_IMA_ADPCM: return "IMA ADPCM";
        case WAVE_FORMAT_GSM610: return "GSM 6.10";
        case WAVE_FORMAT_MPEG: return "MPEG audio";
        case WAVE_FORMAT_MPEGLAYER3: return "MP3";
        default: std::snprintf(text, sizeof text, "format 0x%04X", tag); return text;
    }
}

}  // namespace

bool IsAudioType(const AM_MEDIA_TYPE& type) { return type.majortype == MEDIATYPE_Audio; }

std::string DescribeEncoding(unsigned tag, unsigned bits, unsigned long rate, unsigned channels) {
    char text[160];
    std::snprintf(text, sizeof text, "%s, %lu Hz, %u channel%s", Encoding(tag, bits).c_str(), rate, channels,
                  channels == 1 ? "" : "s");
    return text;
}

std::string DescribeAudioType(const AM_MEDIA_TYPE& type) {
    const WAVEFORMATEX* format = WaveFormat(type);
    if (!format) return "audio in an unknown format";
    // PCMWAVEFORMAT is the shortest layout that includes the bits; a shorter block gives 0 instead
    // of a read past its end.
    const WORD bits = type.cbFormat >= sizeof(PCMWAVEFORMAT) ? format->wBitsPerSample : 0;
    return DescribeEncoding(FormatTag(*format, type.cbFormat), bits, format->nSamplesPerSec, format->nChannels);
}

bool IsPcm16(const AM_MEDIA_TYPE& type) {
    const WAVEFORMATEX* format = WaveFormat(type);
    // The null test must come before FormatTag, which dereferences the format.
    return IsAudioType(type) && format && type.cbFormat >= sizeof(PCMWAVEFORMAT) &&
           FormatTag(*format, type.cbFormat) == WAVE_FORMAT_PCM && format->wBitsPerSample == 16;
}
