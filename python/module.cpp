// The extension harkwave._harkwave: the record types, the errors, and the
// parts that bindings.h lists.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cerrno>
#include <exception>
#include <string>

#include "python/bindings.h"
#include "harkwave/analysis.h"
#include "python/numpy_records.h"
#include "results/commit_segment.h"

namespace py = pybind11;

namespace {

// harkwave.Error, and the two kinds of it that are also the standard
// exceptions for a missing file and one the user may not read.
void RegisterErrors(py::module_& m) {
    static py::handle error;
    static py::handle missing;
    static py::handle denied;
    const auto make = [&m](const char* name, PyObject* bases, const char* doc) {
        PyObject* type = PyErr_NewExceptionWithDoc((std::string("harkwave.") + name).c_str(), doc, bases, nullptr);
        if (!type) throw py::error_already_set();
        py::object owned = py::reinterpret_steal<py::object>(type);
        m.add_object(name, owned);
        return owned.release();  // the module keeps it
    };
    error = make("Error", nullptr, "A file that cannot be analysed, read or written; the message is the command line's.");
    py::tuple missingBases = py::make_tuple(error, py::handle(PyExc_FileNotFoundError));
    missing = make("MissingFileError", missingBases.ptr(), "A file that does not exist: a harkwave.Error and a FileNotFoundError.");
    py::tuple deniedBases = py::make_tuple(error, py::handle(PyExc_PermissionError));
    denied = make("PermissionDeniedError", deniedBases.ptr(),
                  "A file the user may not read or write: a harkwave.Error and a PermissionError.");
    py::register_exception_translator([](std::exception_ptr raised) {
        try {
            if (raised) std::rethrow_exception(raised);
        } catch (const HarkwaveError& e) {
            const int code = e.SystemError();
            py::handle type = code == ENOENT || code == ENOTDIR ? missing
                              : code == EACCES || code == EPERM ? denied
                                                                : error;
            // The message alone, as the command line words it; errno beside it.
            py::object instance = py::reinterpret_steal<py::object>(PyObject_CallFunction(type.ptr(), "s", e.what()));
            if (!instance) return;  // the call's own error is set
            if (code != 0) instance.attr("errno") = code;
            PyErr_SetObject(type.ptr(), instance.ptr());
        }
    });
}

}  // namespace

PYBIND11_MODULE(_harkwave, m) {
    m.doc() = "The Harkwave analysis engine (see the package harkwave).";
    RegisterRecordTypes();
    RegisterErrors(m);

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
