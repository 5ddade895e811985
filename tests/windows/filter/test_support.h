// Fixtures for the filter tests: the filter made through its creation
// function, stand-ins for the graph and for an upstream pin, a recording
// result sink, PCM media types, media samples from the system allocator, and
// WAV files read for the engine fed directly.
#ifndef HARKWAVE_TESTS_WINDOWS_FILTER_TEST_SUPPORT_H
#define HARKWAVE_TESTS_WINDOWS_FILTER_TEST_SUPPORT_H

#include <windows.h>
#include <strmif.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/windows/filter/com_ptr.h"
#include "windows/filter/audio_analysis_filter.h"
#include "harkwave/harkwave.h"
#include "results/result_receiver.h"

// One AddResult call, as the sink or the engine's receiver saw it.
struct ReportedCall {
    uint32_t cookie;
    int32_t constant;
    int64_t time;
    int32_t value;
    bool operator==(const ReportedCall& o) const {
        return cookie == o.cookie && constant == o.constant && time == o.time && value == o.value;
    }
};

inline void PrintTo(const ReportedCall& c, std::ostream* os) {
    *os << "{cookie " << c.cookie << ", " << c.constant << ", time " << c.time << ", value " << c.value << "}";
}

// The filter with its interfaces; released (and destroyed) with the fixture.
struct TestFilter {
    TestFilter();
    CAudioAnalysisFilter* object = nullptr;  // not counted: base holds the reference
    ComPtr<IBaseFilter> base;
    ComPtr<IAudioAnalysisControl> control;
    ComPtr<IPin> pin;
    ComPtr<IMemInputPin> input;
};

// A graph that only receives events: IFilterGraph (all E_NOTIMPL) and IMediaEventSink.
class FakeGraph : public IFilterGraph, public IMediaEventSink {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs)); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(InterlockedDecrement(&refs)); }

    HRESULT STDMETHODCALLTYPE AddFilter(IBaseFilter*, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RemoveFilter(IBaseFilter*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFilters(IEnumFilters**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FindFilterByName(LPCWSTR, IBaseFilter**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ConnectDirect(IPin*, IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reconnect(IPin*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Disconnect(IPin*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetDefaultSyncSource() override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE Notify(LONG code, LONG_PTR param1, LONG_PTR param2) override;

    LONG refs = 1;
    int completeEvents = 0;
    LONG_PTR lastParam1 = 0;
    LONG_PTR lastParam2 = 0;
};

// An upstream pin: connects to an input pin and answers IMediaSeeking's
// GetDuration with kDuration (everything else E_NOTIMPL).
class FakeOutputPin : public IPin, public IMediaSeeking {
public:
    static constexpr LONGLONG kDuration = 1234567890;
    explicit FakeOutputPin(PIN_DIRECTION dir = PINDIR_OUTPUT) : direction(dir) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs)); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(InterlockedDecrement(&refs)); }

    HRESULT STDMETHODCALLTYPE Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Disconnect() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ConnectedTo(IPin**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* dir) override {
        *dir = direction;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryId(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EndOfStream() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE BeginFlush() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EndFlush() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE GetCapabilities(DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CheckCapabilities(DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsFormatSupported(const GUID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryPreferredFormat(GUID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTimeFormat(GUID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsUsingTimeFormat(const GUID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTimeFormat(const GUID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDuration(LONGLONG* duration) override {
        *duration = kDuration;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetStopPosition(LONGLONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCurrentPosition(LONGLONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ConvertTimeFormat(LONGLONG*, const GUID*, LONGLONG, const GUID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetPositions(LONGLONG*, DWORD, LONGLONG*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPositions(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetAvailable(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetRate(double) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRate(double*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPreroll(LONGLONG*) override { return E_NOTIMPL; }

    LONG refs = 1;

private:
    PIN_DIRECTION direction;
};

// Records every AddResult; the reserved entries fail the test if called.
class RecordingSink : public IAnalysisResultSink {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE Reserved1() override { return Unexpected(); }
    HRESULT STDMETHODCALLTYPE Reserved2() override { return Unexpected(); }
    HRESULT STDMETHODCALLTYPE Reserved3() override { return Unexpected(); }
    HRESULT STDMETHODCALLTYPE Reserved4() override { return Unexpected(); }
    HRESULT STDMETHODCALLTYPE Reserved5() override { return Unexpected(); }
    HRESULT STDMETHODCALLTYPE Reserved6() override { return Unexpected(); }
    HRESULT STDMETHODCALLTYPE Reserved7() override { return Unexpected(); }
    HRESULT STDMETHODCALLTYPE Reserved8() override { return Unexpected(); }
    HRESULT STDMETHODCALLTYPE Reserved9() override { return Unexpected(); }
    HRESULT STDMETHODCALLTYPE Reserved10() override { return Unexpected(); }
    HRESULT STDMETHODCALLTYPE Reserved11() override { return Unexpected(); }
    HRESULT STDMETHODCALLTYPE AddResult(DWORD cookie, LONG constant, REFERENCE_TIME time,
                                        LONG value) override {
        calls.push_back({cookie, constant, time, value});
        return S_OK;
    }
    std::vector<ReportedCall> calls;
    int unexpected = 0;

private:
    HRESULT Unexpected() {
        ++unexpected;
        return E_UNEXPECTED;
    }
};

// The engine's receiver, recording as RecordingSink does.
class RecordingReceiver : public ResultReceiver {
public:
    void AddResult(uint32_t cookie, int32_t constant, int64_t time, int32_t value) override {
        calls.push_back({cookie, constant, time, value});
    }
    std::vector<ReportedCall> calls;
};

// An AM_MEDIA_TYPE with its own format block.
struct TestMediaType {
    TestMediaType() = default;
    TestMediaType(const TestMediaType& o) : mt(o.mt), format(o.format) { Repoint(o); }
    TestMediaType& operator=(const TestMediaType& o) {
        mt = o.mt;
        format = o.format;
        Repoint(o);
        return *this;
    }
    AM_MEDIA_TYPE mt = {};
    std::vector<BYTE> format;
    // 16-bit or other PCM as a WAVEFORMATEX of formatBytes bytes (at most 18).
    static TestMediaType Pcm(DWORD rate, WORD channels, WORD bits, ULONG formatBytes = 18);
    // The same fields inside a WAVEFORMATEXTENSIBLE (40 bytes).
    static TestMediaType Extensible(DWORD rate, WORD channels, WORD bits);

private:
    // A copy points at its own format block (or keeps a deliberate null or foreign one).
    void Repoint(const TestMediaType& o) {
        if (o.mt.pbFormat && o.mt.pbFormat == o.format.data()) mt.pbFormat = format.data();
    }
};

// Media samples from the system memory allocator.
class SamplePool {
public:
    SamplePool(long bufferBytes, long count);
    ~SamplePool();
    // A sample holding bytes; with times when withTimes.
    ComPtr<IMediaSample> Make(const uint8_t* bytes, long size, REFERENCE_TIME start = 0,
                              REFERENCE_TIME stop = 0, bool withTimes = false);
    bool Ready() const { return static_cast<bool>(allocator); }

private:
    ComPtr<IMemAllocator> allocator;
};

struct WavFile {
    DWORD rate = 0;
    WORD channels = 0;
    WORD bits = 0;
    std::vector<uint8_t> data;
};
std::string SignalPath(const std::string& name);
WavFile ReadWav(const std::string& path);
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
// A Windows path for a Unix path (Wine maps / to Z:).
std::wstring WindowsPath(const std::string& path);
// A fresh empty folder under the temporary folder.
std::string MakeTempFolder(const std::string& name);

// Feeds data through the pin in samples of chunk bytes; every call must answer S_OK.
void FeedThroughPin(IMemInputPin* input, const std::vector<uint8_t>& data, long chunk);

// The engine fed directly: configured with (n, channels), all data in one block,
// then the host cycle: range, commit, smooth, report.
std::vector<ReportedCall> EngineReport(const std::vector<uint8_t>& data, int32_t n, int32_t channels,
                                       REFERENCE_TIME start, REFERENCE_TIME stop, uint32_t cookie);
std::vector<SecondResult> EngineSeconds(const std::vector<uint8_t>& data, int32_t n, int32_t channels);

// Connects the filter's pin to the fake upstream pin with the type.
HRESULT ConnectUpstream(TestFilter& filter, FakeOutputPin& upstream, const TestMediaType& type);

#endif
