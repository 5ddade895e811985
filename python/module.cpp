// The extension harkwave._harkwave: the record types, the errors, and the
// parts that bindings.h lists.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "python/bindings.h"
#include "harkwave/analysis.h"
#include "python/numpy_records.h"
#include "results/commit_segment.h"

namespace py = pybind11;

PYBIND11_MODULE(_harkwave, m) {
    m.doc() = "The Harkwave analysis engine (see the package harkwave).";
    RegisterRecordTypes();
    auto& error = py::register_exception<HarkwaveError>(m, "Error");
    error.attr("__doc__") = "A file that cannot be analysed, read or written; the message is the command line's.";

    m.attr("SECOND_DTYPE") = py::dtype::of<harkwave_second>();
    m.attr("RECORD_DTYPE") = py::dtype::of<harkwave_record>();
    m.attr("CALL_DTYPE") = py::dtype::of<harkwave_call>();
    m.attr("SEGMENT_DTYPE") = py::dtype::of<RunRecord>();
    m.attr("UNITS_PER_SECOND") = HARKWAVE_UNITS_PER_SECOND;
    m.attr("MAX_SEGMENT_SECONDS") = kMaxCommitSeconds;
    m.attr("__version__") = harkwave_version_string();

    BindAnalyzer(m);
    BindFileFunctions(m);
}
