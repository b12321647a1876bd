// Arguments as numpy takes them: counts, sizes and shapes, dtypes, out= arrays, and calls bound by
// parameter name.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qvalea_python {

namespace py = pybind11;

// A count from Python (an int or a numpy integer, not a bool) from 0 to `top`: TypeError or ValueError
// naming it otherwise.
int64_t count_argument(py::handle value, const char* what, int64_t top = INT64_MAX);
// The elements an array of this size= has: an int or a sequence of ints is a shape; a negative extent
// is refused (ValueError).
std::vector<py::ssize_t> shape_of(const py::object& size);
py::tuple shape_tuple(const py::object& size);

// A call's arguments by numpy's names: positional ones first, then keywords; TypeError for what the
// method does not take, as Python does. A null default marks a required argument.
std::vector<py::object> bind_arguments(const char* method, const std::vector<std::string>& names,
                                       const std::vector<py::object>& defaults, const py::args& args,
                                       const py::kwargs& kwargs);

bool is_python_number(py::handle value);
// numpy, imported once and kept for the life of the process.
py::module_& numpy_module();
// A float dtype numpy's standard_* methods take: float64 (true) or float32 (false); TypeError otherwise.
bool float64_dtype(const char* method, const py::object& dtype);
// The shape of the result: out's, size's, or the parameters' broadcast shape, which must agree.
py::tuple result_shape(const py::object& size, const py::object& out,
                       const std::vector<py::array>& parameters);
// `out` as numpy requires it: an ndarray of the dtype, contiguous (C or Fortran) and writeable.
void check_out(const char* method, const py::object& out, const py::object& dtype);

}  // namespace qvalea_python
