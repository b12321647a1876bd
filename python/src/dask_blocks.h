// The binding of qvalea.dask's chunk fills. The chunks depend on the public C++ face only
// (qvalea::Stream, the distribution table and the seed rules); nothing of the package's other files.
#pragma once

#include <pybind11/pybind11.h>

namespace qvalea_python {

// Adds _fill_chunk and the seed rules of qvalea.dask to the module.
void add_dask_blocks(pybind11::module_& m);

}  // namespace qvalea_python
