// The host's own source filter for 16-bit PCM WAV and RF64 files of any size.
// It reads the file with harkwave's WAV reader (64-bit offsets throughout) and
// pushes the data chunk downstream in samples of 64 KiB with their times,
// then ends the stream. One output pin, "Output", that offers one media type:
// the file's PCM format. Connect it with IFilterGraph::ConnectDirect.
//
// The stream plays once: after the end, a new run ends it again at once.
#ifndef HARKWAVE_WINDOWS_HARKWAVE_HOST_WAV_SOURCE_FILTER_H
#define HARKWAVE_WINDOWS_HARKWAVE_HOST_WAV_SOURCE_FILTER_H

#include <windows.h>
#include <strmif.h>

#include <cstdint>
#include <cstdio>
#include <string>

class WavReader;

struct WavSourceInfo {
    AM_MEDIA_TYPE type;          // the pin's media type; pbFormat belongs to the filter
    uint64_t frames = 0;         // input frames the file holds
};

// The data bytes of a WAV file whose header `reader` has just read from
// `stream`: to the declared end of the data, or to the end of the file when
// that comes first or the size is not declared.
uint64_t WavDataBytes(std::FILE* stream, const WavReader& reader);

// Opens the file and reads its header; fails with E_FAIL and a reason for a
// file that is not 16-bit PCM WAV, and with the system's error when it cannot
// be opened.
HRESULT CreateWavSource(const wchar_t* file, IBaseFilter** filter, WavSourceInfo* info, std::string* reason);

#endif
