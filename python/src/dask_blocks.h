// The binding of qvalea.dask's chunk fills. The chunks depend on the public C++ face only; numpy's
// distributions reach them as a function that module.cpp hands over when it registers them, so this
// file includes nothing of the package's others.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "qvalea/stream.hpp"

namespace qvalea_python {

// Writes `count` values into `out` from the stream.
using NumpyFill = std::function<void(qvalea::Stream& stream, void* out, size_t count)>;

// numpy's distribution `name` with one number per parameter, drawn as Stream's method of that name
// draws it, written as float64, float32 or int64 (`dtype` 'd', 'f' or 'q'). ValueError for an unknown
// name, a wrong count or a parameter outside numpy's domain.
// (numpy_distributions.h's numpy_fill, handed over by module.cpp.)
using NumpyFillMaker = NumpyFill (*)(const std::string& name, const std::vector<double>& parameters, char dtype);

// Adds _fill_chunk and the seed rules of qvalea.dask to the module; numpy's distributions come from
// make_numpy_fill.
void add_dask_blocks(pybind11::module_& m, NumpyFillMaker make_numpy_fill);

}  // namespace qvalea_python
