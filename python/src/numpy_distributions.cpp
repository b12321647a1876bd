// numpy's distributions on qvalea.Stream: every row of the library's distribution table that numpy's
// Generator has a method for, called with numpy's argument handling (by position or name with numpy's
// defaults, broadcasting, size=, dtype= and out=, numpy's refusals and NaN); the module's own forms
// (host_<name>) over the rows by qvrand's names; and the same draws as fills for qvalea.dask's chunks.
#include "numpy_distributions.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "arguments.h"
#include "py_stream.h"
#include "qvalea/distributions.hpp"

namespace qvalea_python {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A numpy method over its table row: the standard_* ones take dtype= and out= as numpy's do, and
// standard_exponential its method= ('zig' or 'inv', both the row's sampler).
struct NumpyMethod {
  const qvalea::DistributionRow* row;
  std::string name;
  bool typed;
  bool takes_method;
  std::vector<std::string> names;    // the arguments by numpy's names
  std::vector<py::object> defaults;  // null: required
};

const std::vector<NumpyMethod>& numpy_methods() {
  static auto* methods = [] {
    auto* list = new std::vector<NumpyMethod>;
    for (const qvalea::DistributionRow& row : qvalea::distribution_table()) {
      if (row.numpy_name.empty() || row.vector) continue;
      NumpyMethod method{&row, std::string(row.numpy_name), false, false, {}, {}};
      method.typed = method.name == "standard_normal" || method.name == "standard_exponential" ||
                     method.name == "standard_gamma";
      method.takes_method = method.name == "standard_exponential";
      for (const qvalea::RowParameter& parameter : row.parameters) {
        method.names.emplace_back(parameter.name);
        method.defaults.push_back(parameter.fallback ? py::object(py::float_(*parameter.fallback))
                                                     : py::object());
      }
      method.names.emplace_back("size");
      method.defaults.push_back(py::none());
      if (method.typed) {
        method.names.insert(method.names.end(), {"dtype", "out"});
        method.defaults.insert(method.defaults.end(), {py::str("float64"), py::none()});
      }
      if (method.takes_method) {
        method.names.insert(method.names.end() - 1, "method");
        method.defaults.insert(method.defaults.end() - 1, py::str("zig"));
      }
      list->push_back(std::move(method));
    }
    return list;
  }();
  return *methods;
}

size_t parameter_count(const NumpyMethod& m) {
  return m.row->parameters.size();
}

// numpy's rules beside the row's: a NaN parameter gives NaN (numpy lets NaN through most checks) for
// real-valued rows, and -0.0 is refused wherever a negative value is (numpy refuses a negative sign).
enum class Check { draw, not_a_number };

Check check_parameters(const qvalea::DistributionRow& row, std::span<const double> values) {
  bool nan = false;
  double probe[8];
  for (size_t k = 0; k < values.size(); ++k) {
    nan = nan || std::isnan(values[k]);
    probe[k] =
        values[k] == 0 && std::signbit(values[k]) ? -std::numeric_limits<double>::denorm_min() : values[k];
  }
  if (nan && !row.integral) return Check::not_a_number;
  // numpy's poisson refuses a mean whose counts could pass int64's range: above 2^63 - 1 - 10 sqrt(2^63 - 1).
  if (row.numpy_name == "poisson" && values.size() == 1 && values[0] > 9.2233720064847708e18)
    throw py::value_error("poisson: lam must be at most 9.2233720064847708e18 (lam value too large), not " +
                          std::to_string(values[0]));
  if (row.numpy_name == "uniform" && values.size() == 2 && !std::isfinite(values[1] - values[0])) {
    // numpy's uniform needs high - low to be a finite double.
    PyErr_SetString(PyExc_OverflowError, "uniform: high - low is not finite (range exceeds valid bounds)");
    throw py::error_already_set();
  }
  if (auto problem = qvalea::parameter_problem(row, std::span<const double>(probe, values.size()))) {
    // The table's message names its row by qvrand's name; numpy's method names it by numpy's.
    if (!row.numpy_name.empty() && problem->starts_with(std::string(row.name) + ":"))
      problem->replace(0, row.name.size(), row.numpy_name);
    throw py::value_error(*problem);
  }
  return Check::draw;
}

// A whole-number result as int64; the samplers' counts are whole doubles, and one beyond int64 (a
// geometric count for a tiny p, say) is refused rather than wrapped.
int64_t as_int64(const NumpyMethod& m, double x) {
  if (!(x >= -9.2233720368547758e18 && x < 9.2233720368547758e18))
    throw py::value_error(m.name + ": a value beyond the int64 range for these parameters");
  return static_cast<int64_t>(x);
}

// The library's refusals as Python's: parameters outside the domain raise ValueError, a stream that
// repeats itself RuntimeError.
template <class Work>
auto translating(Work work) {
  try {
    return work();
  } catch (const qvalea::Error& error) {
    if (error.code() == qvalea::status::parameter_outside_domain) throw py::value_error(error.what());
    throw std::runtime_error(error.what());
  }
}

// Draws the values of one call into `values`: every element is checked first, then the row's array
// form when every parameter is a single number, else one draw per element with that element's
// parameters.
void draw_values(PyStream& self, const NumpyMethod& m, const std::vector<py::array_t<double>>& parameters,
                 bool single, std::span<double> values) {
  const size_t count = parameter_count(m);
  const auto parameters_at = [&](size_t i, double* p) {
    for (size_t k = 0; k < count; ++k)
      p[k] = parameters[k].data()[single ? 0 : i];
  };
  std::vector<char> nan(single ? 1 : values.size());
  for (size_t i = 0; i < nan.size(); ++i) {
    double p[8];
    parameters_at(i, p);
    nan[i] = check_parameters(*m.row, std::span<const double>(p, count)) == Check::not_a_number;
  }
  translating([&] {
    self.run(static_cast<int64_t>(values.size()), [&] {
      qvalea::Stream& stream = self.stream();
      double p[8];
      if (single) {
        parameters_at(0, p);
        if (nan[0])
          std::fill(values.begin(), values.end(), kNaN);
        else if (!values.empty())
          qvalea::fill(stream, *m.row, values, std::span<const double>(p, count));
        return;
      }
      for (size_t i = 0; i < values.size(); ++i) {
        parameters_at(i, p);
        values[i] = nan[i] ? kNaN : qvalea::draw(stream, *m.row, std::span<const double>(p, count));
      }
    });
    return 0;
  });
}

// One value for numbers as parameters: a Python int or float.
py::object draw_one_value(PyStream& self, const NumpyMethod& m, const double* p) {
  const std::span<const double> values(p, parameter_count(m));
  double x = kNaN;
  if (check_parameters(*m.row, values) == Check::draw)
    x = translating([&] {
      return self.draw_one([&](qvalea::Stream& stream) { return qvalea::draw(stream, *m.row, values); });
    });
  if (m.row->integral) return py::int_(as_int64(m, x));
  return py::float_(x);
}

// The common call, parameters by position as Python numbers and nothing else given: their values (the
// defaults for those left out) in p, without binding the arguments by name.
bool numbers_only(const NumpyMethod& m, const py::args& args, double* p) {
  const size_t count = parameter_count(m);
  if (args.size() > count) return false;
  for (size_t k = 0; k < count; ++k) {
    if (k < args.size()) {
      PyObject* given = args[k].ptr();
      if (PyFloat_Check(given)) {
        p[k] = PyFloat_AS_DOUBLE(given);
      } else if (PyLong_Check(given) && !PyBool_Check(given)) {
        p[k] = PyLong_AsDouble(given);
        if (p[k] == -1.0 && PyErr_Occurred() != nullptr) {  // beyond doubles: the full path says so
          PyErr_Clear();
          return false;
        }
      } else {
        return false;
      }
    } else {
      const auto& fallback = m.row->parameters[k].fallback;
      if (!fallback) return false;
      p[k] = *fallback;
    }
  }
  return true;
}

// An array parameter whose values float64 does not hold as they are (complex numbers, text, objects) is
// refused with numpy's TypeError, where a conversion would drop the imaginary parts or parse the text.
void refuse_unsafe_array(const py::object& given) {
  if (!py::isinstance<py::array>(given)) return;
  const py::object dtype = given.attr("dtype");
  if (numpy_module().attr("can_cast")(dtype, "float64", "safe").cast<bool>()) return;
  throw py::type_error("Cannot cast array data from " + py::repr(dtype).cast<std::string>() +
                       " to dtype('float64') according to the rule 'safe'");
}

// A 0-d parameter (a numpy scalar or 0-d array, `value` its float64 reading) read through the object's
// own conversion, as numpy reads it: __float__ for a real parameter, __int__ for a whole one, so an
// exception raised there reaches the caller. A whole parameter keeps its exact value: one that is not
// a finite whole number is left to the domain check, never truncated.
double single_parameter(const qvalea::DistributionRow& row, size_t k, const py::object& given, double value) {
  if (row.parameters[k].kind != qvalea::ParameterKind::whole) {
    const double read = PyFloat_AsDouble(given.ptr());
    if (read == -1.0 && PyErr_Occurred() != nullptr) throw py::error_already_set();
    return read;
  }
  if (std::isfinite(value) && value == std::floor(value)) {
    PyObject* whole = PyNumber_Long(given.ptr());
    if (whole == nullptr) throw py::error_already_set();
    Py_DECREF(whole);
  }
  return value;
}

py::object draw_numpy(PyStream& self, const NumpyMethod& m, const py::args& args, const py::kwargs& kwargs) {
  self.check();
  const size_t count = parameter_count(m);
  double numbers_given[8];
  if (kwargs.empty() && numbers_only(m, args, numbers_given)) return draw_one_value(self, m, numbers_given);
  const std::vector<py::object> bound = bind_arguments(m.name.c_str(), m.names, m.defaults, args, kwargs);
  const py::object& size = bound[count];
  const py::object out = m.typed ? bound.back() : py::object(py::none());
  if (m.takes_method) {
    const py::object& method = bound[count + 2];
    if (!PyUnicode_Check(method.ptr()) ||
        (method.cast<std::string>() != "zig" && method.cast<std::string>() != "inv"))
      throw py::value_error(m.name + ": method must be 'zig' or 'inv', not " +
                            py::repr(method).cast<std::string>());
  }
  const bool float64 = m.typed ? float64_dtype(m.name.c_str(), bound[count + 1]) : true;
  const char* dtype = m.row->integral ? "int64" : float64 ? "float64" : "float32";
  check_out(m.name.c_str(), out, py::str(dtype));

  bool numbers = true;
  for (size_t k = 0; k < count; ++k)
    numbers = numbers && is_python_number(bound[k]);
  if (numbers && size.is_none() && out.is_none()) {
    double p[8];
    for (size_t k = 0; k < count; ++k) {
      p[k] = PyFloat_AsDouble(bound[k].ptr());
      if (p[k] == -1.0 && PyErr_Occurred() != nullptr)
        throw py::error_already_set();  // an int beyond doubles
    }
    return draw_one_value(self, m, p);
  }

  std::vector<py::array_t<double>> parameters;
  std::vector<py::array> views;
  bool single = true;
  for (size_t k = 0; k < count; ++k) {
    refuse_unsafe_array(bound[k]);
    py::array_t<double> parameter = numpy_module().attr("asarray")(bound[k], "float64");
    single = single && parameter.ndim() == 0;
    views.push_back(parameter);
    parameters.push_back(std::move(parameter));
  }
  if (single && size.is_none() && out.is_none()) {  // numpy scalars and 0-d arrays give a number too
    double p[8];
    for (size_t k = 0; k < count; ++k)
      p[k] = single_parameter(*m.row, k, bound[k], parameters[k].data()[0]);
    return draw_one_value(self, m, p);
  }
  const py::tuple shape = result_shape(size, out, views);
  // The parameters in the memory order of the result, which a Fortran-ordered out= has.
  const bool fortran = !out.is_none() && !(out.cast<py::array>().flags() & py::array::c_style);
  if (!single)
    for (py::array_t<double>& parameter : parameters)
      parameter = numpy_module().attr(fortran ? "asfortranarray" : "ascontiguousarray")(
          numpy_module().attr("broadcast_to")(parameter, shape));

  py::array result =
      out.is_none() ? py::array(numpy_module().attr("empty")(shape, dtype)) : out.cast<py::array>();
  const size_t size_of_result = static_cast<size_t>(result.size());
  if (!m.row->integral && float64) {
    draw_values(self, m, parameters, single,
                std::span<double>(static_cast<double*>(result.mutable_data()), size_of_result));
    return result;
  }
  std::vector<double> values(size_of_result);
  draw_values(self, m, parameters, single, values);
  if (m.row->integral) {
    int64_t* target = static_cast<int64_t*>(result.mutable_data());
    for (size_t i = 0; i < size_of_result; ++i)
      target[i] = as_int64(m, values[i]);
  } else {
    float* target = static_cast<float*>(result.mutable_data());
    for (size_t i = 0; i < size_of_result; ++i)
      target[i] = static_cast<float>(values[i]);
  }
  return result;
}

// The docstring of a numpy-named method: the text signature Python's inspect reads
// ("normal($capsule, self, /, loc=0.0, ...)" and "--": the bound record first, as a method of
// pybind11 is a builtin bound to it), then numpydoc sections.
std::string numpy_docstring(const NumpyMethod& m) {
  std::string signature, names, example;
  for (size_t k = 0; k < m.row->parameters.size(); ++k) {
    const qvalea::RowParameter& parameter = m.row->parameters[k];
    signature += ", " + std::string(parameter.name);
    names += (k == 0 ? "" : ", ") + std::string(parameter.name);
    char number[32];
    if (parameter.fallback) {
      std::snprintf(number, sizeof number, "%.1f", *parameter.fallback);
      signature += std::string("=") + number;
    }
    const double typical = k < m.row->example_values.size() ? m.row->example_values[k] : 1.0;
    std::snprintf(number, sizeof number, "%g", typical);
    example += (k == 0 ? "" : ", ") + std::string(number);
  }
  signature += !m.typed         ? ", size=None"
               : m.takes_method ? ", size=None, dtype='float64', method='zig', out=None"
                                : ", size=None, dtype='float64', out=None";
  std::string text = m.name + "($capsule, self, /" + signature + ")\n--\n\n";
  text += std::string(m.row->summary) + "\n\nDrawn by the library's distribution table (qvrand draw " +
          std::string(m.row->name) +
          "), the same numbers as qvrand and the C++ library.\n\nParameters\n----------\n";
  if (!names.empty())
    text += names +
            " : float or array_like of floats\n    numpy's parameters, broadcast against each other "
            "and size. One outside numpy's domain raises ValueError before anything is drawn; NaN "
            "gives NaN.\n";
  text +=
      "size : int or tuple of ints, optional\n    The output shape. None: one value for single "
      "parameters, else their broadcast shape.\n";
  if (m.typed)
    text +=
        "dtype : dtype, optional\n    float64 or float32 (the float64 value rounded).\nout : ndarray, "
        "optional\n    A contiguous array of that dtype to fill; it is returned.\n";
  if (m.takes_method) text += "method : {'zig', 'inv'}, optional\n    Both give the library's sampler.\n";
  text += std::string("\nReturns\n-------\nout : ") +
          (m.row->integral ? "int or ndarray of int64" : "float or ndarray") +
          "\n    One Python number for single parameters without size, else an array.\n\nExamples\n--------\n"
          ">>> import qvalea\n>>> stream = qvalea.Stream(\"FRY4X64\", seed=7)\n>>> stream." +
          m.name + "(" + example + (example.empty() ? "" : ", ") + "size=3).shape\n(3,)\n";
  return text;
}

// A row of the table by qvrand's name for this many parameters (a list counts as one), defaults filling
// the rest as qvrand fills them.
const qvalea::DistributionRow& host_row(const std::string& name, size_t count) {
  if (const qvalea::DistributionRow* row = qvalea::find_table_row(name, count)) return *row;
  throw py::type_error(name + "() takes another number of parameters, not " + std::to_string(count));
}

// The row's refusal of these parameters as ValueError.
void check_row_parameters(const qvalea::DistributionRow& row, std::span<const double> values,
                          std::span<const double> listed) {
  if (const auto problem = qvalea::parameter_problem(row, values, listed)) throw py::value_error(*problem);
}

// Fills `out` by the row's array form, without the GIL for long fills.
void fill_row(PyStream& self, const qvalea::DistributionRow& row, py::array_t<double>& out,
              std::span<const double> values, std::span<const double> listed) {
  const std::span<double> target(out.mutable_data(), static_cast<size_t>(out.size()));
  translating([&] {
    self.run(out.size(), [&] {
      if (!target.empty()) qvalea::fill(self.stream(), row, target, values, listed);
    });
    return 0;
  });
}

bool takes_list(const qvalea::DistributionRow& row) {
  return !row.parameters.empty() && row.parameters.back().kind == qvalea::ParameterKind::list;
}

}  // namespace

size_t numpy_distribution_count() {
  return numpy_methods().size();
}

const char* numpy_distribution_name(size_t index) {
  return numpy_methods()[index].name.c_str();
}

std::string numpy_distribution_docstring(size_t index) {
  return numpy_docstring(numpy_methods()[index]);
}

py::object draw_numpy_distribution(PyStream& self, size_t index, const py::args& args,
                                   const py::kwargs& kwargs) {
  return draw_numpy(self, numpy_methods()[index], args, kwargs);
}

py::list numpy_distribution_table() {
  py::list table;
  for (const NumpyMethod& m : numpy_methods()) {
    py::list parameters;
    for (const qvalea::RowParameter& parameter : m.row->parameters)
      parameters.append(
          py::make_tuple(std::string(parameter.name),
                         parameter.fallback ? py::object(py::float_(*parameter.fallback)) : py::none()));
    py::dict row;
    row["name"] = m.name;
    row["host"] = std::string(m.row->name);
    row["row"] = m.row->index;
    row["parameters"] = parameters;
    row["dtype"] = m.row->integral ? "int64" : "float64";
    row["typed"] = m.typed;
    row["summary"] = std::string(m.row->summary);
    table.append(row);
  }
  return table;
}

py::list host_distribution_table() {
  py::list table;
  for (const qvalea::DistributionRow& row : qvalea::distribution_table()) {
    py::list parameters;
    for (const qvalea::RowParameter& parameter : row.parameters)
      parameters.append(py::make_tuple(std::string(parameter.name),
                                       parameter.kind == qvalea::ParameterKind::list    ? "list"
                                       : parameter.kind == qvalea::ParameterKind::whole ? "whole"
                                                                                        : "real"));
    table.append(py::make_tuple(row.index, std::string(row.name), parameters, row.vector));
  }
  return table;
}

py::object draw_host(PyStream& self, const std::string& name, const py::tuple& given,
                     const py::object& size) {
  self.check();
  const qvalea::DistributionRow& row = host_row(name, given.size());
  const bool list_given = takes_list(row);
  std::vector<double> values;
  py::array_t<double, py::array::c_style | py::array::forcecast> list;
  bool has_list = false;
  for (size_t k = 0; k < given.size(); ++k) {
    if (list_given && k + 1 == given.size()) {
      list = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(given[k]);
      has_list = static_cast<bool>(list);
      if (!has_list || list.ndim() != 1 || list.size() < 1)
        throw py::value_error(
            name + ": " +
            (name == "table" ? std::string("probabilities") : std::string(row.parameters[k].name)) +
            " must be a one-dimensional sequence of at least one number");
      continue;
    }
    try {
      values.push_back(py::cast<double>(given[k]));
    } catch (const py::cast_error&) {
      throw py::type_error(name + ": " + std::string(row.parameters[k].name) + " must be a number, not " +
                           py::repr(given[k]).cast<std::string>());
    }
  }
  const std::span<const double> listed =
      has_list ? std::span<const double>(list.data(), static_cast<size_t>(list.size()))
               : std::span<const double>();
  check_row_parameters(row, values, listed);
  const size_t width = row.vector ? listed.size() : 1;
  if (size.is_none() && !row.vector)
    return py::float_(translating([&] {
      return self.draw_one([&](qvalea::Stream& stream) { return qvalea::draw(stream, row, values, listed); });
    }));
  std::vector<py::ssize_t> shape = size.is_none() ? std::vector<py::ssize_t>{} : shape_of(size);
  if (row.vector) shape.push_back(static_cast<py::ssize_t>(width));
  py::array_t<double> out(shape);
  fill_row(self, row, out, values, listed);
  return out;
}

py::array_t<double> fill_vectors(PyStream& self, size_t index, const std::vector<double>& values,
                                 const py::array_t<double, py::array::c_style | py::array::forcecast>& list,
                                 int64_t count) {
  const qvalea::DistributionRow& row = qvalea::distribution_table()[index];
  const std::span<const double> listed(list.data(), static_cast<size_t>(list.size()));
  check_row_parameters(row, values, listed);
  py::array_t<double> out({static_cast<py::ssize_t>(count), static_cast<py::ssize_t>(listed.size())});
  fill_row(self, row, out, values, listed);
  return out;
}

NumpyFill numpy_fill(const std::string& name, const std::vector<double>& parameters, char dtype) {
  const NumpyMethod* found = nullptr;
  for (const NumpyMethod& m : numpy_methods())
    if (name == m.name) found = &m;
  if (found == nullptr || parameters.size() != parameter_count(*found))
    throw py::value_error("no numpy distribution " + name + " of " + std::to_string(parameters.size()) +
                          " parameters");
  const NumpyMethod& m = *found;
  const bool nan = check_parameters(*m.row, parameters) == Check::not_a_number;
  const auto draw = [row = m.row, parameters, nan](qvalea::Stream& stream, double* values, size_t count) {
    if (nan)
      std::fill(values, values + count, kNaN);
    else if (count > 0)
      qvalea::fill(stream, *row, std::span<double>(values, count), parameters);
  };
  if (dtype == 'd')
    return [draw](qvalea::Stream& stream, void* out, size_t count) {
      draw(stream, static_cast<double*>(out), count);
    };
  // float32 and int64 results: the values converted as Stream's methods convert them.
  return [draw, &m, dtype](qvalea::Stream& stream, void* out, size_t count) {
    double staged[1024];
    for (size_t done = 0; done < count;) {
      const size_t piece = std::min(count - done, std::size(staged));
      draw(stream, staged, piece);
      for (size_t i = 0; i < piece; ++i) {
        if (dtype == 'f')
          static_cast<float*>(out)[done + i] = static_cast<float>(staged[i]);
        else
          static_cast<int64_t*>(out)[done + i] = as_int64(m, staged[i]);
      }
      done += piece;
    }
  };
}

}  // namespace qvalea_python
