// numpy's distributions over the module's samplers: the methods of qvalea.Stream with numpy's names,
// and the same draws as fills for qvalea.dask's chunks.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "py_stream.h"
#include "qvalea/stream.hpp"

namespace qvalea_python {

size_t numpy_distribution_count();
const char* numpy_distribution_name(size_t index);
// The method's docstring: its text signature and numpydoc sections.
std::string numpy_distribution_docstring(size_t index);
// One call as numpy takes it: a Python number for single parameters without size, else an array
// (int64 for counts; float64, or float32 by dtype=) of the result's shape, or `out` filled.
py::object draw_numpy_distribution(PyStream& self, size_t index, const py::args& args,
                                   const py::kwargs& kwargs);
// The rows of the library's table for the module's own forms (host_<name>): (index, qvrand's name,
// [(parameter, kind)], vector).
py::list host_distribution_table();
// One host form: the row of that qvrand name taking as many parameters; one float without size, else an
// array (vector rows: one vector per element of size). ValueError outside the row's domain.
py::object draw_host(PyStream& self, const std::string& name, const py::tuple& parameters,
                     const py::object& size);
// count vectors of a vector row (dirichlet, multinomial) as a (count, len(list)) array.
py::array_t<double> fill_vectors(PyStream& self, size_t index, const std::vector<double>& values,
                                 const py::array_t<double, py::array::c_style | py::array::forcecast>& list,
                                 int64_t count);
// The table for Python (qvalea._numpy_names): name, sampler, parameters with defaults, result kind.
py::list numpy_distribution_table();

// Writes `count` values into `out` from the stream.
using NumpyFill = std::function<void(qvalea::Stream& stream, void* out, size_t count)>;

// numpy's distribution `name` with one number per parameter, drawn as Stream's method of that name
// draws it, written as float64, float32 or int64 (`dtype` 'd', 'f' or 'q'). ValueError for an unknown
// name, a wrong count or a parameter outside numpy's domain.
NumpyFill numpy_fill(const std::string& name, const std::vector<double>& parameters, char dtype);

}  // namespace qvalea_python
