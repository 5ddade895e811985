// harkwave.Analyzer: the C library's analyzer for Python. Every call that
// analyses or copies runs without the GIL, so that threads analyse in
// parallel; a lock per analyzer keeps two threads from using one at once
// (the library itself takes none).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "python/bindings.h"
#include "python/numpy_records.h"
#include "python/sample_feed.h"

namespace py = pybind11;

namespace {

// Connects Python objects to a SampleFeed and the analyzer inside it, and turns what comes back
// into numpy arrays and Segments. The bindings read their arguments with the GIL held, do the
// library work through LockedFeed or Locked, and build the Python result after that call has
// returned and the GIL is held again. Code passed to those two therefore must not touch Python
// objects. For samples, Process chooses a layout, keeps the memory alive and gives FeedAndTake a
// small feeding step to run under the lock.
class PyAnalyzer {
public:
    PyAnalyzer(int64_t sampleRate, int64_t channels) : feed_(sampleRate, channels) {}

    int64_t SampleRate() const { return feed_.SampleRate(); }
    int64_t Channels() const { return feed_.Channels(); }
    std::pair<int32_t, int32_t> Analysed() const { return {feed_.Analysed().sampleRate, feed_.Analysed().channels}; }

    // Runs body(feed) without the GIL, one thread at a time.
    template <typename Body>
    auto LockedFeed(Body&& body) {
        // The GIL goes first and the mutex is taken second; on return they are undone in reverse.
        // In the other order, one thread could hold the mutex while waiting for the GIL as another
        // held the GIL and waited for the mutex.
        py::gil_scoped_release release;
        std::lock_guard<std::mutex> lock(mutex_);
        // The plain auto return type drops references, so a result leaves as a value of its own
        // and does not point into the feed after the lock is gone.
        return body(feed_);
    }
    // Runs body(analyzer) so.
    template <typename Body>
    auto Locked(Body&& body) {
        return LockedFeed([&](SampleFeed& feed) { return body(feed.Analyzer()); });
    }

private:
    SampleFeed feed_;
    std::mutex mutex_;
};

// A contiguous buffer of a bytes-like object, held while the GIL is released
// (a bytearray cannot be resized while it is held).
class ByteView {
public:
    explicit ByteView(const py::object& object) {
        // PyBUF_SIMPLE asks for one contiguous run of bytes and accepts read-only objects. On
        // failure Python has already set the exception, and error_already_set carries it on.
        if (PyObject_GetBuffer(object.ptr(), &view_, PyBUF_SIMPLE) != 0) throw py::error_already_set();
        held_ = true;
    }
    // Releasing a buffer needs the GIL. Process meets this by keeping the view outside the locked
    // section, so it is destroyed after the GIL has been taken back.
    ~ByteView() {
        if (held_) PyBuffer_Release(&view_);
    }
    // A copy would release the same buffer a second time.
    ByteView(const ByteView&) = delete;
    ByteView& operator=(const ByteView&) = delete;
    const void* data() const { return view_.buf; }
    size_t size() const { return static_cast<size_t>(view_.len); }

private:
    Py_buffer view_{};
    bool held_ = false;
};

// The sample type of a numpy array the module takes.
bool ArrayLayout(const py::dtype& type, SampleLayout& layout, const char*& order) {
    // Kind 'i' is signed, so uint16 is refused although its size fits. Byte order is not tested
    // here: a big-endian int16 array passes and is converted later.
    if (type.kind() == 'i' && type.itemsize() == 2) {
        layout = SampleLayout::kInt16;
        // The "=" asks numpy for the machine's own byte order, so the conversion in Process swaps
        // foreign arrays and can leave native ones alone.
        order = "=i2";
    } else if (type.kind() == 'f' && type.itemsize() == 4) {
        layout = SampleLayout::kFloat32;
        order = "=f4";
    } else if (type.kind() == 'f' && type.itemsize() == 8) {
        layout = SampleLayout::kFloat64;
        order = "=f8";
    } else {
        // The two outputs are left as they were; Process raises on false and does not use them.
        return false;
    }
    return true;
}

const char* LayoutName(SampleLayout layout) {
    switch (layout) {
        case SampleLayout::kInt16: return "int16";
        case SampleLayout::kFloat32:
        // The planar layout shares the name because a message to the user concerns the sample
        // type, not how the channels are arranged.
        case SampleLayout::kFloat32Planar: return "float32";
        case SampleLayout::kFloat64: return "float64";
    }
    // Reached just for a value outside the named cases, so that the function still returns a
    // string.
    return "int16";
}

// Runs feed(f) and takes the seconds it completed; a block of another sample
// type than the stream's is refused before anything is fed.
template <typename Feed>
py::array FeedAndTake(PyAnalyzer& self, SampleLayout layout, Feed&& feed) {
    std::vector<harkwave_second> seconds;
    bool refused = false;
    // Starts as the caller's layout and is replaced under the lock on a refusal, so that the
    // message names the type the stream had at that moment.
    SampleLayout streamLayout = layout;
    self.LockedFeed([&](SampleFeed& f) {
        // The test and the feeding share one lock. Otherwise another thread could fix a different
        // sample type between them.
        if (!f.Takes(layout)) {
            refused = true;
            streamLayout = f.Layout();
            return;
        }
        feed(f);
        // Taken before the lock is released, so the seconds completed by this block go to this
        // caller and not to a thread feeding next.
        f.Analyzer().TakeSeconds(seconds);
    });
    if (refused)
        throw py::type_error(std::string("this stream's samples are ") + LayoutName(streamLayout) + ", not " +
                             LayoutName(layout) + " (reset() starts a stream of another type)");
    // Runs after LockedFeed has returned, because creating an array needs the GIL.
    return RecordArray(seconds);
}

py::array Process(PyAnalyzer& self, const py::object& samples) {
    // Arrays are tested first because they offer the buffer protocol too; further down, a float
    // array would be read as 16-bit PCM.
    if (py::isinstance<py::array>(samples)) {
        py::array array = py::reinterpret_borrow<py::array>(samples);
        const py::dtype type = array.dtype();
        SampleLayout layout = SampleLayout::kInt16;
        const char* order = nullptr;
        if (!ArrayLayout(type, layout, order))
            throw py::type_error("samples must be int16, float32 or float64, not " +
                                 py::str(py::object(type)).cast<std::string>());
        if (array.ndim() == 2) {
            // The second dimension must be the channels. For two channels, shape (48000, 2) is
            // accepted, while (2, 48000) is refused instead of being read as interleaved samples.
            if (array.shape(1) != self.Channels())
                throw py::value_error("a 2-D array is frames x channels: " + std::to_string(array.shape(1)) +
                                      " columns for " + std::to_string(self.Channels()) + " channel(s)");
        } else if (array.ndim() != 1) {
            throw py::value_error("samples must be 1-D (interleaved) or 2-D (frames x channels)");
        }
        // Interleaved in the machine's byte order, as the library takes samples.
        py::array contiguous = py::module_::import("numpy").attr("ascontiguousarray")(array, order);
        // Numpy copies the array just when its type, byte order or memory layout requires it, so
        // this may point into the caller's own memory. The local variable contiguous holds a
        // reference that keeps it valid while the GIL is released.
        const void* data = contiguous.data();
        // Counts single samples, not frames: an array of 480 frames by 2 channels gives 960.
        const size_t count = static_cast<size_t>(contiguous.size());
        return FeedAndTake(self, layout, [&](SampleFeed& f) { f.Feed(layout, data, count); });
    }
    // Raw bytes carry no type, so they are taken as 16-bit samples, and a stream of floats refuses
    // them in FeedAndTake.
    if (PyObject_CheckBuffer(samples.ptr())) {
        // Must outlive the FeedAndTake call, since feeding reads the memory without the GIL.
        ByteView bytes(samples);
        return FeedAndTake(self, SampleLayout::kInt16,
                           [&](SampleFeed& f) { f.FeedBytes(bytes.data(), bytes.size()); });
    }
    throw py::type_error("samples must be a numpy int16, float32 or float64 array, or bytes-like 16-bit "
                         "little-endian PCM");
}

// Why a file the library could not open cannot be opened: errno, or 0.
int OpenErrno(const std::string& path) {
    // LoadResultFile answers with just true or false, so the file is opened once more to learn the
    // reason. If it opens this time, 0 says that no system reason is known.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return errno;
    std::fclose(file);
    return 0;
}

int CommitStatus(PyAnalyzer& self) {
    // The status is returned unchecked, so that the caller can tell a refusal from an error.
    return self.Locked([](LibraryAnalyzer& a) { return harkwave_analyzer_commit(a.get()); });
}

}  // namespace

std::string PathArgument(const py::object& path) {
    // os.fsencode takes str, bytes and path objects and raises TypeError for other types. It uses
    // Python's file system encoding, so a name that Python got from the system with undecodable
    // bytes turns back into those same bytes.
    py::bytes encoded = py::module_::import("os").attr("fsencode")(path);
    return encoded.cast<std::string>();
}

py::list StoreToPython(const std::vector<SegmentData>& store) {
    // A new list on each call: appending to it in Python does not change the analyzer's store.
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

namespace {

void BindSegment(py::module_& m) {
    py::class_<PySegment>(m, "Segment", R"(A stored segment: whole seconds start_second to stop_second
(exclusive) and its per-second records (RECORD_DTYPE: classId, runStart,
runEnd, runLength, confidence).)")
        .def(py::init([](int64_t start, int64_t stop, const py::object& records) {
                 PySegment s;
                 s.startSecond = start;
                 s.stopSecond = stop;
                 // The record dtype lets numpy convert a list of tuples or another array.
                 // numpy.array copies by default, so later changes to the caller's array do not
                 // reach the segment, and None becomes an empty array.
                 py::object dtype = py::dtype::of<harkwave_record>();
                 s.records = py::module_::import("numpy").attr("array")(
                     records.is_none() ? py::list() : records, dtype);
                 // A single tuple would make a 0-D record and a nested list a 2-D table; the code
                 // that reads records expects a plain sequence.
                 if (s.records.ndim() != 1) throw py::value_error("records must be 1-D");
                 return s;
             }),
             py::arg("start_second"), py::arg("stop_second"), py::arg("records") = py::none())
        .def_readonly("start_second", &PySegment::startSecond, "First second of the segment.")
        .def_readonly("stop_second", &PySegment::stopSecond, "One past its last second.")
        .def_readonly("records", &PySegment::records, "Its per-second records, a RECORD_DTYPE array.")
        .def("__eq__",
             [](const PySegment& a, const PySegment& b) {
                 // The bounds are compared first, so numpy is asked just when they match; arrays
                 // of different length count as unequal. With is_operator, comparing with an
                 // unrelated type yields NotImplemented instead of a TypeError.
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
                            // Tests the length alone; an element of the wrong type fails in its
                            // cast.
                            if (state.size() != 3) throw std::runtime_error("not the state of a Segment");
                            PySegment s;
                            s.startSecond = state[0].cast<int64_t>();
                            s.stopSecond = state[1].cast<int64_t>();
                            s.records = state[2].cast<py::array>();
                            return s;
                        }));
}

// Creating an analyzer and feeding it samples.
void DefineFeeding(py::class_<PyAnalyzer>& analyzer) {
    analyzer
        .def(py::init<int64_t, int64_t>(), py::arg("sample_rate"), py::arg("channels"))
        .def_property_readonly("sample_rate", &PyAnalyzer::SampleRate, "Samples per second of the input.")
        .def_property_readonly("channels", &PyAnalyzer::Channels, "Channels per input frame.")
        .def_property_readonly("analysed_format", &PyAnalyzer::Analysed,
                               "(sample rate, channels) of the 16-bit PCM the engine analyses.")
        .def("process", &Process, py::arg("samples"),
             R"(Analyses a block and returns the seconds it completed (SECOND_DTYPE array).

samples: a numpy array, 1-D interleaved or 2-D frames x channels, of int16,
or of float32 or float64 full scale at -1 and 1 (converted to 16-bit as the
command line converts a float WAV: rounded to the nearest, clipped); or
bytes-like 16-bit little-endian interleaved PCM. The first block after
creation or reset() fixes the stream's sample type. Any length (whole
frames when converting): what does not complete a frame waits for the next
block, and the results do not depend on how a stream is cut.)")
        .def(
            "flush",
            [](PyAnalyzer& self) {
                std::vector<harkwave_second> seconds;
                // Flushing and taking happen under one lock, so a block from another thread cannot
                // come between them and mix its seconds into this result.
                self.LockedFeed([&](SampleFeed& f) {
                    f.Flush();
                    f.Analyzer().TakeSeconds(seconds);
                });
                return RecordArray(seconds);
            },
            R"(Ends a converted stream: what the resampler still holds is analysed, as the
command line does at the end of a file, and the seconds that completed are
returned (SECOND_DTYPE). Nothing is held for 16-bit input at 44100 or 48000
Hz with 1 or 2 channels. The next block starts a new stream of the
conversion.)")
        .def(
            "forget_seconds",
            [](PyAnalyzer& self) {
                // An exception thrown in here unwinds through both guards: the mutex is unlocked
                // and the GIL taken back before pybind11 turns it into a Python exception.
                self.Locked([](LibraryAnalyzer& a) { CheckStatus(harkwave_analyzer_forget_taken(a.get())); });
            },
            R"(Drops the seconds process() has returned from the per-second list, so that a
stream that is never committed runs in constant memory; seconds keep their
numbers. A commit afterwards stores only the seconds kept.)")
        .def_property_readonly(
            "input_time", [](PyAnalyzer& self) { return self.Locked([](LibraryAnalyzer& a) { return a.InputTime(); }); },
            "Length of the input fed since creation or the last reset, in 100 ns units.");
}

// Closing stretches: the time range, commit, reset, smoothing.
void DefineStretches(py::class_<PyAnalyzer>& analyzer) {
    analyzer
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
                    // The pair copies both numbers, which are locals of this function and end with
                    // it.
                    return std::make_pair(start, stop);
                });
            },
            "The time range as whole seconds (start, stop).")
        .def(
            "commit",
            [](PyAnalyzer& self) {
                const int status = CommitStatus(self);
                // A refusal is an expected answer and becomes False; other statuses go to
                // CheckStatus.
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
            [](PyAnalyzer& self) { self.LockedFeed([](SampleFeed& f) { f.Reset(); }); },
            "Starts a new stretch: drops the seconds, the second in progress and carried input (also what\n"
            "the conversion holds) and lets the next block choose the sample type; keeps the store.")
        .def(
            "smooth",
            [](PyAnalyzer& self) { self.Locked([](LibraryAnalyzer& a) { CheckStatus(harkwave_analyzer_smooth(a.get())); }); },
            "Removes isolated one-second class changes from the seconds not yet reset (not from the store).")
        .def(
            "records",
            [](PyAnalyzer& self) {
                // The list is copied out under the lock and made into an array afterwards, so
                // Python never reads the analyzer's own list while another thread feeds it.
                return RecordArray(self.Locked([](LibraryAnalyzer& a) { return a.Records(); }));
            },
            "The per-second list since the last reset as records (RECORD_DTYPE), as smoothed and labelled.");
}

// The store: its report, its segments, result files.
void DefineStore(py::class_<PyAnalyzer>& analyzer) {
    analyzer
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
                std::vector<std::string> notes;
                if (!self.Locked([&](LibraryAnalyzer& a) {
                        const bool opened = a.LoadResultFile(name);
                        // Fetched under the same lock as the load, so that the notes belong to
                        // this file and not to one loaded by another thread in between.
                        notes = a.LoadNotes();
                        return opened;
                    }))
                    throw HarkwaveError(name + ": cannot open the result file", OpenErrno(name));
                // Reached after a successful load. If a warning filter raises here, the analyzer
                // has loaded the file all the same.
                WarnEach(name, notes);
            },
            py::arg("path"),
            "Replaces the store with a result file's segments; what reads otherwise than written\n"
            "(a class not 1-3, a confidence outside 0-1, text after a number) is warned about.")
        .def(
            "save_result_file",
            [](PyAnalyzer& self, const py::object& path) {
                const std::string name = PathArgument(path);
                // The status is brought out of the lock and judged with the GIL held. Two outcomes
                // get a message with the path, and the rest go to CheckStatus.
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

}  // namespace

void BindAnalyzer(py::module_& m) {
    // Segment is registered first, so the type is known to pybind11 before an analyzer method can
    // return one.
    BindSegment(m);
    py::class_<PyAnalyzer> analyzer(m, "Analyzer", R"(The analysis engine for one stream of samples.

Analyzer(sample_rate, channels): any rate and channel count. 16-bit samples
at 44100 or 48000 Hz with 1 or 2 channels are analysed as they are (only the
first channel); anything else is converted exactly as `harkwave analyze`
converts a file of the same samples: to 44100 Hz for multiples of 11025, else
48000 Hz, mono for more than two channels. Feed it with process(); each call
returns the seconds it completed; flush() at the end of a converted stream.
A stretch is stored with set_time_range() and commit(), and the store is
reported with report(). Not bound to a thread; calls from several threads
take turns.)");
    DefineFeeding(analyzer);
    DefineStretches(analyzer);
    DefineStore(analyzer);
}
