// Arguments as numpy takes them: counts, sizes and shapes, dtypes, out= arrays, and calls bound by
// parameter name.
#include "arguments.h"

#include <pybind11/numpy.h>

#include <string>
#include <utility>
#include <vector>

namespace qvalea_python {

// A count from Python (an int or a numpy integer, not a bool) from 0 to `top`: TypeError or ValueError
// naming it otherwise.
int64_t count_argument(const py::handle value, const char* what, int64_t top) {
  if (PyBool_Check(value.ptr()) || !py::hasattr(value, "__index__"))
    throw py::type_error(std::string(what) + " must be an int, not " +
                         std::string(py::str(value.get_type().attr("__name__"))));
  const py::int_ whole(py::reinterpret_borrow<py::object>(value));
  if (whole < py::int_(0) || whole > py::int_(top))
    throw py::value_error(std::string(what) + " must be from 0 to " + std::to_string(top) + ", not " +
                          py::repr(whole).cast<std::string>());
  return whole.cast<int64_t>();
}

// The elements an array of this size= has: an int or a tuple of ints is a shape.
std::vector<py::ssize_t> shape_of(const py::object& size) {
  std::vector<py::ssize_t> shape;
  if (py::hasattr(size, "__index__")) {
    shape.push_back(static_cast<py::ssize_t>(count_argument(size, "size")));
  } else if (py::isinstance<py::tuple>(size) || py::isinstance<py::list>(size)) {
    for (const py::handle item : size)
      shape.push_back(static_cast<py::ssize_t>(count_argument(item, "size")));
  } else {
    throw py::type_error("size must be an int or a tuple of ints, not " +
                         std::string(py::str(size.get_type().attr("__name__"))));
  }
  return shape;
}

// A call's arguments by numpy's names: positional ones first, then keywords; TypeError for what the
// method does not take, as Python does.
std::vector<py::object> bind_arguments(const char* method, const std::vector<std::string>& names,
                                       const std::vector<py::object>& defaults, const py::args& args,
                                       const py::kwargs& kwargs) {
  const std::string where = std::string(method) + "()";
  if (args.size() > names.size())
    throw py::type_error(where + " takes at most " + std::to_string(names.size()) + " arguments (" +
                         std::to_string(args.size()) + " given)");
  std::vector<py::object> bound(names.size());
  std::vector<bool> given(names.size(), false);
  for (size_t i = 0; i < args.size(); ++i) {
    bound[i] = py::reinterpret_borrow<py::object>(args[i]);
    given[i] = true;
  }
  for (const auto& [key, value] : kwargs) {
    const std::string name = py::str(key);
    size_t i = 0;
    while (i < names.size() && names[i] != name)
      ++i;
    if (i == names.size()) throw py::type_error(where + " got an unexpected keyword argument '" + name + "'");
    if (given[i]) throw py::type_error(where + " got multiple values for argument '" + name + "'");
    bound[i] = py::reinterpret_borrow<py::object>(value);
    given[i] = true;
  }
  for (size_t i = 0; i < names.size(); ++i) {
    if (given[i]) continue;
    if (!defaults[i]) throw py::type_error(where + " missing required argument '" + names[i] + "'");
    bound[i] = defaults[i];
  }
  return bound;
}

bool is_python_number(const py::handle value) {
  return PyFloat_Check(value.ptr()) || (PyLong_Check(value.ptr()) && !PyBool_Check(value.ptr()));
}

// numpy, imported once and kept for the life of the process (never released after the interpreter).
py::module_& numpy_module() {
  static py::module_* numpy = new py::module_(py::module_::import("numpy"));
  return *numpy;
}

py::tuple shape_tuple(const py::object& size) {
  const std::vector<py::ssize_t> shape = shape_of(size);
  py::tuple tuple(shape.size());
  for (size_t i = 0; i < shape.size(); ++i)
    tuple[i] = py::int_(shape[i]);
  return tuple;
}

// A float dtype numpy's standard_* methods take: float64 (true) or float32 (false).
bool float64_dtype(const char* method, const py::object& dtype) {
  static auto* known =
      new std::pair<py::object, py::object>(numpy_module().attr("float64"), numpy_module().attr("float32"));
  if (dtype.is(known->first)) return true;
  if (dtype.is(known->second)) return false;
  if (PyUnicode_Check(dtype.ptr()) && dtype.cast<std::string_view>() == "float64") return true;
  const py::object chosen = numpy_module().attr("dtype")(dtype);
  if (chosen.equal(numpy_module().attr("dtype")("float64"))) return true;
  if (chosen.equal(numpy_module().attr("dtype")("float32"))) return false;
  throw py::type_error(std::string(method) + ": unsupported dtype " + py::repr(chosen).cast<std::string>() +
                       " (float64 or float32)");
}

// The shape of the result: out's, size's, or the parameters' broadcast shape, which must agree.
py::tuple result_shape(const py::object& size, const py::object& out,
                       const std::vector<py::array>& parameters) {
  if (!out.is_none()) {
    const py::tuple shape = out.attr("shape");
    if (!size.is_none() && !shape_tuple(size).equal(shape))
      throw py::value_error("size must match out.shape when used together");
    return shape;
  }
  py::list shapes;
  for (const py::array& parameter : parameters)
    shapes.append(parameter.attr("shape"));
  const py::tuple inputs = numpy_module().attr("broadcast_shapes")(*shapes);
  if (size.is_none()) return inputs;
  const py::tuple shape = shape_tuple(size);
  // The parameters must broadcast to size itself, as numpy requires (not size to them).
  bool fits = inputs.size() <= shape.size();
  for (size_t i = 1; fits && i <= inputs.size(); ++i) {
    const auto extent = inputs[inputs.size() - i].cast<py::ssize_t>();
    fits = extent == 1 || extent == shape[shape.size() - i].cast<py::ssize_t>();
  }
  if (!fits)
    throw py::value_error("Output size " + py::repr(py::object(shape)).cast<std::string>() +
                          " is not compatible with broadcast dimensions of inputs " +
                          py::repr(py::object(inputs)).cast<std::string>() + ".");
  return shape;
}

// `out` as numpy requires it: an ndarray of the dtype, C- or Fortran-contiguous and writeable (it is
// filled in its memory order, as numpy fills it).
void check_out(const char* method, const py::object& out, const py::object& dtype) {
  if (out.is_none()) return;
  if (!py::isinstance<py::array>(out))
    throw py::type_error(std::string(method) + ": out must be a numpy array");
  const py::array array = out.cast<py::array>();
  if (!array.dtype().equal(numpy_module().attr("dtype")(dtype)))
    throw py::type_error(std::string(method) + ": out has dtype " +
                         py::str(array.dtype()).cast<std::string>() + ", not " +
                         py::str(numpy_module().attr("dtype")(dtype)).cast<std::string>());
  if (!(array.flags() & (py::array::c_style | py::array::f_style)) || !array.writeable())
    throw py::value_error(std::string(method) + ": out must be a contiguous, writeable array");
}

}  // namespace qvalea_python
