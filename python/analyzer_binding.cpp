// harkwave.Analyzer: the C library's analyzer for Python. Every call that
// analyses or copies runs without the GIL, so that threads analyse in
// parallel; a lock per analyzer keeps two threads from using one at once
// (the library itself takes none).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "python/bindings.h"
#include "python/numpy_records.h"

namespace py = pybind11;

namespace {

class PyAnalyzer {
public:
    PyAnalyzer(int32_t sampleRate, int32_t channels)
        : analyzer_(sampleRate, channels), sampleRate_(sampleRate), channels_(channels) {}

    int32_t SampleRate() const { return sampleRate_; }
    int32_t Channels() const { return channels_; }

    // Runs body(analyzer) without the GIL, one thread at a time.
    template <typename Body>
    auto Locked(Body&& body) {
        py::gil_scoped_release release;
        std::lock_guard<std::mutex> lock(mutex_);
        return body(analyzer_);
    }

private:
    LibraryAnalyzer analyzer_;
    std::mutex mutex_;
    int32_t sampleRate_;
    int32_t channels_;
};

// A contiguous buffer of a bytes-like object, held while the GIL is released
// (a bytearray cannot be resized while it is held).
class ByteView {
public:
    explicit ByteView(const py::object& object) {
        if (PyObject_GetBuffer(object.ptr(), &view_, PyBUF_SIMPLE) != 0) throw py::error_already_set();
        held_ = true;
    }
    ~ByteView() {
        if (held_) PyBuffer_Release(&view_);
    }
    ByteView(const ByteView&) = delete;
    ByteView& operator=(const ByteView&) = delete;
    const void* data() const { return view_.buf; }
    size_t size() const { return static_cast<size_t>(view_.len); }

private:
    Py_buffer view_{};
    bool held_ = false;
};

py::array Process(PyAnalyzer& self, const py::object& samples) {
    std::vector<harkwave_second> seconds;
    if (py::isinstance<py::array>(samples)) {
        py::array array = py::reinterpret_borrow<py::array>(samples);
        const py::dtype type = array.dtype();
        if (type.kind() != 'i' || type.itemsize() != 2)
            throw py::type_error("samples must be int16, not " + py::str(py::object(type)).cast<std::string>());
        if (array.ndim() == 2) {
            if (array.shape(1) != self.Channels())
                throw py::value_error("a 2-D array is frames x channels: " + std::to_string(array.shape(1)) +
                                      " columns for " + std::to_string(self.Channels()) + " channel(s)");
        } else if (array.ndim() != 1) {
            throw py::value_error("samples must be 1-D (interleaved) or 2-D (frames x channels)");
        }
        // Interleaved in the machine's byte order, as the library takes samples.
        py::array contiguous = py::module_::import("numpy").attr("ascontiguousarray")(array, "=i2");
        const int16_t* data = static_cast<const int16_t*>(contiguous.data());
        const size_t count = static_cast<size_t>(contiguous.size());
        self.Locked([&](LibraryAnalyzer& a) {
            a.ProcessSamples(data, count);
            a.TakeSeconds(seconds);
        });
    } else if (PyObject_CheckBuffer(samples.ptr())) {
        ByteView bytes(samples);
        self.Locked([&](LibraryAnalyzer& a) {
            a.ProcessBytes(bytes.data(), bytes.size());
            a.TakeSeconds(seconds);
        });
    } else {
        throw py::type_error("samples must be a numpy int16 array or bytes-like 16-bit little-endian PCM");
    }
    return RecordArray(seconds);
}

int CommitStatus(PyAnalyzer& self) {
    return self.Locked([](LibraryAnalyzer& a) { return harkwave_analyzer_commit(a.get()); });
}

}  // namespace

std::string PathArgument(const py::object& path) {
    py::bytes encoded = py::module_::import("os").attr("fsencode")(path);
    return encoded.cast<std::string>();
}

py::list StoreToPython(const std::vector<SegmentData>& store) {
    py::list segments;
    for (const SegmentData& s : store) {
        PySegment segment;
        segment.startSecond = s.startSecond;
        segment.stopSecond = s.stopSecond;
        segment.records = RecordArray(s.records);
        segments.append(py::cast(std::move(segment)));
    }
    return segments;
}

void BindAnalyzer(py::module_& m) {
    py::class_<PySegment>(m, "Segment", R"(A stored segment: whole seconds start_second to stop_second
(exclusive) and its per-second records (RECORD_DTYPE: classId, runStart,
runEnd, runLength, confidence).)")
        .def(py::init([](int64_t start, int64_t stop, const py::object& records) {
                 PySegment s;
                 s.startSecond = start;
                 s.stopSecond = stop;
                 py::object dtype = py::dtype::of<harkwave_record>();
                 s.records = py::module_::import("numpy").attr("array")(
                     records.is_none() ? py::list() : records, dtype);
                 if (s.records.ndim() != 1) throw py::value_error("records must be 1-D");
                 return s;
             }),
             py::arg("start_second"), py::arg("stop_second"), py::arg("records") = py::none())
        .def_readonly("start_second", &PySegment::startSecond, "First second of the segment.")
        .def_readonly("stop_second", &PySegment::stopSecond, "One past its last second.")
        .def_readonly("records", &PySegment::records, "Its per-second records, a RECORD_DTYPE array.")
        .def("__eq__",
             [](const PySegment& a, const PySegment& b) {
                 return a.startSecond == b.startSecond && a.stopSecond == b.stopSecond &&
                        py::module_::import("numpy").attr("array_equal")(a.records, b.records).cast<bool>();
             },
             py::is_operator())
        .def("__repr__",
             [](const PySegment& s) {
                 return "Segment(" + std::to_string(s.startSecond) + ", " + std::to_string(s.stopSecond) + ", " +
                        std::to_string(s.records.size()) + " records)";
             })
        // Picklable, so that results travel between processes (multiprocessing, a cluster's workers).
        .def(py::pickle([](const PySegment& s) { return py::make_tuple(s.startSecond, s.stopSecond, s.records); },
                        [](const py::tuple& state) {
                            if (state.size() != 3) throw std::runtime_error("not the state of a Segment");
                            PySegment s;
                            s.startSecond = state[0].cast<int64_t>();
                            s.stopSecond = state[1].cast<int64_t>();
                            s.records = state[2].cast<py::array>();
                            return s;
                        }));

    py::class_<PyAnalyzer>(m, "Analyzer", R"(The analysis engine for one stream of 16-bit PCM.

Analyzer(sample_rate, channels): 44100 or 48000 samples per second, 1 or 2
channels (only the first is analysed). Feed it with process(); each call
returns the seconds it completed. A stretch is stored with set_time_range()
and commit(), and the store is reported with report(). Not bound to a
thread; calls from several threads take turns.)")
        .def(py::init<int32_t, int32_t>(), py::arg("sample_rate"), py::arg("channels"))
        .def_property_readonly("sample_rate", &PyAnalyzer::SampleRate, "Samples per second: 44100 or 48000.")
        .def_property_readonly("channels", &PyAnalyzer::Channels, "Channels per input frame: 1 or 2.")
        .def("process", &Process, py::arg("samples"),
             R"(Analyses a block and returns the seconds it completed (SECOND_DTYPE array).

samples: a numpy int16 array, 1-D interleaved or 2-D frames x channels, or
bytes-like 16-bit little-endian interleaved PCM. Any length: what does not
complete a frame waits for the next block, and the results do not depend on
how a stream is cut.)")
        .def(
            "forget_seconds",
            [](PyAnalyzer& self) {
                self.Locked([](LibraryAnalyzer& a) { CheckStatus(harkwave_analyzer_forget_taken(a.get())); });
            },
            R"(Drops the seconds process() has returned from the per-second list, so that a
stream that is never committed runs in constant memory; seconds keep their
numbers. A commit afterwards stores only the seconds kept.)")
        .def_property_readonly(
            "input_time", [](PyAnalyzer& self) { return self.Locked([](LibraryAnalyzer& a) { return a.InputTime(); }); },
            "Length of the input fed since creation or the last reset, in 100 ns units.")
        .def(
            "set_time_range",
            [](PyAnalyzer& self, int64_t start, int64_t stop) {
                self.Locked([&](LibraryAnalyzer& a) { CheckStatus(harkwave_analyzer_set_time_range(a.get(), start, stop)); });
            },
            py::arg("start_time"), py::arg("stop_time"),
            "Sets the stretch the next commit stores; times in 100 ns units, kept as whole seconds (truncated).")
        .def_property_readonly(
            "time_range",
            [](PyAnalyzer& self) {
                return self.Locked([](LibraryAnalyzer& a) {
                    int64_t start = 0;
                    int64_t stop = 0;
                    CheckStatus(harkwave_analyzer_get_time_range(a.get(), &start, &stop));
                    return std::make_pair(start, stop);
                });
            },
            "The time range as whole seconds (start, stop).")
        .def(
            "commit",
            [](PyAnalyzer& self) {
                const int status = CommitStatus(self);
                if (status == HARKWAVE_ERROR_REFUSED) return false;
                CheckStatus(status);
                return true;
            },
            R"(Stores the seconds completed since the last reset as a segment of the time range.

The list is fitted to the range (cut, or its last second repeated), its runs
labelled, and a copy stored. False when refused: a segment with this start
second is stored already, or the range is longer than MAX_SEGMENT_SECONDS.)")
        .def(
            "reset",
            [](PyAnalyzer& self) { self.Locked([](LibraryAnalyzer& a) { CheckStatus(harkwave_analyzer_reset(a.get())); }); },
            "Starts a new stretch: drops the seconds, the second in progress and carried input; keeps the store.")
        .def(
            "smooth",
            [](PyAnalyzer& self) { self.Locked([](LibraryAnalyzer& a) { CheckStatus(harkwave_analyzer_smooth(a.get())); }); },
            "Removes isolated one-second class changes from the seconds not yet reset (not from the store).")
        .def(
            "records",
            [](PyAnalyzer& self) {
                return RecordArray(self.Locked([](LibraryAnalyzer& a) { return a.Records(); }));
            },
            "The per-second list since the last reset as records (RECORD_DTYPE), as smoothed and labelled.")
        .def(
            "report",
            [](PyAnalyzer& self) { return RecordArray(self.Locked([](LibraryAnalyzer& a) { return a.Report(); })); },
            R"(Joins touching segments of the store, then returns one call per stored second
(CALL_DTYPE: time in 100 ns units, value = (class - 1) * 100 + confidence in hundredths).)")
        .def(
            "store",
            [](PyAnalyzer& self) { return StoreToPython(self.Locked([](LibraryAnalyzer& a) { return a.Store(); })); },
            "The stored segments, in store order, as a list of Segment.")
        .def(
            "load_result_file",
            [](PyAnalyzer& self, const py::object& path) {
                const std::string name = PathArgument(path);
                if (!self.Locked([&](LibraryAnalyzer& a) { return a.LoadResultFile(name); }))
                    throw HarkwaveError(name + ": cannot open the result file");
            },
            py::arg("path"), "Replaces the store with a result file's segments.")
        .def(
            "save_result_file",
            [](PyAnalyzer& self, const py::object& path) {
                const std::string name = PathArgument(path);
                const int status = self.Locked([&](LibraryAnalyzer& a) { return a.SaveResultFile(name); });
                if (status == HARKWAVE_ERROR_WRITE) throw HarkwaveError(name + ": cannot write the result file");
                if (status == HARKWAVE_ERROR_NOT_STORABLE)
                    throw HarkwaveError(name + ": the store cannot be written as a result file");
                CheckStatus(status);
            },
            py::arg("path"), "Writes the store as a result file (through a temporary file and a rename).")
        .def("__repr__", [](const PyAnalyzer& self) {
            return "Analyzer(" + std::to_string(self.SampleRate()) + ", " + std::to_string(self.Channels()) + ")";
        });
}
