// What each file of the extension gives the module's bindings (module.cpp): the calls of qvalea.Stream
// and _core.Stream, each over the PyStream it draws from.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <span>

#include "arguments.h"
#include "py_stream.h"

namespace qvalea_python {

// permutations.cpp: RANDPERM's exchanges (k_given: RANDPERK's first k).
void randperm(PyStream& self, py::object values, double k, bool k_given);
// The first k values RANDPERK's exchanges give 0 .. n - 1, in O(k) time and memory (the k exchanges
// touch at most 2k positions): the same values as randperk over arange(n).
py::array_t<int64_t> k_permutation(PyStream& self, int64_t n, int64_t k);

// host_distributions.cpp: the module's own forms by their index in the library's table.
py::object draw_distribution(PyStream& self, size_t index, const py::tuple& parameters,
                             const py::object& size);
py::list distribution_table();

// words.cpp: numpy's integers, random and bytes, and skipping ahead on the engines that jump.
py::object draw_integers(PyStream& self, const py::object& low, const py::object& high,
                         const py::object& size, const py::object& dtype, bool endpoint);
py::object draw_random(PyStream& self, const py::object& size, const py::object& dtype,
                       const py::object& out);
py::bytes random_bytes(PyStream& self, const py::object& length);
void advance(PyStream& self, uint64_t n);

// Runs fill(out) over a new array of the size's shape, without the GIL for large arrays.
template <class T, class Fill>
py::array_t<T> fill_array(PyStream& self, const py::object& size, Fill fill) {
  self.check();
  py::array_t<T> out(shape_of(size));
  std::span<T> values(out.mutable_data(), static_cast<size_t>(out.size()));
  self.run(out.size(), [&] { fill(values); });
  return out;
}

// One word for size=None, else an array of them.
template <class T, class Word>
py::object words(PyStream& self, const py::object& size, Word word) {
  if (size.is_none()) return py::int_(self.draw_one([&](qvalea::Stream&) { return word(); }));
  return fill_array<T>(self, size, [&](std::span<T> out) {
    for (T& value : out)
      value = word();
  });
}

}  // namespace qvalea_python
