// The binding of qvalea.dask's chunk fills. The chunks depend on the public C++ face only; numpy's
// distributions reach them as a function handed over when the module registers them, so nothing here
// calls back into the module file that registers it.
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
using NumpyFillMaker = NumpyFill (*)(const std::string& name, const std::vector<double>& parameters, char dtype);
// The module file's maker (defined there, with numpy's table); dask_blocks.cpp takes it as a parameter.
NumpyFill numpy_fill(const std::string& name, const std::vector<double>& parameters, char dtype);

// Adds _fill_chunk and the seed rules of qvalea.dask to the module; numpy's distributions come from
// make_numpy_fill.
void add_dask_blocks(pybind11::module_& m, NumpyFillMaker make_numpy_fill);

}  // namespace qvalea_python
