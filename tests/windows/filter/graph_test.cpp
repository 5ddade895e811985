// The filter in a real graph: the system's file source and WAVE parser,
// connected to our pin by the graph builder, run to EC_COMPLETE; the host
// cycle's report must equal the engine's for the same file, bit for bit.
#include <gtest/gtest.h>
#include <control.h>
#include <evcode.h>
#include <dshow.h>

#include <fstream>

#include "tests/windows/filter/test_support.h"

namespace {

// Plays four WAVE files in turn, each through a newly built graph that ends in the filter under
// test. After playback has stopped, the filter's control interface is called in a fixed order:
// sink, range, commit, report. The sink is declared outside the graph's scope, so its record is
// compared once graph and filter are released. It must match both the engine run directly on the
// file's samples and a stored CSV report.
constexpr REFERENCE_TIME kSecond = 10000000;

// A sound file and its expected report, both as names that SignalPath turns into paths.
struct Signal {
    const char* file;
    const char* report;
};

// Gives an empty pointer if the pins cannot be enumerated or none is an output.
ComPtr<IPin> FirstOutputPin(IBaseFilter* filter) {
    ComPtr<IEnumPins> pins;
    ComPtr<IPin> found;
    if (FAILED(filter->EnumPins(pins.Put()))) return found;
    IPin* pin = nullptr;
    // Next returns each pin with a reference. The first output pin's reference passes to found
    // without an AddRef; the others are released here, or they would leak.
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION dir;
        pin->QueryDirection(&dir);
        if (dir == PINDIR_OUTPUT && !found) {
            *found.Put() = pin;
        } else {
            pin->Release();
        }
    }
    return found;
}

// The rows hold a time and a value; the cookie and the constant 64 are added so that whole calls
// compare.
std::vector<ReportedCall> ReportCsv(const std::string& path, uint32_t cookie) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    std::vector<ReportedCall> calls;
    long long time = 0;
    long value = 0;
    char comma = 0;
    while (in >> time >> comma >> value) calls.push_back({cookie, 64, time, static_cast<int32_t>(value)});
    return calls;
}

class GraphTest : public ::testing::TestWithParam<Signal> {
protected:
    void SetUp() override { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    void TearDown() override { CoUninitialize(); }
};

TEST_P(GraphTest, WaveFileRunToCompletionReportsAsTheEngine) {
    const std::string path = SignalPath(GetParam().file);
    const WavFile wav = ReadWav(path);
    ASSERT_FALSE(wav.data.empty());
    // A frame is 0.02 s long: 882 samples at 44100 per second, 960 at 48000.
    const auto n = static_cast<int32_t>(static_cast<double>(wav.rate) * 0.02);
    const int64_t bytesPerSecond = static_cast<int64_t>(wav.rate) * wav.channels * 2;
    // The integer division comes first and drops a partial second: 900000 bytes at 176400 per
    // second give 5, so the range ends at 5 s and not at 5.1 s.
    const REFERENCE_TIME stop = static_cast<int64_t>(wav.data.size()) / bytesPerSecond * kSecond;

    RecordingSink sink;
    {
        ComPtr<IGraphBuilder> graph;
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                   graph.PutVoid()),
                  S_OK);
        TestFilter filter;
        ASSERT_EQ(graph->AddFilter(filter.base.Get(), L"Harkwave"), S_OK);
        ComPtr<IBaseFilter> source;
        ASSERT_EQ(graph->AddSourceFilter(WindowsPath(path).c_str(), L"Source", source.Put()), S_OK);
        ComPtr<IPin> sourceOut = FirstOutputPin(source.Get());
        ASSERT_TRUE(sourceOut);
        // The graph builder puts the WAVE parser between the two.
        ASSERT_EQ(graph->Connect(sourceOut.Get(), filter.pin.Get()), S_OK);

        AM_MEDIA_TYPE type = {};
        ASSERT_EQ(filter.pin->ConnectionMediaType(&type), S_OK);
        EXPECT_TRUE(IsEqualGUID(type.subtype, MEDIASUBTYPE_PCM));
        // ConnectionMediaType hands the caller a copy, so its format block and its pUnk reference
        // must be given back here.
        CoTaskMemFree(type.pbFormat);
        if (type.pUnk) type.pUnk->Release();

        // Position requests reach the parser through our pass-through.
        ComPtr<IMediaSeeking> seeking;
        ASSERT_EQ(filter.base.As(IID_IMediaSeeking, &seeking), S_OK);
        LONGLONG duration = 0;
        EXPECT_EQ(seeking->GetDuration(&duration), S_OK);
        // Allows a hundredth of a second, as the parser's duration need not equal the quotient to
        // the last unit.
        EXPECT_NEAR(static_cast<double>(duration),
                    static_cast<double>(wav.data.size()) * kSecond / static_cast<double>(bytesPerSecond),
                    kSecond / 100.0);

        ComPtr<IMediaControl> control;
        ComPtr<IMediaEvent> events;
        ASSERT_EQ(graph.As(IID_IMediaControl, &control), S_OK);
        ASSERT_EQ(graph.As(IID_IMediaEvent, &events), S_OK);
        // Run may return S_FALSE while the graph is still changing state, which is a success too.
        ASSERT_TRUE(SUCCEEDED(control->Run()));
        long code = 0;
        // Waits at most 60 seconds, so a graph that never completes fails the test and does not
        // hang it.
        EXPECT_EQ(events->WaitForCompletion(60000, &code), S_OK);
        EXPECT_EQ(code, EC_COMPLETE);
        EXPECT_EQ(control->Stop(), S_OK);

        // The graph is stopped by now, so no further sample can arrive between the commit and the
        // report.
        ASSERT_EQ(filter.control->SetResultSink(&sink, 42), S_OK);
        ASSERT_EQ(filter.control->SetTimeRange(0, stop), S_OK);
        ASSERT_EQ(filter.control->CommitSegment(), S_OK);
        ASSERT_EQ(filter.control->ReportResults(), S_OK);
    }
    // Keeps two empty lists from passing as equal below.
    EXPECT_FALSE(sink.calls.empty());
    EXPECT_EQ(sink.calls, EngineReport(wav.data, n, wav.channels, 0, stop, 42));
    EXPECT_EQ(sink.calls, ReportCsv(SignalPath(GetParam().report), 42));
}

// Covers both accepted sample rates, with stereo files at 44100 and mono files at 48000.
INSTANTIATE_TEST_SUITE_P(Signals, GraphTest,
                         ::testing::Values(Signal{"music-44100-stereo.wav", "music-44100-stereo.report.csv"},
                                           Signal{"speech-48000-mono.wav", "speech-48000-mono.report.csv"},
                                           Signal{"mix-48000-mono.wav", "mix-48000-mono.report.csv"},
                                           Signal{"tone-44100-stereo.wav", "tone-44100-stereo.report.csv"}));

}  // namespace
