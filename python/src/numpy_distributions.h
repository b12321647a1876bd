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
// Multinomial counts, one row per sample: category j of row r is binomial(what is left, rows[r, j] / the
// probability left) by the module's binomial sampler, the last category the rest (numpy's rule).
py::array_t<int64_t> multinomial_rows(PyStream& self, const py::array_t<int64_t, py::array::c_style>& counts,
                                      const py::array_t<double, py::array::c_style>& rows);
// The table for Python (qvalea._numpy_names): name, sampler, parameters with defaults, result kind.
py::list numpy_distribution_table();

// Writes `count` values into `out` from the stream.
using NumpyFill = std::function<void(qvalea::Stream& stream, void* out, size_t count)>;

// numpy's distribution `name` with one number per parameter, drawn as Stream's method of that name
// draws it, written as float64, float32 or int64 (`dtype` 'd', 'f' or 'q'). ValueError for an unknown
// name, a wrong count or a parameter outside numpy's domain.
NumpyFill numpy_fill(const std::string& name, const std::vector<double>& parameters, char dtype);

}  // namespace qvalea_python
