// harkwave.analyze(path), load_result_file and save_result_file: files in,
// through the command line's own readers, and the command line's host cycle
// (range 0 to the input's length, commit, reset, smooth, report), so that
// every number is the one `harkwave` prints. Reading and analysing run
// without the GIL.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>
#include <utility>
#include <vector>

#include "bindings.h"
#include "harkwave/segment.h"
#include "input_description.h"
#include "numpy_records.h"
#include "pcm_input.h"
#include "results/commit_segment.h"
#include "results/result_file_writer.h"
#include "safe_file/safe_file.h"

namespace py = pybind11;

namespace {

constexpr size_t kReadBlockBytes = 1 << 20;

struct PyInputFormat {
    std::string container;
    std::string codec;
    int64_t sampleRate = 0;
    int32_t channels = 0;
    std::string sampleFormat;
    bool converted = false;
    int32_t analysedSampleRate = 0;
    int32_t analysedChannels = 0;
    std::string description;
};

struct PyAnalysis {
    std::string name;
    py::array seconds;
    py::array calls;
    py::array segments;
    py::list store;
    PyInputFormat format;
    double audioSeconds = 0.0;
    std::vector<std::string> warnings;
};

struct PyResultFile {
    std::string name;
    py::array calls;
    py::array segments;
    py::list store;
};

// What a file gave, gathered without the GIL.
struct FileOutcome {
    std::vector<harkwave_second> seconds;
    std::vector<harkwave_call> calls;
    std::vector<SegmentData> store;
    InputDescription description;
    uint64_t bytes = 0;
    std::vector<std::string> warnings;
};

std::string DisplayName(const std::string& path) { return path == "-" ? "(standard input)" : path; }

FileOutcome AnalyzeFile(const std::string& path, const PcmInputOptions& options, bool smooth) {
    const std::string name = DisplayName(path);
    FileOutcome outcome;
    PcmInput input;
    std::string error;
    if (!input.Open(path, options, error)) throw HarkwaveError(name + ": " + error);
    if (!input.HeaderWarning().empty()) outcome.warnings.push_back(input.HeaderWarning());
    outcome.description = input.Description();
    const PcmFormat format = input.Format();
    LibraryAnalyzer analyzer(format.sampleRate, format.channels);

    std::vector<unsigned char> block(kReadBlockBytes);
    for (;;) {
        const size_t n = input.Read(block.data(), block.size());
        if (n == 0) break;
        analyzer.ProcessBytes(block.data(), n);
        analyzer.TakeSeconds(outcome.seconds);
        outcome.bytes += n;
    }
    if (input.ReadFailed()) throw HarkwaveError(name + ": read error after " + std::to_string(outcome.bytes) + " bytes");
    if (!input.EndWarning().empty()) outcome.warnings.push_back(input.EndWarning());

    harkwave_analyzer* a = analyzer.get();
    CheckStatus(harkwave_analyzer_set_time_range(a, 0, analyzer.InputTime()));
    if (smooth) CheckStatus(harkwave_analyzer_smooth(a));
    const int committed = harkwave_analyzer_commit(a);
    if (committed == HARKWAVE_ERROR_REFUSED)
        throw HarkwaveError(name + ": too long to be stored as one segment (more than " +
                            std::to_string(kMaxCommitSeconds) + " seconds)");
    CheckStatus(committed);
    CheckStatus(harkwave_analyzer_reset(a));
    CheckStatus(harkwave_analyzer_smooth(a));
    outcome.calls = analyzer.Report();
    outcome.store = analyzer.Store();
    return outcome;
}

PyInputFormat FormatToPython(const std::string& name, const InputDescription& d) {
    PyInputFormat f;
    f.container = d.container;
    f.codec = d.codec;
    f.sampleRate = d.sampleRate;
    f.channels = d.channels;
    f.sampleFormat = d.sampleFormat;
    f.converted = d.converted;
    f.analysedSampleRate = d.analysed.sampleRate;
    f.analysedChannels = d.analysed.channels;
    f.description = ConversionLine(name, d);
    return f;
}

PyAnalysis Analyze(const py::object& pathObject, bool smooth, const py::object& raw, const py::object& stream,
                   bool convert) {
    const std::string path = PathArgument(pathObject);
    PcmInputOptions options;
    options.convert = convert;
    if (!stream.is_none()) options.stream = stream.cast<int>();
    if (!raw.is_none()) {
        auto format = raw.cast<std::pair<int32_t, int32_t>>();
        options.raw = true;
        options.rawFormat.sampleRate = format.first;
        options.rawFormat.channels = format.second;
    }
    FileOutcome outcome;
    {
        py::gil_scoped_release release;
        outcome = AnalyzeFile(path, options, smooth);
    }
    PyAnalysis result;
    result.name = DisplayName(path);
    result.seconds = RecordArray(outcome.seconds);
    result.calls = RecordArray(outcome.calls);
    result.segments = RecordArray(RunsOfCalls(outcome.calls));
    result.store = StoreToPython(outcome.store);
    result.format = FormatToPython(result.name, outcome.description);
    const PcmFormat& analysed = outcome.description.analysed;
    result.audioSeconds = static_cast<double>(outcome.bytes / (2 * static_cast<uint64_t>(analysed.channels))) /
                          static_cast<double>(analysed.sampleRate);
    result.warnings = std::move(outcome.warnings);
    return result;
}

PyResultFile LoadResult(const py::object& pathObject) {
    const std::string path = PathArgument(pathObject);
    std::vector<harkwave_call> calls;
    std::vector<SegmentData> store;
    {
        py::gil_scoped_release release;
        // The store needs an analyzer; its format plays no part.
        LibraryAnalyzer analyzer(48000, 1);
        if (!analyzer.LoadResultFile(path)) throw HarkwaveError(path + ": cannot open the result file");
        calls = analyzer.Report();
        store = analyzer.Store();
    }
    PyResultFile result;
    result.name = path;
    result.calls = RecordArray(calls);
    result.segments = RecordArray(RunsOfCalls(calls));
    result.store = StoreToPython(store);
    return result;
}

void SaveResult(const py::object& pathObject, const py::object& storeObject) {
    const std::string path = PathArgument(pathObject);
    // An Analysis or ResultFile stands for its store.
    py::object items = py::hasattr(storeObject, "store") ? storeObject.attr("store") : storeObject;
    std::vector<Segment> segments;
    for (const py::handle item : items) {
        const PySegment& s = item.cast<const PySegment&>();
        py::array_t<harkwave_record, py::array::c_style | py::array::forcecast> records(s.records);
        Segment segment(s.startSecond, s.stopSecond);
        segment.results.reserve(static_cast<size_t>(records.size()));
        for (py::ssize_t i = 0; i < records.size(); ++i) {
            const harkwave_record& r = records.data()[i];
            segment.results.push_back(SecondResult{r.class_id, r.run_start, r.run_end, r.run_length, r.confidence});
        }
        segments.push_back(std::move(segment));
    }
    py::gil_scoped_release release;
    if (!ResultFileCanHold(segments)) throw HarkwaveError(path + ": the store cannot be written as a result file");
    SafeFile file;
    if (!(file.Open(path) && file.Write(FormatResultFile(segments)) && file.Commit())) {
        throw HarkwaveError(path + ": cannot write the result file" +
                            (file.Error().empty() ? std::string() : ": " + file.Error()));
    }
}

}  // namespace

void BindFileFunctions(py::module_& m) {
    py::class_<PyInputFormat>(m, "InputFormat", "What an analysed file was, and what the engine got.")
        .def_readonly("container", &PyInputFormat::container, "\"WAV\", \"RF64\", \"raw\", \"MP3\", ...")
        .def_readonly("codec", &PyInputFormat::codec, "\"pcm_s16le\", \"mp3\", \"flac\", ...")
        .def_readonly("sample_rate", &PyInputFormat::sampleRate, "Samples per second, as stored.")
        .def_readonly("channels", &PyInputFormat::channels, "Channels, as stored.")
        .def_readonly("sample_format", &PyInputFormat::sampleFormat, "\"16-bit\", \"24-bit\", ...; empty for lossy codecs.")
        .def_readonly("converted", &PyInputFormat::converted, "Whether the engine got the samples after conversion.")
        .def_readonly("analysed_sample_rate", &PyInputFormat::analysedSampleRate, "The rate the engine analysed.")
        .def_readonly("analysed_channels", &PyInputFormat::analysedChannels, "The channels the engine got.")
        .def("__str__", [](const PyInputFormat& f) { return f.description; })
        .def("__repr__", [](const PyInputFormat& f) { return "<InputFormat " + f.description + ">"; });

    py::class_<PyAnalysis>(m, "Analysis", "What harkwave.analyze() found in a file.")
        .def_readonly("name", &PyAnalysis::name, "The file's name as given (\"(standard input)\" for \"-\").")
        .def_readonly("seconds", &PyAnalysis::seconds,
                      "Every completed second: SECOND_DTYPE, the columns of `harkwave features`.")
        .def_readonly("calls", &PyAnalysis::calls,
                      "The report: one (time, value) per stored second, as `harkwave analyze --csv` prints.")
        .def_readonly("segments", &PyAnalysis::segments,
                      "The runs of one class (SEGMENT_DTYPE: start, end in seconds, classId, meanConfidence).")
        .def_readonly("store", &PyAnalysis::store, "The stored segments, what save_result_file writes.")
        .def_readonly("format", &PyAnalysis::format, "The input's format (InputFormat).")
        .def_readonly("audio_seconds", &PyAnalysis::audioSeconds, "Length of the audio analysed, in seconds.")
        .def_readonly("warnings", &PyAnalysis::warnings, "What the command line would print as warnings.")
        .def("__repr__", [](const PyAnalysis& a) {
            return "<Analysis " + a.name + ": " + std::to_string(a.seconds.size()) + " seconds>";
        });

    py::class_<PyResultFile>(m, "ResultFile", "A loaded result file: its store and its report.")
        .def_readonly("name", &PyResultFile::name, "The file's name as given.")
        .def_readonly("calls", &PyResultFile::calls,
                      "The report, as `harkwave report --csv` prints it (touching segments joined).")
        .def_readonly("segments", &PyResultFile::segments, "The runs of one class (SEGMENT_DTYPE).")
        .def_readonly("store", &PyResultFile::store, "The segments as the report left them (touching ones joined).")
        .def("__repr__", [](const PyResultFile& r) {
            return "<ResultFile " + r.name + ": " + std::to_string(py::len(r.store)) + " segments>";
        });

    m.def("analyze", &Analyze, py::arg("path"), py::kw_only(), py::arg("smooth") = false, py::arg("raw") = py::none(),
          py::arg("stream") = py::none(), py::arg("convert") = true,
          R"(Analyses an audio file as `harkwave analyze` does and returns an Analysis.

path: a file name ("-" for standard input). smooth: smooth the classes before
they are stored (--smooth). raw: (sample_rate, channels) for headerless
16-bit PCM. stream: which audio stream (from 0). convert: False refuses what
the engine cannot take as stored. Raises harkwave.Error with the command
line's message when the file cannot be analysed. Releases the GIL.)");
    m.def("load_result_file", &LoadResult, py::arg("path"),
          R"(Loads a result file and reports it as `harkwave report` does: a ResultFile.)");
    m.def("save_result_file", &SaveResult, py::arg("path"), py::arg("store"),
          R"(Writes a store (a list of Segment, or an Analysis or ResultFile) as a result file,
through a temporary file and a rename: a failure leaves a previous file whole.)");
}
