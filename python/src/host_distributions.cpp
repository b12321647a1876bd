// The module's own forms (Stream.host_<name>): the library's distribution table with qvrand's names and
// parameters, drawn by the scalar or the array form.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cmath>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "arguments.h"
#include "bindings.h"
#include "py_stream.h"
#include "qvalea/distributions.hpp"

namespace qvalea_python {

namespace {

// One parameter of a distribution from Python: a real as a double, a whole number as an int32 (an int,
// or a float that is whole), a list as an array of doubles (kept alive in `lists`).
void read_parameter(const qvalea::DistributionParameter& parameter, size_t position, const py::handle value,
                    qvalea::DistributionArguments& arguments, std::vector<py::array_t<double>>& lists,
                    std::string_view distribution) {
  auto refuse = [&](const std::string& why) {
    const std::string name =
        parameter.kind == qvalea::ParameterKind::list ? "probabilities" : std::string(parameter.name);
    return py::value_error(std::string(distribution) + ": " + name + " " + why);
  };
  switch (parameter.kind) {
    case qvalea::ParameterKind::real:
      arguments.real[position] = py::cast<double>(value);
      return;
    case qvalea::ParameterKind::whole: {
      const double number = py::cast<double>(value);
      if (!(number >= INT32_MIN && number <= INT32_MAX) || std::floor(number) != number)
        throw refuse("must be a whole number within 32 bits, not " + py::repr(value).cast<std::string>());
      arguments.whole[position] = static_cast<int32_t>(number);
      return;
    }
    case qvalea::ParameterKind::list: {
      auto array = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(value);
      if (!array || array.ndim() != 1 || array.size() < 1 || array.size() > INT32_MAX)
        throw refuse("must be a one-dimensional sequence of at least one number");
      arguments.list = std::span<const double>(array.data(), static_cast<size_t>(array.size()));
      lists.push_back(std::move(array));
      return;
    }
  }
}

}  // namespace

// Distribution `index` of the table with the parameters given: the standard form, or the location
// and scale form when the parameters are those of it; one float for size=None, else an array.
py::object draw_distribution(PyStream& self, size_t index, const py::tuple& parameters,
                             const py::object& size) {
  const qvalea::Distribution& distribution = qvalea::kDistributions[index];
  const qvalea::DistributionForm* form = qvalea::form_with(distribution, parameters.size());
  const bool list = !distribution.standard.parameters.empty() &&
                    distribution.standard.parameters.front().kind == qvalea::ParameterKind::list;
  if (form == nullptr || (list && parameters.size() != 1))
    throw py::type_error(std::string(distribution.cpp_name) + "() takes " +
                         std::to_string(distribution.standard.parameters.size()) +
                         (distribution.scaled.scalar != nullptr
                              ? " or " + std::to_string(distribution.scaled.parameters.size())
                              : std::string()) +
                         " parameters, not " + std::to_string(parameters.size()));
  qvalea::DistributionArguments arguments;
  std::vector<py::array_t<double>> lists;
  for (size_t i = 0; i < parameters.size(); ++i) {
    try {
      read_parameter(form->parameters[i], i, parameters[i], arguments, lists, distribution.cpp_name);
    } catch (const py::cast_error&) {
      throw py::type_error(std::string(distribution.cpp_name) + ": " + std::string(form->parameters[i].name) +
                           " must be a number, not " + py::repr(parameters[i]).cast<std::string>());
    }
  }
  try {
    if (size.is_none())
      return py::float_(self.draw_one([&](qvalea::Stream& s) { return form->scalar(s, arguments); }));
    return fill_array<double>(self, size,
                              [&](std::span<double> out) { form->array(self.stream(), out, arguments); });
  } catch (const std::invalid_argument& error) {
    throw py::value_error(error.what());
  }
}

// The distribution table for the Python side: name, C++ name, and the parameter names and kinds of
// the standard and of the location and scale form.
py::list distribution_table() {
  auto parameters = [](const qvalea::DistributionForm& form) -> py::object {
    if (form.scalar == nullptr) return py::none();
    py::list list;
    for (const qvalea::DistributionParameter& parameter : form.parameters) {
      const char* kind = parameter.kind == qvalea::ParameterKind::real    ? "real"
                         : parameter.kind == qvalea::ParameterKind::whole ? "whole"
                                                                          : "list";
      list.append(py::make_tuple(std::string(parameter.name), kind));
    }
    return list;
  };
  py::list table;
  for (const qvalea::Distribution& d : qvalea::kDistributions)
    table.append(py::make_tuple(std::string(d.name), std::string(d.cpp_name), parameters(d.standard),
                                parameters(d.scaled)));
  return table;
}
}  // namespace qvalea_python
