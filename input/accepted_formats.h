// The input formats the engine takes, and the words the host uses for others.
#ifndef HARKWAVE_INPUT_ACCEPTED_FORMATS_H
#define HARKWAVE_INPUT_ACCEPTED_FORMATS_H

#include <cstdint>
#include <string>

#include "host/analysed_format.h"
#include "input/wav_reader.h"

// True for 16-bit PCM (plain or extensible), 1 or 2 channels, 44100 or 48000 Hz.
bool EngineAccepts(const WavFormat& format);

// "24-bit PCM, 2 channels, 96000 Hz", "32-bit float, ...", "format 0x0055, ...".
std::string DescribeFormat(const WavFormat& format);

// What the engine accepts, for messages.
extern const char* const kAcceptedFormats;

// An ffmpeg command line that converts `path` into a file harkwave reads: to the
// rate and channels that input is converted to where FFmpeg's libraries are
// built in (host/analysed_format.h), so the file gives the same samples.
// A channel count or rate of 0 is unknown.
std::string ConversionCommand(const std::string& path, int64_t channels, int64_t rate);

// Quotes a file name for the shell when it needs it (POSIX shell; cmd.exe on
// Windows).
std::string ShellQuote(const std::string& text);

#endif
