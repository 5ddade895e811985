// The parts of the module: each adds its classes and functions to it.
#ifndef HARKWAVE_PYTHON_BINDINGS_H
#define HARKWAVE_PYTHON_BINDINGS_H

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <string>
#include <vector>

#include "python/library_analyzer.h"

// harkwave.Analyzer and harkwave.Segment.
void BindAnalyzer(pybind11::module_& module);
// harkwave.analyze, load_result_file, save_result_file and their results.
void BindFileFunctions(pybind11::module_& module);

// A path argument (str, bytes or os.PathLike) as the file system's bytes.
std::string PathArgument(const pybind11::object& path);

// harkwave.Segment: a stored segment, seconds start_second to stop_second
// (exclusive) with its records.
struct PySegment {
    int64_t startSecond = 0;
    int64_t stopSecond = 0;
    pybind11::array records;  // RECORD_DTYPE
};

// The store as Python Segments (the GIL held).
pybind11::list StoreToPython(const std::vector<SegmentData>& store);

// Each warning through Python's warnings (a UserWarning, "NAME: WARNING"),
// the GIL held; raises when a filter turns warnings into errors.
void WarnEach(const std::string& name, const std::vector<std::string>& warnings);

#endif
