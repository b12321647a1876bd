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

// The distribution table for the Python side: for each of the host's twenty rows, its name, C++ name,
// and the parameter names and kinds of the row and of its location and scale form (None for none).
py::list distribution_table() {
  auto parameters = [](const qvalea::DistributionRow* row) -> py::object {
    if (row == nullptr) return py::none();
    py::list list;
    for (const qvalea::RowParameter& parameter : row->parameters) {
      const char* kind = parameter.kind == qvalea::ParameterKind::real    ? "real"
                         : parameter.kind == qvalea::ParameterKind::whole ? "whole"
                                                                          : "list";
      list.append(py::make_tuple(std::string(parameter.name), kind));
    }
    return list;
  };
  py::list table;
  for (const qvalea::DistributionRow& row :
       qvalea::distribution_table().first(qvalea::kHostDistributionCount))
    table.append(py::make_tuple(std::string(row.name), std::string(row.cpp_name), parameters(&row),
                                parameters(qvalea::location_scale_row(row))));
  return table;
}
}  // namespace qvalea_python
