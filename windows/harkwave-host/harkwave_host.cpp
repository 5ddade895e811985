// harkwave-host.exe [--csv] [--system-source] FILE
//
// The Windows form of the main job, and the worked example of a host: create
// the filter by class identifier, connect a file to it in a filter graph, play
// the file as one stretch, and have the filter report every second to our
// result sink.
//
// A 16-bit PCM WAV or RF64 file goes through this program's own source filter,
// which reads files of any size; anything else (A-law, float, MP3 ...) through
// the system's file source and the parser and decoders the graph picks, and
// the program says what they converted. --system-source takes the system's
// path for every file (to compare the two).
//
// The cycle through IAudioAnalysisControl for one stretch:
//   SetResultSink, SetTimeRange(start, stop), play, CommitSegment, ResetAnalysis;
// and after the last stretch ReportResults, which calls AddResult per second.
#include <windows.h>
#include <dshow.h>
#include <wrl/client.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "input/byte_source.h"
#include "windows/harkwave-host/audio_format_text.h"
#include "windows/harkwave-host/graph_path.h"
#include "harkwave/harkwave.h"
#include "host/host_units.h"
#include "input/wav_reader.h"
#include "windows/harkwave-host/wav_source_filter.h"

using Microsoft::WRL::ComPtr;

namespace {

// Our result sink: prints each reported second. The header's base class
// answers everything but AddResult.
class ResultPrinter : public CAnalysisResultSinkBase {
public:
    explicit ResultPrinter(bool csvOutput) : csv(csvOutput) {}

    // value = (class - 1) * 100 + confidence in percent
    HRESULT STDMETHODCALLTYPE AddResult(DWORD, LONG, REFERENCE_TIME time, LONG value) override {
        if (csv)
            std::printf("%" PRId64 ",%ld\n", static_cast<int64_t>(time), static_cast<long>(value));
        else
            std::printf("%8" PRId64 " s  class %ld  confidence %ld%%\n", static_cast<int64_t>(time / kUnitsPerSecond),
                        static_cast<long>(value / 100 + 1), static_cast<long>(value % 100));
        return S_OK;
    }

private:
    const bool csv;
};

int Fail(const char* what, HRESULT hr) {
    std::fprintf(stderr, "harkwave-host: %s failed (0x%08lX)\n", what, static_cast<unsigned long>(hr));
    return 1;
}

// What the file holds by its own header, before any filter of the graph.
struct FileAudio {
    bool refused = false;  // a WAV file that yields no audio
    bool pcm16Wav = false;  // 16-bit PCM WAV or RF64: our own source reads it
    LONGLONG duration = 0;  // of a WAV file's data by its header, 0 when not known
    std::string encoding;  // DescribeEncoding's words, or the kind of a file that is not WAV
};

// "MP3", "Ogg", "FLAC" by the first bytes, for the message when the graph decodes it.
std::string FileKind(const unsigned char* head, size_t n) {
    if (n >= 3 && std::memcmp(head, "ID3", 3) == 0) return "MP3";
    if (n >= 2 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0) return "MPEG audio";
    if (n >= 4 && std::memcmp(head, "OggS", 4) == 0) return "Ogg";
    if (n >= 4 && std::memcmp(head, "fLaC", 4) == 0) return "FLAC";
    return "a file that is not WAV";
}

// A WAV file whose header says it holds no audio (no data chunk, a truncated
// or damaged header) is refused here, as harkwave refuses it: the system's
// parser would connect it and deliver nothing. Other files (MP3, ...) and WAV
// files in other encodings are the graph's to read.
FileAudio ExamineFile(const wchar_t* file) {
    FileAudio audio;
    std::FILE* stream = _wfopen(file, L"rb");
    if (!stream) return audio;  // the graph says why it cannot open it
    unsigned char head[4] = {};
    const size_t n = std::fread(head, 1, sizeof head, stream);
    audio.encoding = FileKind(head, n);
    std::rewind(stream);
    FileByteSource source(stream);
    WavReader reader(source);
    const WavStatus status = reader.ReadHeader();
    const uint64_t bytes = status == WavStatus::kOk ? WavDataBytes(stream, reader) : 0;
    std::fclose(stream);
    if (status == WavStatus::kOk) {
        const WavFormat& format = reader.Format();
        if (format.blockAlign > 0 && format.sampleRate > 0) {
            const uint64_t frames = bytes / format.blockAlign;
            audio.duration = FramesToUnits(frames, static_cast<int32_t>(format.sampleRate));
        }
        audio.encoding = DescribeEncoding(format.encoding, format.validBits, format.sampleRate, format.channels);
        audio.pcm16Wav = format.encoding == kWaveFormatPcm && format.validBits == 16 && format.bitsPerSample == 16;
    } else if (status != WavStatus::kNotWav) {
        std::fprintf(stderr, "harkwave-host: %ls: cannot analyse: %s\n", file, DescribeWavStatus(status));
        audio.refused = true;
    }
    return audio;
}

// The filter from the registered server, or else from harkwave.dll beside
// this program, whose class factory we ask directly.
HRESULT CreateFilter(ComPtr<IBaseFilter>& filter) {
    HRESULT hr = CoCreateInstance(CLSID_AudioAnalysisFilter, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&filter));
    if (hr != REGDB_E_CLASSNOTREG) return hr;

    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return E_FAIL;
    wchar_t* name = std::wcsrchr(path, L'\\');
    name = name ? name + 1 : path;
    if (static_cast<size_t>(name - path) + std::wcslen(L"harkwave.dll") >= MAX_PATH) return E_FAIL;
    std::wcscpy(name, L"harkwave.dll");
    HMODULE server = LoadLibraryW(path);  // stays loaded until the process ends
    if (!server) return hr;
    using GetClassObjectFunction = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    auto getClassObject = reinterpret_cast<GetClassObjectFunction>(
        reinterpret_cast<void*>(GetProcAddress(server, "DllGetClassObject")));
    if (!getClassObject) return hr;
    ComPtr<IClassFactory> factory;
    hr = getClassObject(CLSID_AudioAnalysisFilter, IID_PPV_ARGS(&factory));
    if (FAILED(hr)) return hr;
    return factory->CreateInstance(nullptr, IID_PPV_ARGS(&filter));
}

HRESULT FindPin(IBaseFilter* filter, PIN_DIRECTION wanted, ComPtr<IPin>& pin) {
    ComPtr<IEnumPins> pins;
    HRESULT hr = filter->EnumPins(&pins);
    if (FAILED(hr)) return hr;
    while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        PIN_DIRECTION direction;
        if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == wanted) return S_OK;
    }
    pin.Reset();
    return VFW_E_NOT_FOUND;
}

int Analyse(const wchar_t* file, const FileAudio& audio, bool systemSource, bool csv) {
    ComPtr<IBaseFilter> filter;
    HRESULT hr = CreateFilter(filter);
    if (FAILED(hr)) return Fail("creating the Harkwave filter", hr);
    ComPtr<IAudioAnalysisControl> control;
    hr = filter.As(&control);
    if (FAILED(hr)) return Fail("asking for IAudioAnalysisControl", hr);

    ComPtr<IGraphBuilder> graph;
    hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&graph));
    if (FAILED(hr)) return Fail("creating the filter graph", hr);
    hr = graph->AddFilter(filter.Get(), L"Harkwave");
    if (FAILED(hr)) return Fail("adding the filter to the graph", hr);
    ComPtr<IPin> analysisInput;
    if (FAILED(hr = FindPin(filter.Get(), PINDIR_INPUT, analysisInput))) return Fail("finding the input pin", hr);

    LONGLONG duration = 0;
    ComPtr<IBaseFilter> source;
    ComPtr<IPin> sourceOutput;
    if (audio.pcm16Wav && !systemSource) {
        // Our own source -> Harkwave: 16-bit PCM WAV and RF64 of any size.
        WavSourceInfo info;
        std::string reason;
        hr = CreateWavSource(file, &source, &info, &reason);
        if (hr == E_FAIL) {
            std::fprintf(stderr, "harkwave-host: %ls: cannot analyse: %s\n", file, reason.c_str());
            return 1;
        }
        if (FAILED(hr)) return Fail("opening the file", hr);
        hr = graph->AddFilter(source.Get(), L"WAV source");
        if (FAILED(hr)) return Fail("adding the source to the graph", hr);
        if (FAILED(hr = FindPin(source.Get(), PINDIR_OUTPUT, sourceOutput))) return Fail("finding the source pin", hr);
        hr = graph->ConnectDirect(sourceOutput.Get(), analysisInput.Get(), &info.type);
        const auto* wave = reinterpret_cast<const WAVEFORMATEX*>(info.type.pbFormat);
        if (FAILED(hr)) {
            std::fprintf(stderr,
                         "harkwave-host: %ls: cannot analyse: the filter takes 44100 or 48000 Hz, 1 or 2 channels, "
                         "not %s (0x%08lX)\n",
                         file, audio.encoding.c_str(), static_cast<unsigned long>(hr));
            return 1;
        }
        // The whole file is one stretch: 0 to its input frames * 10^7 / rate.
        duration = FramesToUnits(info.frames, static_cast<int32_t>(wave->nSamplesPerSec));
    } else {
        // The system's file source -> the parser and decoders the graph picks -> Harkwave.
        hr = graph->AddSourceFilter(file, L"Source", &source);
        if (FAILED(hr)) return Fail("opening the file", hr);
        if (FAILED(hr = FindPin(source.Get(), PINDIR_OUTPUT, sourceOutput))) return Fail("finding the source pin", hr);
        hr = graph->Connect(sourceOutput.Get(), analysisInput.Get());
        if (FAILED(hr)) {
            std::fprintf(stderr,
                         "harkwave-host: %ls: cannot analyse: no audio that the system's filters can turn into "
                         "16-bit PCM at 44100 or 48000 Hz, 1 or 2 channels (connecting failed, 0x%08lX)\n",
                         file, static_cast<unsigned long>(hr));
            return 1;
        }
        // Say so when the file's audio was not what the filter analyses (A-law,
        // float, MP3 ...) and a decoder of the system made 16-bit PCM of it.
        const std::string conversion = DescribeConversion(audio.encoding, UpstreamPath(analysisInput.Get()));
        if (!conversion.empty()) std::fprintf(stderr, "harkwave-host: %ls: %s\n", file, conversion.c_str());

        // The duration the parser reports through the filter's position
        // pass-through: input frames * 10^7 / rate. SetTimeRange keeps whole
        // seconds only, and a frame lasts far longer than any rounding of the
        // parser's, so the stretch is the file's whole seconds.
        ComPtr<IMediaSeeking> seeking;
        hr = filter.As(&seeking);
        if (SUCCEEDED(hr)) hr = seeking->GetDuration(&duration);
        if (FAILED(hr)) return Fail("reading the file's duration", hr);
    }

    ResultPrinter printer(csv);
    control->SetResultSink(&printer, 0);
    control->SetTimeRange(0, duration);

    ComPtr<IMediaControl> media;
    ComPtr<IMediaEvent> events;
    hr = graph.As(&media);
    if (SUCCEEDED(hr)) hr = graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(events.GetAddressOf()));
    if (FAILED(hr)) return Fail("controlling the graph", hr);
    hr = media->Run();
    if (FAILED(hr)) return Fail("running the graph", hr);
    long code = 0;
    hr = events->WaitForCompletion(INFINITE, &code);
    media->Stop();
    if (FAILED(hr) || code != EC_COMPLETE) return Fail("playing the file", FAILED(hr) ? hr : E_FAIL);

    // A parser that stops early still ends the stream: the results are then
    // reported, but not as a success. (Under Wine the system's WAVE parser
    // delivers nothing past the first 2 GiB of data.) Decoders may round the
    // end by a little, hence the margin of a second or half a percent.
    // The file's own header says how long it is, where the parser may not.
    REFERENCE_TIME reached = 0;
    control->GetLastSampleTime(&reached);
    const LONGLONG expected = audio.duration > duration ? audio.duration : duration;
    const LONGLONG margin = expected / 200 > kUnitsPerSecond ? expected / 200 : kUnitsPerSecond;
    const bool shortened = expected - reached > margin;
    if (shortened)
        std::fprintf(stderr, "harkwave-host: %ls: the graph delivered only %.1f s of the file's %.1f s of audio\n",
                     file, static_cast<double>(reached) / kUnitsPerSecond, static_cast<double>(expected) / kUnitsPerSecond);

    control->CommitSegment();
    control->ResetAnalysis();
    if (csv) std::printf("time,value\n");
    hr = control->ReportResults();
    if (FAILED(hr)) return Fail("reporting the results", hr);
    // Results that did not all reach standard output (a full disk, a closed
    // pipe) are no success.
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const int reason = errno;
        std::fprintf(stderr, "harkwave-host: cannot write to standard output%s%s\n", reason ? ": " : "",
                     reason ? std::strerror(reason) : "");
        return 1;
    }
    return shortened ? 1 : 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    bool csv = false;
    bool systemSource = false;  // the system's source and parser even for 16-bit PCM WAV
    const wchar_t* file = nullptr;
    bool usage = false;
    for (int i = 1; i < argc; ++i) {
        if (std::wcscmp(argv[i], L"--csv") == 0)
            csv = true;
        else if (std::wcscmp(argv[i], L"--system-source") == 0)
            systemSource = true;
        else if (file)
            usage = true;
        else
            file = argv[i];
    }
    if (!file || usage) {
        std::fprintf(stderr, "usage: harkwave-host [--csv] [--system-source] FILE\n");
        return 2;
    }
    _setmode(_fileno(stdout), _O_BINARY);  // LF line ends, as on every other platform

    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return Fail("initialising COM", E_FAIL);
    const FileAudio audio = ExamineFile(file);
    if (audio.refused) return 1;
    int status = Analyse(file, audio, systemSource, csv);
    CoUninitialize();
    return status;
}
