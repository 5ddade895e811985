// The host's own WAV source filter on its own: which files it takes, what it
// says of them, and its pin's answers to a graph.
#include <gtest/gtest.h>

#include <windows.h>
#include <dshow.h>
#include <mmreg.h>

#include <cstdio>
#include <string>

#include "windows/harkwave-host/wav_source_filter.h"

namespace {

// Calls CreateWavSource directly and examines the filter it returns, without building a filter
// graph. The refusal test compares result codes and reason texts, the acceptance test compares the
// media type and frame count with the fixture on disk, and the last test goes through enumerator,
// pin and run state. Fixture paths are built on drive Z: from HARKWAVE_FIXTURES and widened one
// char at a time, so they have to be plain ASCII.
std::wstring Fixture(const char* name) {
    const std::string path = std::string("Z:") + HARKWAVE_FIXTURES + "/" + name;
    return std::wstring(path.begin(), path.end());
}

// Joins the two 32-bit halves of the size; high 1 and low 0 give 4294967296. Returns -1 when the
// attributes cannot be read.
int64_t FileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

struct Refusal {
    const char* file;
    const char* reason;
};

TEST(WavSource, RefusesWhatIsNotSixteenBitPcmWavWithTheReason) {
    for (const Refusal& c : {Refusal{"float32.wav", "not 16-bit PCM"}, Refusal{"pcm8.wav", "not 16-bit PCM"},
                             Refusal{"no-data.wav", "a WAV file without a data chunk"},
                             Refusal{"truncated-header.wav", "a WAV file whose header is truncated"},
                             Refusal{"not-a-wav.wav", "not a WAV file (no RIFF/WAVE header)"}}) {
        // A non-null start value lets the check below prove that a refusal clears the pointer.
        IBaseFilter* filter = reinterpret_cast<IBaseFilter*>(1);
        WavSourceInfo info;
        std::string reason;
        EXPECT_EQ(CreateWavSource(Fixture(c.file).c_str(), &filter, &info, &reason), E_FAIL) << c.file;
        EXPECT_EQ(filter, nullptr) << c.file;
        EXPECT_EQ(reason, c.reason) << c.file;
    }
    IBaseFilter* filter = nullptr;
    WavSourceInfo info;
    std::string reason;
    const HRESULT missing = CreateWavSource(Fixture("no-such-file.wav").c_str(), &filter, &info, &reason);
    // A file that cannot be opened must fail with some other code than E_FAIL, which the cases
    // above use for files whose content is refused.
    EXPECT_TRUE(FAILED(missing) && missing != E_FAIL) << std::hex << missing;
}

struct Accepted {
    const char* file;
    DWORD rate;
    WORD channels;
    int64_t header;  // bytes before the data
};

TEST(WavSource, OffersTheFilesPcmFormatAndCountsItsFrames) {
    for (const Accepted& c : {Accepted{"tone-44100-stereo.copy.wav", 44100, 2, 44},
                              Accepted{"mix-48000-mono.copy.wav", 48000, 1, 44},
                              Accepted{"mix-48000-mono.open-size.wav", 48000, 1, 44}}) {
        const std::wstring path = Fixture(c.file);
        IBaseFilter* filter = nullptr;
        WavSourceInfo info;
        std::string reason;
        // The filter and the media type are used below, so a failure here has to end the test at
        // once.
        ASSERT_EQ(CreateWavSource(path.c_str(), &filter, &info, &reason), S_OK) << c.file << ": " << reason;
        EXPECT_TRUE(IsEqualGUID(info.type.majortype, MEDIATYPE_Audio));
        EXPECT_TRUE(IsEqualGUID(info.type.subtype, MEDIASUBTYPE_PCM));
        // Only this format type says that pbFormat points to a WAVEFORMATEX, so it is asserted
        // before the cast.
        ASSERT_TRUE(IsEqualGUID(info.type.formattype, FORMAT_WaveFormatEx));
        const auto* wave = reinterpret_cast<const WAVEFORMATEX*>(info.type.pbFormat);
        EXPECT_EQ(wave->wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(wave->nSamplesPerSec, c.rate);
        EXPECT_EQ(wave->nChannels, c.channels);
        EXPECT_EQ(wave->wBitsPerSample, 16);
        // A 16-bit frame takes 2 bytes per channel. A stereo file of 176444 bytes gives (176444 -
        // 44) / 4 = 44100 frames. The expected count comes from the real file size, whatever
        // length the header states.
        EXPECT_EQ(static_cast<int64_t>(info.frames), (FileSize(path) - c.header) / (2 * c.channels)) << c.file;
        filter->Release();
    }
}

TEST(WavSource, ItsPinAnswersAsTheSystemsPinsDo) {
    IBaseFilter* filter = nullptr;
    WavSourceInfo info;
    std::string reason;
    ASSERT_EQ(CreateWavSource(Fixture("tone-44100-stereo.copy.wav").c_str(), &filter, &info, &reason), S_OK);

    IEnumPins* pins = nullptr;
    ASSERT_EQ(filter->EnumPins(&pins), S_OK);
    IPin* found[2] = {};
    // With a null count the caller could not learn how many pins it got, so a null is refused when
    // more than one is asked for.
    EXPECT_EQ(pins->Next(2, found, nullptr), E_INVALIDARG);
    ULONG fetched = 0;
    // The filter has one pin, so asking for two gives S_FALSE and a count of 1. This also shows
    // that the refused call did not move the enumerator on.
    EXPECT_EQ(pins->Next(2, found, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 1u);
    ASSERT_NE(found[0], nullptr);
    PIN_DIRECTION direction = PINDIR_INPUT;
    EXPECT_EQ(found[0]->QueryDirection(&direction), S_OK);
    EXPECT_EQ(direction, PINDIR_OUTPUT);
    IPin* peer = reinterpret_cast<IPin*>(1);
    EXPECT_EQ(found[0]->ConnectedTo(&peer), VFW_E_NOT_CONNECTED);
    EXPECT_EQ(peer, nullptr);
    AM_MEDIA_TYPE type = {};
    EXPECT_EQ(found[0]->ConnectionMediaType(&type), VFW_E_NOT_CONNECTED);
    EXPECT_EQ(found[0]->QueryAccept(&info.type), S_OK);
    // This is a shallow copy that shares pbFormat with info.type, so the format block must not be
    // freed through it.
    AM_MEDIA_TYPE other = info.type;
    other.subtype = MEDIASUBTYPE_IEEE_FLOAT;
    EXPECT_EQ(found[0]->QueryAccept(&other), S_FALSE);
    // The pin stands in as its own peer; the answer must still be about the refused type.
    EXPECT_EQ(found[0]->Connect(found[0], &other), VFW_E_TYPE_NOT_ACCEPTED);
    found[0]->Release();
    pins->Release();

    IPin* pin = reinterpret_cast<IPin*>(1);
    // A null name is an error of its own, and the out pointer is cleared all the same.
    EXPECT_EQ(filter->FindPin(nullptr, &pin), E_POINTER);
    EXPECT_EQ(pin, nullptr);
    EXPECT_EQ(filter->FindPin(L"Input", &pin), VFW_E_NOT_FOUND);
    ASSERT_EQ(filter->FindPin(L"Output", &pin), S_OK);
    pin->Release();

    // Unconnected, it runs and stops with nothing to deliver.
    EXPECT_EQ(filter->Run(0), S_OK);
    FILTER_STATE state = State_Stopped;
    // With a timeout of 0 GetState does not wait, so S_OK means that the change to running is
    // already complete.
    EXPECT_EQ(filter->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Running);
    EXPECT_EQ(filter->Stop(), S_OK);
    // Zero shows that no reference taken during the test is still held on the filter.
    EXPECT_EQ(filter->Release(), 0u);
}

}  // namespace
