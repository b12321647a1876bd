// The host's twenty distributions as qvalea.distributions() and qvalea.dask list them: qvrand's names and
// the parameters of their standard and location and scale forms.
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
