// RANDPERM's and RANDPERK's exchanges over numpy arrays (numbers, strings, records, objects; a masked
// array's mask moves with its values) and lists, in place.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bindings.h"
#include "py_stream.h"

namespace qvalea_python {

namespace {

// RANDPERM's exchanges: position i with a partner at or after it, by the routine's own rule.
template <class Swap>
void shuffle(qvalea::Stream& stream, int64_t n, int64_t rounds, Swap swap) {
  for (int64_t i = 0; i < rounds; ++i) {
    const int64_t j = i + qvalea::exchange_partner_offset(stream.uniform(), static_cast<uint64_t>(n - i));
    swap(i, j);
  }
}

void swap_bytes(char* a, char* b, py::ssize_t bytes) {
  if (a == b) return;
  char held[64];
  while (bytes > 0) {
    const py::ssize_t part = bytes < 64 ? bytes : 64;
    std::memcpy(held, a, part);
    std::memcpy(a, b, part);
    std::memcpy(b, held, part);
    a += part;
    b += part;
    bytes -= part;
  }
}

// RANDPERK's k: a number from 1 to the number of values, truncated.
int64_t rounds_of(int64_t n, double k, bool k_given) {
  if (!k_given) return n;
  if (!(k >= 1 && k < static_cast<double>(n) + 1))
    throw py::value_error("randperk: k must be from 1 to the number of values (" + std::to_string(n) +
                          "), not " + std::string(py::str(py::float_(k))));
  return static_cast<int64_t>(k);
}

}  // namespace

void randperm(PyStream& self, py::object values, double k, bool k_given) {
  self.check();
  if (py::isinstance<py::list>(values)) {
    py::list list = values.cast<py::list>();
    const int64_t n = static_cast<int64_t>(py::len(list));
    const int64_t rounds = rounds_of(n, k, k_given);
    PyObject* items = list.ptr();
    self.draw_one([&](qvalea::Stream& stream) {
      shuffle(stream, n, rounds, [items](int64_t i, int64_t j) {
        PyObject* held = PyList_GET_ITEM(items, i);
        PyList_SET_ITEM(items, i, PyList_GET_ITEM(items, j));
        PyList_SET_ITEM(items, j, held);
      });
    });
    return;
  }
  if (!py::isinstance<py::array>(values))
    throw py::type_error("randperm permutes a numpy array or a list in place");
  // A masked array's mask moves with its values: both take the same exchanges.
  py::object mask = py::none();
  if (py::isinstance(values, py::module_::import("numpy.ma").attr("MaskedArray"))) {
    values.attr("unshare_mask")();
    if (values.attr("mask").attr("ndim").cast<int>() != 0) mask = values.attr("mask");
    values = values.attr("data");
  }
  py::array array = values.cast<py::array>();
  if (array.ndim() != 1) throw py::value_error("randperm permutes one-dimensional arrays");
  if (!array.writeable()) throw py::value_error("randperm needs a writeable array");
  const int64_t n = static_cast<int64_t>(array.shape(0));
  const int64_t rounds = rounds_of(n, k, k_given);
  char* base = static_cast<char*>(array.mutable_data());
  const py::ssize_t stride = array.strides(0);
  const py::ssize_t item = array.itemsize();
  char* mask_base = nullptr;
  py::ssize_t mask_stride = 0;
  if (!mask.is_none()) {
    py::array mask_array = mask.cast<py::array>();
    mask_base = static_cast<char*>(mask_array.mutable_data());
    mask_stride = mask_array.strides(0);
  }
  auto swap = [=](int64_t i, int64_t j) {
    swap_bytes(base + i * stride, base + j * stride, item);
    if (mask_base != nullptr) swap_bytes(mask_base + i * mask_stride, mask_base + j * mask_stride, 1);
  };
  // Arrays holding objects (object arrays, structured ones with object fields) hold references: they
  // are exchanged under the GIL.
  if (array.dtype().attr("hasobject").cast<bool>()) {
    self.draw_one([&](qvalea::Stream& stream) { shuffle(stream, n, rounds, swap); });
  } else {
    self.run(n, [&] { shuffle(self.stream(), n, rounds, swap); });
  }
}

py::array_t<int64_t> k_permutation(PyStream& self, int64_t n, int64_t k) {
  if (n < 0 || k < 0 || k > n) throw py::value_error("k_permutation: needs 0 <= k <= n");
  py::array_t<int64_t> out(static_cast<py::ssize_t>(k));
  int64_t* first = out.mutable_data();
  self.run(k, [&] {
    qvalea::Stream& stream = self.stream();
    if (k > n / 8) {  // a large share of the values: the whole arrangement costs no more
      std::vector<int64_t> values(static_cast<size_t>(n));
      for (int64_t i = 0; i < n; ++i)
        values[static_cast<size_t>(i)] = i;
      shuffle(stream, n, k, [&](int64_t i, int64_t j) {
        std::swap(values[static_cast<size_t>(i)], values[static_cast<size_t>(j)]);
      });
      std::copy(values.begin(), values.begin() + k, first);
      return;
    }
    // Only the positions the exchanges touch are kept, in an open-addressing table of at least 4k slots;
    // every other position holds its own index.
    size_t capacity = 16;
    int shift = 60;  // slots by Fibonacci hashing: the top bits of position * 2^64 / phi
    while (capacity < static_cast<size_t>(4 * k)) {
      capacity *= 2;
      --shift;
    }
    std::vector<int64_t> positions(capacity, -1), values(capacity);
    const auto slot_of = [&](int64_t position) {
      size_t slot = static_cast<size_t>(static_cast<uint64_t>(position) * 0x9E3779B97F4A7C15u >> shift);
      while (positions[slot] != -1 && positions[slot] != position)
        slot = (slot + 1) & (capacity - 1);
      return slot;
    };
    shuffle(stream, n, k, [&](int64_t i, int64_t j) {
      const size_t slot_i = slot_of(i);
      const int64_t at_i = positions[slot_i] == -1 ? i : values[slot_i];
      const size_t slot_j = slot_of(j);
      const int64_t at_j = positions[slot_j] == -1 ? j : values[slot_j];
      positions[slot_j] = j;
      values[slot_j] = at_i;
      first[i] = at_j;  // later exchanges touch only positions after i
    });
  });
  return out;
}

}  // namespace qvalea_python
