// What each file of the extension gives the module's bindings (module.cpp): the calls of qvalea.Stream
// and _core.Stream, each over the PyStream it draws from.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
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

// Stream::generate's words (next64 for uint64_t, next32 for uint32_t), an array of them drawn in bulk;
// one word for size=None.
template <class T>
py::object generated_words(PyStream& self, const py::object& size) {
  if (size.is_none())
    return py::int_(self.draw_one([](qvalea::Stream& stream) -> T {
      if constexpr (sizeof(T) == 8) {
        return stream.next64();
      } else {
        return stream.next32();
      }
    }));
  return fill_array<T>(self, size, [&](std::span<T> out) { self.stream().generate(out); });
}

// numpy's random_raw: the native words as uint64, drawn in bulk (a 32-bit engine's next32 words
// widened); one word for size=None.
inline py::object native_words(PyStream& self, const py::object& size) {
  self.check();
  if (self.stream().native_bits() == 64) return generated_words<uint64_t>(self, size);
  if (size.is_none()) return py::int_(self.draw_one([](qvalea::Stream& stream) { return stream.next32(); }));
  return fill_array<uint64_t>(self, size, [&](std::span<uint64_t> out) {
    uint32_t piece[1024];
    for (size_t done = 0; done < out.size();) {
      const size_t count = std::min(out.size() - done, std::size(piece));
      self.stream().generate(std::span<uint32_t>(piece, count));
      std::copy(piece, piece + count, out.begin() + static_cast<std::ptrdiff_t>(done));
      done += count;
    }
  });
}

}  // namespace qvalea_python
