/*
 * Sets up the real filter for a test and computes reference answers to compare it with. TestFilter
 * creates the filter and queries its way to the control interface and the input pin; a
 * TestMediaType tells that pin the format, and SamplePool turns byte ranges into the media samples
 * that FeedThroughPin delivers. EngineReport and EngineSeconds send the same bytes straight into
 * CAudioAnalyzer, without pin or samples. The fake graph, pin and sink answer just enough COM for
 * the filter to talk to them. COM must be initialized before a SamplePool is built, and problems
 * are mostly reported as test failures rather than returned.
 */
#include "tests/windows/filter/test_support.h"

#include <mmreg.h>
#include <dshow.h>
#include <ks.h>
#include <ksmedia.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "analysis/audio_analyzer.h"

// A constructor cannot use the ASSERT macros, which return from the function, so failures are
// recorded and the remaining members stay null.
TestFilter::TestFilter() {
    HRESULT hr = S_OK;
    CUnknown* created = CreateAudioAnalysisFilter(nullptr, &hr);
    EXPECT_EQ(hr, S_OK);
    if (!created) return;
    object = static_cast<CAudioAnalysisFilter*>(created);
    // The filter starts with a count of zero, so a temporary reference guards it during the query.
    // The count goes 0, 1, 2 and back to 1, which leaves base as the owner.
    created->NonDelegatingAddRef();
    EXPECT_EQ(created->NonDelegatingQueryInterface(IID_IBaseFilter, base.PutVoid()), S_OK);
    created->NonDelegatingRelease();
    EXPECT_EQ(base.As(IID_IAudioAnalysisControl, &control), S_OK);
    EXPECT_EQ(base->FindPin(L"Input", pin.Put()), S_OK);
    // Without a pin, input stays null and the failure above tells why.
    if (pin) {
        EXPECT_EQ(pin.As(IID_IMemInputPin, &input), S_OK);
    }
}

// The two base interfaces have separate vtables, so each answer needs its own cast. IUnknown is
// always answered through IFilterGraph, which keeps the object's COM identity the same for every
// query.
HRESULT STDMETHODCALLTYPE FakeGraph::QueryInterface(REFIID riid, void** ppv) {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IFilterGraph)) {
        *ppv = static_cast<IFilterGraph*>(this);
    } else if (IsEqualIID(riid, IID_IMediaEventSink)) {
        *ppv = static_cast<IMediaEventSink*>(this);
    } else {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The caller receives a counted reference and has to release it.
    AddRef();
    return S_OK;
}

// Only EC_COMPLETE is counted, but the parameters are stored for every event, so they belong to
// the latest one whatever its code.
HRESULT STDMETHODCALLTYPE FakeGraph::Notify(LONG code, LONG_PTR param1, LONG_PTR param2) {
    if (code == EC_COMPLETE) ++completeEvents;
    lastParam1 = param1;
    lastParam2 = param2;
    return S_OK;
}

// IMediaSeeking is reached by a query on the pin itself; as in FakeGraph, each interface needs the
// cast to its own vtable.
HRESULT STDMETHODCALLTYPE FakeOutputPin::QueryInterface(REFIID riid, void** ppv) {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPin)) {
        *ppv = static_cast<IPin*>(this);
    } else if (IsEqualIID(riid, IID_IMediaSeeking)) {
        *ppv = static_cast<IMediaSeeking*>(this);
    } else {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

// No AddRef here: the sink's counts are constants and the scope that declares it decides its
// lifetime. With a single base interface, this needs no cast.
HRESULT STDMETHODCALLTYPE RecordingSink::QueryInterface(REFIID riid, void** ppv) {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IAnalysisResultSink)) {
        *ppv = this;
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

// The block gets exactly formatBytes bytes: 16 cuts off cbSize, 40 leaves zeros after the 18 bytes
// of WAVEFORMATEX, and 0 gives no block at all.
TestMediaType TestMediaType::Pcm(DWORD rate, WORD channels, WORD bits, ULONG formatBytes) {
    TestMediaType t;
    WAVEFORMATEX wfx = {};
    wfx.wFormatTag = WAVE_FORMAT_PCM;
    wfx.nChannels = channels;
    wfx.nSamplesPerSec = rate;
    wfx.wBitsPerSample = bits;
    // For 44100 Hz, 2 channels and 16 bits: 2 * 16 / 8 = 4 bytes per frame, hence 176400 bytes per
    // second.
    wfx.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    wfx.nAvgBytesPerSec = rate * wfx.nBlockAlign;
    t.format.resize(formatBytes);
    std::memcpy(t.format.data(), &wfx, std::min<size_t>(formatBytes, sizeof wfx));
    t.mt.majortype = MEDIATYPE_Audio;
    t.mt.subtype = MEDIASUBTYPE_PCM;
    t.mt.bFixedSizeSamples = TRUE;
    t.mt.lSampleSize = wfx.nBlockAlign;
    t.mt.formattype = FORMAT_WaveFormatEx;
    t.mt.cbFormat = formatBytes;
    t.mt.pbFormat = t.format.empty() ? nullptr : t.format.data();
    // If the return copies, the copy constructor points pbFormat at the new block instead of the
    // dying one.
    return t;
}

TestMediaType TestMediaType::Extensible(DWORD rate, WORD channels, WORD bits) {
    // Asking for the larger block here also sets cbFormat to 40, so only the contents have to be
    // replaced below.
    TestMediaType t = Pcm(rate, channels, bits, sizeof(WAVEFORMATEXTENSIBLE));
    WAVEFORMATEXTENSIBLE ext = {};
    std::memcpy(&ext, t.format.data(), sizeof(WAVEFORMATEX));
    ext.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    // cbSize counts just the bytes after the WAVEFORMATEX: 40 - 18 = 22.
    ext.Format.cbSize = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);
    ext.Samples.wValidBitsPerSample = bits;
    // Every channel count other than one gets the left and right mask.
    ext.dwChannelMask = channels == 1 ? SPEAKER_FRONT_CENTER : (SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT);
    ext.SubFormat = MEDIASUBTYPE_PCM;  // the same identifier as the wave subformat
    std::memcpy(t.format.data(), &ext, sizeof ext);
    t.mt.pbFormat = t.format.data();
    return t;
}

SamplePool::SamplePool(long bufferBytes, long count) {
    HRESULT hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IMemAllocator, allocator.PutVoid());
    EXPECT_EQ(hr, S_OK);
    // The allocator stays empty, which Ready() reports to the caller.
    if (FAILED(hr)) return;
    // The fields are buffer count, buffer size, alignment and prefix, in that order.
    ALLOCATOR_PROPERTIES wanted = {count, bufferBytes, 1, 0};
    ALLOCATOR_PROPERTIES actual = {};
    EXPECT_EQ(allocator->SetProperties(&wanted, &actual), S_OK);
    // The allocator hands out buffers only after Commit, and the properties have to be set before
    // it.
    EXPECT_EQ(allocator->Commit(), S_OK);
}

SamplePool::~SamplePool() {
    if (allocator) allocator->Decommit();
}

ComPtr<IMediaSample> SamplePool::Make(const uint8_t* bytes, long size, REFERENCE_TIME start,
                                      REFERENCE_TIME stop, bool withTimes) {
    ComPtr<IMediaSample> sample;
    // With no flags GetBuffer waits for a free buffer, so a thread that keeps all count samples
    // and asks for another blocks itself.
    EXPECT_EQ(allocator->GetBuffer(sample.Put(), nullptr, nullptr, 0), S_OK);
    if (!sample) return sample;
    BYTE* data = nullptr;
    EXPECT_EQ(sample->GetPointer(&data), S_OK);
    // A chunk has to fit the bufferBytes the pool was built with.
    EXPECT_LE(size, sample->GetSize());
    // An empty sample never touches bytes, which may then be null.
    if (size > 0) std::memcpy(data, bytes, static_cast<size_t>(size));
    // Buffers have a fixed size, so a short last chunk is recognized only by this length.
    EXPECT_EQ(sample->SetActualDataLength(size), S_OK);
    if (withTimes) {
        EXPECT_EQ(sample->SetTime(&start, &stop), S_OK);
    } else {
        // Null pointers mark the sample as having no times.
        sample->SetTime(nullptr, nullptr);
    }
    return sample;
}

std::string SignalPath(const std::string& name) {
    return std::string(HARKWAVE_CONFORMANCE_DIR) + "/signals/" + name;
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    // Stream buffer iterators copy every byte, whitespace included; binary mode keeps line endings
    // as they are. A missing file yields an empty string besides the failure.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    EXPECT_TRUE(out.good()) << path;
}

WavFile ReadWav(const std::string& path) {
    WavFile wav;
    const std::string bytes = ReadFileBytes(path);
    auto u32 = [&](size_t at) {
        uint32_t v = 0;
        // Fields can lie at any offset, so they are copied out rather than read through a cast
        // pointer. The file's little-endian order matches the Windows host's.
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    auto u16 = [&](size_t at) {
        uint16_t v = 0;
        std::memcpy(&v, bytes.data() + at, 2);
        return v;
    };
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        ADD_FAILURE() << "not a WAV file: " << path;
        return wav;
    }
    // Walks the chunks after the 12-byte RIFF header; each has a 4-byte id and a 4-byte size.
    // Unknown ids are skipped, so the order and extra chunks don't matter.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const size_t size = u32(at + 4);
        const size_t body = at + 8;
        if (id == "fmt ") {
            wav.channels = u16(body + 2);
            wav.rate = u32(body + 4);
            wav.bits = u16(body + 14);
        } else if (id == "data") {
            // A data chunk that claims more than the file holds is cut at the end of the file.
            const size_t end = std::min(bytes.size(), body + size);
            wav.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(body),
                            bytes.begin() + static_cast<std::ptrdiff_t>(end));
        }
        // Chunks are padded to even length and the size leaves the pad byte out: a size of 5 moves
        // on by 8 + 5 + 1 = 14.
        at = body + size + (size & 1);
    }
    return wav;
}

std::wstring WindowsPath(const std::string& path) {
    std::wstring out = path.empty() || path[0] != '/' ? L"" : L"Z:";
    // Going through unsigned char keeps bytes above 127 from turning into negative values.
    // "/tmp/a" becomes "Z:\tmp\a"; a relative path gets no drive.
    for (char c : path) out += c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
    return out;
}

std::string MakeTempFolder(const std::string& name) {
    char base[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, base);
    // The process id keeps parallel test programs apart; within one process, the same name gives
    // the same folder.
    std::string folder = std::string(base) + "harkwave-" + name + "-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

void FeedThroughPin(IMemInputPin* input, const std::vector<uint8_t>& data, long chunk) {
    SamplePool pool(chunk, 2);
    ASSERT_TRUE(pool.Ready());
    // With 100000 bytes and a chunk of 44100 the samples hold 44100, 44100 and 11800 bytes. They
    // carry no times. A failed assertion leaves only this function, so the caller goes on.
    for (size_t at = 0; at < data.size(); at += static_cast<size_t>(chunk)) {
        const long size = static_cast<long>(std::min(data.size() - at, static_cast<size_t>(chunk)));
        ComPtr<IMediaSample> sample = pool.Make(data.data() + at, size);
        ASSERT_TRUE(sample);
        ASSERT_EQ(input->Receive(sample.Get()), S_OK);
    }
}

std::vector<ReportedCall> EngineReport(const std::vector<uint8_t>& data, int32_t n, int32_t channels,
                                       REFERENCE_TIME start, REFERENCE_TIME stop, uint32_t cookie) {
    CAudioAnalyzer analyzer;
    analyzer.Configure(n, channels);
    // The length passed is in bytes, although the pointer is to 16-bit samples.
    analyzer.ProcessSamples(reinterpret_cast<const int16_t*>(data.data()),
                            static_cast<int64_t>(data.size()));
    analyzer.SetTimeRange(start, stop);
    analyzer.CommitSegment();
    analyzer.SmoothClasses();
    RecordingReceiver receiver;
    analyzer.ReportSegments(&receiver, cookie);
    return receiver.calls;
}

// Stops before the range, commit and smoothing steps of EngineReport, so it gives the seconds as
// the engine first lists them.
std::vector<SecondResult> EngineSeconds(const std::vector<uint8_t>& data, int32_t n, int32_t channels) {
    CAudioAnalyzer analyzer;
    analyzer.Configure(n, channels);
    analyzer.ProcessSamples(reinterpret_cast<const int16_t*>(data.data()),
                            static_cast<int64_t>(data.size()));
    return analyzer.SecondResults();
}

HRESULT ConnectUpstream(TestFilter& filter, FakeOutputPin& upstream, const TestMediaType& type) {
    // The fake pin's own Connect is not implemented, so the input side is called directly, as a
    // connecting output pin would do.
    return filter.pin->ReceiveConnection(&upstream, &type.mt);
}
