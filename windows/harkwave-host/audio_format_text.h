// Words for an audio connection's format, for the host's messages:
// "16-bit PCM, 44100 Hz, 2 channels", "A-law, 8000 Hz, 1 channel", "MP3, ...".
#ifndef HARKWAVE_WINDOWS_HARKWAVE_HOST_AUDIO_FORMAT_TEXT_H
#define HARKWAVE_WINDOWS_HARKWAVE_HOST_AUDIO_FORMAT_TEXT_H

#include <windows.h>
#include <strmif.h>

#include <string>

// True when the media type is audio (the parser's output and everything after it).
bool IsAudioType(const AM_MEDIA_TYPE& type);

// The format of an audio media type; "audio in an unknown format" when it
// carries no WAVEFORMATEX.
std::string DescribeAudioType(const AM_MEDIA_TYPE& type);

// "16-bit PCM, 44100 Hz, 2 channels" from a format tag (WAVE_FORMAT_...) and
// its numbers; bits are left out for compressed encodings.
std::string DescribeEncoding(unsigned tag, unsigned bits, unsigned long rate, unsigned channels);

// True when the media type is exactly what the filter analyses without help:
// 16-bit integer PCM.
bool IsPcm16(const AM_MEDIA_TYPE& type);

#endif
