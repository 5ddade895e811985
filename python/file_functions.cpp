// harkwave.analyze(path), load_result_file and save_result_file: the command
// line's own pieces (its input readers and decoding, its stream analysis, the
// hosts' stretch recorder, its result file reading and report collection),
// so that every number and message is the one `harkwave` gives. Reading and
// analysing run without the GIL.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "analysis/audio_analyzer.h"
#include "capi/second_record.h"
#include "python/bindings.h"
#include "harkwave/segment.h"
#include "host/analysed_format.h"
#include "host/stretch_recorder.h"
#include "input/input_description.h"
#include "python/numpy_records.h"
#include "outputs/report_rows.h"
#include "outputs/result_file_input.h"
#include "input/pcm_input.h"
#include "platform/platform.h"
#include "results/result_file_writer.h"
#include "outputs/output_file.h"
#include "host/stream_analysis.h"
#include "host/thread_count.h"

namespace py = pybind11;

namespace {

// Analyses an audio file, or reads a result file, into plain C++ data and then turns that into
// Python objects. Analyze and LoadResult read their arguments with the GIL held, release it for
// the long work, and take it back to build arrays and Segments. Inside AnalyzeFile, AnalyzeStream
// pulls blocks through a read callback and reports completed seconds, which are copied before the
// recorder takes them. SaveResult goes the other way and copies Segments into native ones before
// it releases the GIL. For pickling, a state function and its restoring partner must agree on
// field order.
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

// Holds Python arrays and a list, so it may be created, copied or destroyed just with the GIL
// held. That is why the GIL-free part fills a FileOutcome instead.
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
    std::vector<std::string> warnings;
    py::array calls;
    py::array segments;
    py::list store;
};

// What a file gave, gathered without the GIL.
struct FileOutcome {
    std::vector<harkwave_second> seconds;
    std::vector<harkwave_call> calls;
    std::vector<RunRecord> runs;
    std::vector<SegmentData> store;
    InputDescription description;
    // Counts the 16-bit PCM given to the engine, not the size of the file; Analyze derives the
    // length of the audio from it.
    uint64_t bytes = 0;
    std::vector<std::string> warnings;
    bool interrupted = false;  // a signal handler raised (Ctrl-C): its exception is pending
};

// For messages and results alone: the path "-" itself is what gets passed on for opening.
std::string DisplayName(const std::string& path) { return path == "-" ? "(standard input)" : path; }

std::vector<harkwave_call> CallsOf(const std::vector<ReportRow>& reported) {
    std::vector<harkwave_call> calls(reported.size());
    for (size_t i = 0; i < reported.size(); ++i) {
        calls[i].time = reported[i].time;
        calls[i].value = reported[i].value;
    }
    return calls;
}

// Copies the segments in order, turning each second into the C record that the numpy arrays are
// made of.
std::vector<SegmentData> StoreData(const std::vector<Segment>& store) {
    std::vector<SegmentData> data(store.size());
    for (size_t i = 0; i < store.size(); ++i) {
        data[i].startSecond = store[i].startSecond;
        data[i].stopSecond = store[i].stopSecond;
        for (const SecondResult& r : store[i].results) data[i].records.push_back(StoredRecord(r));
    }
    return data;
}

// Runs without the GIL, so it touches no Python object except in checkSignals, which takes the GIL
// for that moment. Failures to open, read or store throw HarkwaveError, while an interrupt is
// reported in the outcome, since its Python exception is already pending.
FileOutcome AnalyzeFile(const std::string& path, const PcmInputOptions& options, bool smooth, unsigned threads) {
    const std::string name = DisplayName(path);
    FileOutcome outcome;
    PcmInput input;
    std::string error;
    if (!input.Open(path, options, error)) throw HarkwaveError(name + ": " + error, input.OpenErrno());
    // Known as soon as the header is read, so it comes ahead of the end warning, which needs the
    // whole input.
    if (!input.HeaderWarning().empty()) outcome.warnings.push_back(input.HeaderWarning());
    outcome.description = input.Description();
    const PcmFormat format = input.Format();

    CAudioAnalyzer analyzer;
    // One stretch from time 0, stored in pieces as its seconds complete.
    StretchRecorder recorder;
    recorder.SetSmoothing(smooth);
    recorder.BeginStretch(analyzer, 0);
    // Each second is copied as the engine completed it, before the recorder
    // stores (and, when smoothing, changes) it.
    size_t copied = 0;  // of the analyzer's entries
    const auto copyNewSeconds = [&](CAudioAnalyzer& a) {
        // Results and features are two lists read in parallel; an entry is copied once both of
        // them have it.
        const size_t n = std::min(a.SecondResults().size(), a.SecondFeatureLog().size());
        for (size_t i = copied; i < n; ++i) {
            // The number comes from the seconds gathered so far and not from i, because the
            // analyzer's lists shrink as the recorder takes entries. After 100 seconds were
            // copied, the next gets index 100 even if it stands at position 2.
            const int64_t index = static_cast<int64_t>(outcome.seconds.size());
            outcome.seconds.push_back(SecondRecord(index, a.SecondFeatureLog()[i], a.SecondResults()[i]));
        }
        // The maximum keeps the mark from moving back when the shorter list ends before it, which
        // would copy seconds twice.
        copied = std::max(copied, n);
    };
    StreamAnalysisOptions streamOptions;
    streamOptions.threads = AnalysingThreads(threads, UsableCpuCount());
    // copyNewSeconds stops at the shorter of the two lists, so with an empty feature log it would
    // copy nothing.
    streamOptions.keepFeatures = true;
    streamOptions.secondsReady = [&](CAudioAnalyzer& a) {
        copyNewSeconds(a);
        const size_t before = a.SecondResults().size();
        recorder.TakeCompleted(a);
        // Moves the mark back by as many entries as the recorder removed, counting on their being
        // taken from the front. With 10 entries, all copied, and 8 removed, 10 - 8 leaves the mark
        // at 2, where the next new second will appear. The minimum keeps the unsigned number from
        // going below zero.
        copied -= std::min(copied, before - a.SecondResults().size());
    };
    // Before the first block and after each, Python's signal handlers run
    // (Ctrl-C stops a long file); an exception they raise ends the input and
    // is raised afterwards. They run on this thread, the one Python lets
    // handle signals: with several threads the blocks are read on another.
    std::atomic<bool> interrupted{false};
    const auto checkSignals = [&interrupted] {
        py::gil_scoped_acquire gil;
        // A nonzero result means that a handler raised. The exception stays set in this thread's
        // Python state when the GIL is released again, and Analyze raises it later.
        if (PyErr_CheckSignals() != 0) interrupted = true;
    };
    streamOptions.progress = [&](uint64_t) {
        // No further check after an interrupt: handlers would then run with the first exception
        // still pending.
        if (!interrupted) checkSignals();
    };
    // Returning 0 looks like the end of the input, so after an interrupt AnalyzeStream stops
    // reading and returns in the ordinary way.
    const PcmRead read = [&](void* buffer, size_t n) -> size_t { return interrupted ? 0 : input.Read(buffer, n); };
    checkSignals();
    outcome.bytes = AnalyzeStream(analyzer, format, read, streamOptions);
    outcome.interrupted = interrupted;
    // Leaves before the checks below, which would judge an input that was cut short on purpose.
    if (outcome.interrupted) return outcome;
    if (input.ReadFailed()) throw HarkwaveError(name + ": read error after " + std::to_string(outcome.bytes) + " bytes");
    if (!input.EndWarning().empty()) outcome.warnings.push_back(input.EndWarning());
    // Catches seconds completed at the end of the stream that secondsReady has not copied. It must
    // come before EndStretch, for the same reason as the copy made before TakeCompleted.
    copyNewSeconds(analyzer);
    recorder.EndStretch(analyzer);
    // The first lost span ends the analysis with an error, so results with a gap are not returned.
    // The stop is exclusive: a span from 10 to 13 is reported as seconds 10 to 12.
    for (const SecondSpan& lost : recorder.TakeLost()) {
        throw HarkwaveError(name + ": seconds " + std::to_string(lost.startSecond) + " to " +
                            std::to_string(lost.stopSecond - 1) +
                            " could not be stored (out of memory) and are missing from the results");
    }
    // A local copy that CollectReport may change without touching the recorder.
    std::vector<Segment> store = recorder.Store();
    const std::vector<ReportRow> report = CollectReport(store);
    outcome.calls = CallsOf(report);
    outcome.runs = RunsOfReport(report);
    // Built after CollectReport, so these are the segments as the report left them, with touching
    // ones joined.
    outcome.store = StoreData(store);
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
    // The finished sentence is stored as text, so printing an InputFormat, even one restored from
    // a pickle, needs neither the file nor its InputDescription.
    f.description = ConversionLine(name, d);
    return f;
}

PyAnalysis Analyze(const py::object& pathObject, bool smooth, const py::object& raw, const py::object& stream,
                   bool convert, unsigned threads) {
    const std::string path = PathArgument(pathObject);
    PcmInputOptions options;
    options.convert = convert;
    if (!stream.is_none()) {
        options.stream = stream.cast<int>();
        // Negative numbers are refused because a value of 0 or more is what later shows that a
        // stream was chosen.
        if (options.stream < 0) throw py::value_error("stream counts the audio streams from 0");
    }
    if (!raw.is_none()) {
        // Checked as the command line checks --raw: the engine's formats only.
        auto format = raw.cast<std::pair<int64_t, int64_t>>();
        if (!IsSupportedRate(format.first))
            throw py::value_error("raw rate " + std::to_string(format.first) + " is not supported: 44100 or 48000");
        if (!IsSupportedChannelCount(format.second))
            throw py::value_error("raw channels " + std::to_string(format.second) + " is not supported: 1 or 2");
        // The two options contradict each other, and ignoring one silently would hide the mistake.
        if (options.stream >= 0)
            throw py::value_error("stream picks a stream of a container; headerless raw input has one");
        options.raw = true;
        // Narrowed to 32 bits just after both numbers have passed the checks for supported values.
        options.rawFormat.sampleRate = static_cast<int32_t>(format.first);
        options.rawFormat.channels = static_cast<int32_t>(format.second);
    }
    FileOutcome outcome;
    {
        // Covers the analysis alone. If AnalyzeFile throws, leaving this block takes the GIL back
        // before the exception reaches pybind11.
        py::gil_scoped_release release;
        outcome = AnalyzeFile(path, options, smooth, threads);
    }
    // Picks up the exception that checkSignals left pending. It comes before other Python calls,
    // which must not run with an exception set.
    if (outcome.interrupted) throw py::error_already_set();
    PyAnalysis result;
    result.name = DisplayName(path);
    result.seconds = RecordArray(outcome.seconds);
    result.calls = RecordArray(outcome.calls);
    result.segments = RecordArray(outcome.runs);
    result.store = StoreToPython(outcome.store);
    result.format = FormatToPython(result.name, outcome.description);
    const PcmFormat& analysed = outcome.description.analysed;
    // A frame has 2 bytes per channel, and the integer division drops an incomplete last one. For
    // stereo at 44100 Hz, 1764000 bytes / 4 = 441000 frames, which gives 10.0 seconds.
    result.audioSeconds = static_cast<double>(outcome.bytes / (2 * static_cast<uint64_t>(analysed.channels))) /
                          static_cast<double>(analysed.sampleRate);
    // These warnings are handed over in the result and not raised through Python's warnings,
    // unlike those of LoadResult.
    result.warnings = std::move(outcome.warnings);
    return result;
}

PyResultFile LoadResult(const py::object& pathObject) {
    const std::string path = PathArgument(pathObject);
    std::vector<harkwave_call> calls;
    std::vector<RunRecord> runs;
    std::vector<SegmentData> storeData;
    std::vector<std::string> warnings;
    {
        py::gil_scoped_release release;
        // The native store stays inside this block; what Python needs is copied into the vectors
        // declared outside it.
        std::vector<Segment> store;
        std::string error;
        int openErrno = 0;
        if (!ReadResultInput(path, store, warnings, error, &openErrno))
            throw HarkwaveError(DisplayName(path) + ": " + error, openErrno);
        // Must come before StoreData: it joins touching segments in the store, and the result
        // shows them joined.
        const std::vector<ReportRow> report = CollectReport(store);
        calls = CallsOf(report);
        runs = RunsOfReport(report);
        storeData = StoreData(store);
    }
    PyResultFile result;
    result.name = DisplayName(path);
    result.calls = RecordArray(calls);
    result.segments = RecordArray(runs);
    result.store = StoreToPython(storeData);
    // Needs the GIL and reads the list, so it stands after the released block and before the list
    // is moved away. If a filter turns a warning into an error, the caller gets the exception and
    // no result.
    WarnEach(result.name, warnings);
    result.warnings = std::move(warnings);
    return result;
}

}  // namespace

void WarnEach(const std::string& name, const std::vector<std::string>& warnings) {
    for (const std::string& warning : warnings) {
        const std::string text = name + ": " + warning;
        // A nonzero return means that a filter made the warning an exception, which is passed on;
        // the warnings after it are not issued. The level of 1 attributes the warning to the
        // Python line that made the call.
        if (PyErr_WarnEx(PyExc_UserWarning, text.c_str(), 1) != 0) throw py::error_already_set();
    }
}

namespace {

void SaveResult(const py::object& pathObject, const py::object& storeObject) {
    const std::string path = PathArgument(pathObject);
    // An Analysis or ResultFile stands for its store.
    py::object items = py::hasattr(storeObject, "store") ? storeObject.attr("store") : storeObject;
    std::vector<Segment> segments;
    // Accepts an iterable of Segments; an item of another type fails in the cast, before the
    // output file is touched.
    for (const py::handle item : items) {
        const PySegment& s = item.cast<const PySegment&>();
        // A segment's array may have another layout or dtype, since unpickling accepts arbitrary
        // arrays. This converts it where needed to contiguous records, which the flat indexing
        // below relies on.
        py::array_t<harkwave_record, py::array::c_style | py::array::forcecast> records(s.records);
        Segment segment(s.startSecond, s.stopSecond);
        segment.results.reserve(static_cast<size_t>(records.size()));
        for (py::ssize_t i = 0; i < records.size(); ++i) {
            const harkwave_record& r = records.data()[i];
            // The values are assigned by position, so their order must follow the fields of
            // SecondResult.
            segment.results.push_back(SecondResult{r.class_id, r.run_start, r.run_end, r.run_length, r.confidence});
        }
        segments.push_back(std::move(segment));
    }
    // From here on just native data is used. As this guard is declared after items, it is
    // destroyed first, and the GIL is held again when items gives up its reference.
    py::gil_scoped_release release;
    std::string error;
    switch (SaveResultFile(path, segments, error)) {
        case ResultFileSave::kSaved: return;
        case ResultFileSave::kNotStorable: throw HarkwaveError(path + ": the store cannot be written as a result file");
        case ResultFileSave::kNotWritten:
            // The system's reason is added when there is one; an empty text leaves the message
            // without a trailing colon.
            throw HarkwaveError(path + ": cannot write the result file" + (error.empty() ? std::string() : ": " + error));
    }
}

// The results pickle as their fields, so that they travel between processes
// (multiprocessing, a cluster's workers) and come back equal.
py::tuple InputFormatState(const PyInputFormat& f) {
    return py::make_tuple(f.container, f.codec, f.sampleRate, f.channels, f.sampleFormat, f.converted,
                          f.analysedSampleRate, f.analysedChannels, f.description);
}

PyInputFormat InputFormatFromState(const py::tuple& state) {
    // The number must equal the fields written by InputFormatState. A field added there needs a
    // new count and a new line here, and older pickles then fail with this error.
    if (state.size() != 9) throw std::runtime_error("not the state of an InputFormat");
    PyInputFormat f;
    f.container = state[0].cast<std::string>();
    f.codec = state[1].cast<std::string>();
    f.sampleRate = state[2].cast<int64_t>();
    f.channels = state[3].cast<int32_t>();
    f.sampleFormat = state[4].cast<std::string>();
    f.converted = state[5].cast<bool>();
    f.analysedSampleRate = state[6].cast<int32_t>();
    f.analysedChannels = state[7].cast<int32_t>();
    f.description = state[8].cast<std::string>();
    return f;
}

py::tuple AnalysisState(const PyAnalysis& a) {
    // The format goes in as an InputFormat object, so it is pickled through its own state
    // functions and not flattened into this tuple.
    return py::make_tuple(a.name, a.seconds, a.calls, a.segments, a.store, a.format, a.audioSeconds, a.warnings);
}

PyAnalysis AnalysisFromState(const py::tuple& state) {
    if (state.size() != 8) throw std::runtime_error("not the state of an Analysis");
    PyAnalysis a;
    a.name = state[0].cast<std::string>();
    a.seconds = state[1].cast<py::array>();
    a.calls = state[2].cast<py::array>();
    a.segments = state[3].cast<py::array>();
    a.store = state[4].cast<py::list>();
    // Works because InputFormat has been restored by the time this state is read.
    a.format = state[5].cast<PyInputFormat>();
    a.audioSeconds = state[6].cast<double>();
    a.warnings = state[7].cast<std::vector<std::string>>();
    return a;
}

py::tuple ResultFileState(const PyResultFile& r) {
    // Warnings come second here but last in AnalysisState, so the positions of the two tuples
    // cannot be interchanged.
    return py::make_tuple(r.name, r.warnings, r.calls, r.segments, r.store);
}

PyResultFile ResultFileFromState(const py::tuple& state) {
    if (state.size() != 5) throw std::runtime_error("not the state of a ResultFile");
    PyResultFile r;
    r.name = state[0].cast<std::string>();
    r.warnings = state[1].cast<std::vector<std::string>>();
    r.calls = state[2].cast<py::array>();
    r.segments = state[3].cast<py::array>();
    r.store = state[4].cast<py::list>();
    return r;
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
        .def("__repr__", [](const PyInputFormat& f) { return "<InputFormat " + f.description + ">"; })
        .def(py::pickle(&InputFormatState, &InputFormatFromState));

    // Read-only means that the attributes cannot be assigned anew. The store is still an ordinary
    // list, so appending to it changes what save_result_file writes for this object.
    py::class_<PyAnalysis>(m, "Analysis", "What harkwave.analyze() found in a file.")
        .def_readonly("name", &PyAnalysis::name, "The file's name as given (\"(standard input)\" for \"-\").")
        .def_readonly("seconds", &PyAnalysis::seconds,
                      "Every completed second: SECOND_DTYPE, the columns of `harkwave features`.")
        .def_readonly("calls", &PyAnalysis::calls,
                      "The report: one (time, value) per stored second, as `harkwave analyze --csv` prints.")
        .def_readonly("segments", &PyAnalysis::segments,
                      "The runs of one class, as the command line's runs table (SEGMENT_DTYPE: start, end in seconds, classId, confidence: the mean of its seconds').")
        .def_readonly("store", &PyAnalysis::store, "The stored segments, what save_result_file writes.")
        .def_readonly("format", &PyAnalysis::format, "The input's format (InputFormat).")
        .def_readonly("audio_seconds", &PyAnalysis::audioSeconds, "Length of the audio analysed, in seconds.")
        .def_readonly("warnings", &PyAnalysis::warnings, "What the command line would print as warnings.")
        .def("__repr__",
             [](const PyAnalysis& a) {
                 return "<Analysis " + a.name + ": " + std::to_string(a.seconds.size()) + " seconds>";
             })
        .def(py::pickle(&AnalysisState, &AnalysisFromState));

    py::class_<PyResultFile>(m, "ResultFile", "A loaded result file: its store and its report.")
        .def_readonly("name", &PyResultFile::name, "The file's name as given.")
        .def_readonly("calls", &PyResultFile::calls,
                      "The report, as `harkwave report --csv` prints it (touching segments joined).")
        .def_readonly("segments", &PyResultFile::segments, "The runs of one class (SEGMENT_DTYPE).")
        .def_readonly("warnings", &PyResultFile::warnings, "What was odd in the file, as `harkwave report` warns.")
        .def_readonly("store", &PyResultFile::store, "The segments as the report left them (touching ones joined).")
        .def("__repr__",
             [](const PyResultFile& r) {
                 // Counts the segments left after joining, which can be fewer than the file holds.
                 return "<ResultFile " + r.name + ": " + std::to_string(py::len(r.store)) + " segments>";
             })
        .def(py::pickle(&ResultFileState, &ResultFileFromState));

    // The arguments after path must be given by name. As threads is unsigned, pybind11 refuses a
    // negative number before Analyze runs, and None for raw or stream means that it was not given.
    m.def("analyze", &Analyze, py::arg("path"), py::kw_only(), py::arg("smooth") = false, py::arg("raw") = py::none(),
          py::arg("stream") = py::none(), py::arg("convert") = true, py::arg("threads") = 1,
          R"(Analyses an audio file as `harkwave analyze` does and returns an Analysis.

path: a file name ("-" for standard input). smooth: smooth the classes before
they are stored (--smooth). raw: (sample_rate, channels) for headerless
16-bit PCM. stream: which audio stream (from 0). convert: False refuses what
the engine cannot take as stored. threads: analysing threads for this file
(0: one per CPU this process may use, at most 16, as the command line takes
for one input; a larger count is capped to those CPUs); the results are the
same. Raises
harkwave.Error with the command line's message when the file cannot be
analysed. Releases the GIL; signal handlers run between blocks, so Ctrl-C
stops a long file.)");
    m.def("load_result_file", &LoadResult, py::arg("path"),
          R"(Loads a result file and reports it as `harkwave report` does: a ResultFile.
Raises harkwave.Error for what cannot be a result file (a folder, binary data).)");
    // The store is taken as a plain object, so that SaveResult can accept either a list or
    // something with a store attribute.
    m.def("save_result_file", &SaveResult, py::arg("path"), py::arg("store"),
          R"(Writes a store (a list of Segment, or an Analysis or ResultFile) as a result file,
through a temporary file and a rename: a failure leaves a previous file whole.)");
}
