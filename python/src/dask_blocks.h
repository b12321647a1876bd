// What core.cpp and dask_blocks.cpp share: the binding of qvalea.dask's chunk fills, and numpy's
// distributions (whose table core.cpp holds) as fills of a stream.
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
NumpyFill numpy_fill(const std::string& name, const std::vector<double>& parameters, char dtype);

// Adds _fill_chunk to the module.
void add_dask_blocks(pybind11::module_& m);

}  // namespace qvalea_python
