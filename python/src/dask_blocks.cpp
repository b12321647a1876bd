// Chunks of qvalea.dask arrays, filled in place. A chunk is a box of an array whose values, in C order,
// are numbered from 0; value i of the array comes from a stream chosen by i alone, so every chunking
// gives the same array:
// - one stream (no blocks): value i is the stream's i-th value of its kind, reached by skipping the
//   words of the values before it (Threefry in O(1), PCG in O(log n));
// - blocks of `block_length` values: value i is value i mod block_length of block i / block_length,
//   which draws from a stream of its own.
// Each call of a Generator has streams of its own: block b of call c (the one stream of a seeking call
// is its block 0) is keyed qvalea::call_block_key(parent key, c, b, max_key), the stream layer's rule.
// A chunk is a series of runs, contiguous in both the chunk and the array; each run is drawn straight
// into the chunk's memory, and the values between runs are skipped (by seeking where the kind takes a
// fixed number of words per value, else by drawing them).
#include "dask_blocks.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "qvalea/distributions.hpp"
#include "qvalea/seeds.hpp"
#include "qvalea/stream.hpp"

namespace py = pybind11;

namespace {

constexpr size_t kStaging = 1024;  // words converted at a time, on the stack
constexpr double kTwoPow53Inverse = 1.0 / 9007199254740992.0;
constexpr float kTwoPow24Inverse = 1.0f / 16777216.0f;

bool is_type(const py::dtype& dtype, char kind, py::ssize_t size) {
  return dtype.kind() == kind && dtype.itemsize() == size;
}

// How a chunk's values are drawn from a stream: `fill` draws `count` values into `out`, `skip` passes
// over `count` values as if they had been drawn.
class ValueKind {
 public:
  virtual ~ValueKind() = default;
  virtual void fill(qvalea::Stream& stream, char* out, size_t count) const = 0;
  virtual void skip(qvalea::Stream& stream, uint64_t count) const = 0;
};

// Kinds that take a fixed number of native words per value: skipping them is a seek.
class FixedWords : public ValueKind {
 public:
  explicit FixedWords(uint64_t words_per_value) : words_per_value_(words_per_value) {}
  void skip(qvalea::Stream& stream, uint64_t count) const override {
    if (count > 0) stream.skip_native(count * words_per_value_);
  }

 private:
  uint64_t words_per_value_;
};

// Draws 64-bit (or 32-bit) words in cache-sized pieces and writes convert(word) for each.
template <class Word, class Value, class Convert>
void fill_converted(qvalea::Stream& stream, char* out, size_t count, Convert convert) {
  Word words[kStaging];
  Value* values = reinterpret_cast<Value*>(out);
  while (count > 0) {
    const size_t piece = std::min(count, kStaging);
    stream.generate(std::span<Word>(words, piece));
    for (size_t i = 0; i < piece; ++i)
      values[i] = convert(words[i]);
    values += piece;
    count -= piece;
  }
}

// numpy's doubles of next64 words: the top 53 bits over 2^53.
class RandomDouble final : public FixedWords {
 public:
  using FixedWords::FixedWords;
  void fill(qvalea::Stream& stream, char* out, size_t count) const override {
    fill_converted<uint64_t, double>(
        stream, out, count, [](uint64_t w) { return static_cast<double>(w >> 11) * kTwoPow53Inverse; });
  }
};

// numpy's floats of next32 words: the top 24 bits over 2^24 (one native word each).
class RandomFloat final : public FixedWords {
 public:
  RandomFloat() : FixedWords(1) {}
  void fill(qvalea::Stream& stream, char* out, size_t count) const override {
    fill_converted<uint32_t, float>(stream, out, count,
                                    [](uint32_t w) { return static_cast<float>(w >> 8) * kTwoPow24Inverse; });
  }
};

// The native words, widened to uint64 on 32-bit engines.
class RawWords final : public FixedWords {
 public:
  explicit RawWords(int native_bits) : FixedWords(1), native_bits_(native_bits) {}
  void fill(qvalea::Stream& stream, char* out, size_t count) const override {
    if (native_bits_ == 64)
      fill_converted<uint64_t, uint64_t>(stream, out, count, [](uint64_t w) { return w; });
    else
      fill_converted<uint32_t, uint64_t>(stream, out, count, [](uint32_t w) { return uint64_t{w}; });
  }

 private:
  int native_bits_;
};

// low + w mod range for one next64 word w per value (range 0: all 2^64 values), written as T.
template <class T>
class WordIntegers final : public FixedWords {
 public:
  WordIntegers(uint64_t words_per_value, uint64_t low, uint64_t range)
      : FixedWords(words_per_value), low_(low), range_(range) {}
  void fill(qvalea::Stream& stream, char* out, size_t count) const override {
    const uint64_t low = low_;
    const uint64_t range = range_;
    fill_converted<uint64_t, T>(stream, out, count, [low, range](uint64_t w) {
      return static_cast<T>(low + (range == 0 ? w : w % range));
    });
  }

 private:
  uint64_t low_;
  uint64_t range_;
};

// One of the host's distributions (its own row or its location and scale form) through the row's array
// form; values take a varying number of words, so skipping draws them.
class Sampled final : public ValueKind {
 public:
  Sampled(const qvalea::DistributionRow& row, std::vector<double> values, py::array_t<double> list)
      : row_(row), values_(std::move(values)), list_(std::move(list)) {}
  void fill(qvalea::Stream& stream, char* out, size_t count) const override {
    qvalea::fill(stream, row_, std::span<double>(reinterpret_cast<double*>(out), count), values_, listed());
  }
  void skip(qvalea::Stream& stream, uint64_t count) const override {
    double discarded[kStaging];
    while (count > 0) {
      const size_t piece = static_cast<size_t>(std::min<uint64_t>(count, kStaging));
      qvalea::fill(stream, row_, std::span<double>(discarded, piece), values_, listed());
      count -= piece;
    }
  }

 private:
  std::span<const double> listed() const {
    if (!list_) return {};
    return std::span<const double>(list_.data(), static_cast<size_t>(list_.size()));
  }

  const qvalea::DistributionRow& row_;
  std::vector<double> values_;
  py::array_t<double> list_;  // the probabilities of table, kept alive
};

// numpy's distribution of that name: its row of the library's distribution table, drawn by the row's
// array form in cache-sized pieces and written as the output's dtype (float64 straight into the
// chunk); skipping draws the values into a scratch buffer.
template <class Value>
class TableRow final : public ValueKind {
 public:
  TableRow(const qvalea::DistributionRow& row, std::vector<double> parameters)
      : row_(row), parameters_(std::move(parameters)) {}
  void fill(qvalea::Stream& stream, char* out, size_t count) const override {
    Value* values = reinterpret_cast<Value*>(out);
    if constexpr (std::is_same_v<Value, double>) {
      qvalea::fill(stream, row_, std::span<double>(values, count), parameters_);
    } else {
      double staged[kStaging];
      for (size_t done = 0; done < count;) {
        const size_t piece = std::min(count - done, kStaging);
        qvalea::fill(stream, row_, std::span<double>(staged, piece), parameters_);
        for (size_t i = 0; i < piece; ++i)
          values[done + i] = static_cast<Value>(staged[i]);
        done += piece;
      }
    }
  }
  void skip(qvalea::Stream& stream, uint64_t count) const override {
    double discarded[kStaging];
    while (count > 0) {
      const size_t piece = static_cast<size_t>(std::min<uint64_t>(count, kStaging));
      qvalea::fill(stream, row_, std::span<double>(discarded, piece), parameters_);
      count -= piece;
    }
  }

 private:
  const qvalea::DistributionRow& row_;
  std::vector<double> parameters_;
};

std::unique_ptr<ValueKind> numpy_kind(const std::string& name, const py::tuple& arguments,
                                      const py::dtype& dtype) {
  const qvalea::DistributionRow* row = qvalea::find_numpy_row(name);
  if (row == nullptr || row->vector) throw py::value_error("no numpy distribution " + name + " in the table");
  std::vector<double> parameters;
  for (const py::handle argument : arguments)
    parameters.push_back(argument.cast<double>());
  if (is_type(dtype, 'f', 8)) return std::make_unique<TableRow<double>>(*row, std::move(parameters));
  if (is_type(dtype, 'f', 4)) return std::make_unique<TableRow<float>>(*row, std::move(parameters));
  if (is_type(dtype, 'i', 8)) return std::make_unique<TableRow<int64_t>>(*row, std::move(parameters));
  throw py::type_error(name + ": the output needs dtype float64, float32 or int64");
}

template <class T>
std::unique_ptr<ValueKind> word_integers(uint64_t words_per_value, const py::tuple& arguments) {
  return std::make_unique<WordIntegers<T>>(words_per_value, arguments[0].cast<uint64_t>(),
                                           arguments[1].cast<uint64_t>());
}

// The kind for the signed or the unsigned integer type of one width.
template <typename Signed, typename Unsigned>
std::unique_ptr<ValueKind> signed_or_unsigned(bool is_signed, uint64_t words_per_value,
                                              const py::tuple& arguments) {
  return is_signed ? word_integers<Signed>(words_per_value, arguments)
                   : word_integers<Unsigned>(words_per_value, arguments);
}

// Integers of the output's dtype; arguments are (low, range) as uint64 (low in two's complement).
std::unique_ptr<ValueKind> integers_kind(const py::dtype& dtype, uint64_t words_per_value,
                                         const py::tuple& arguments) {
  const bool is_signed = dtype.kind() == 'i';
  if (!is_signed && dtype.kind() != 'u') throw py::type_error("integers: the output needs an integer dtype");
  switch (dtype.itemsize()) {
    case 1:
      return signed_or_unsigned<int8_t, uint8_t>(is_signed, words_per_value, arguments);
    case 2:
      return signed_or_unsigned<int16_t, uint16_t>(is_signed, words_per_value, arguments);
    case 4:
      return signed_or_unsigned<int32_t, uint32_t>(is_signed, words_per_value, arguments);
    case 8:
      return signed_or_unsigned<int64_t, uint64_t>(is_signed, words_per_value, arguments);
    default:
      throw py::type_error("integers: unsupported integer dtype");
  }
}

// The host's distribution `index` with parameters Python has already checked (a probe draw): its own
// row or its location and scale form, by the parameter count; numbers as floats or ints, the
// probabilities of table as a float64 array.
std::unique_ptr<ValueKind> sampled_kind(size_t index, const py::tuple& parameters) {
  if (index >= qvalea::kHostDistributionCount) throw py::value_error("no such distribution");
  const qvalea::DistributionRow* row = &qvalea::distribution_table()[index];
  if (row->parameters.size() != parameters.size()) row = qvalea::location_scale_row(*row);
  if (row == nullptr || row->parameters.size() != parameters.size())
    throw py::type_error("wrong number of parameters");
  std::vector<double> values;
  py::array_t<double> list;
  for (size_t i = 0; i < parameters.size(); ++i) {
    if (row->parameters[i].kind == qvalea::ParameterKind::list) {
      list = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(parameters[i]);
      if (!list) throw py::type_error("probabilities must be an array of floats");
    } else {
      values.push_back(parameters[i].cast<double>());
    }
  }
  return std::make_unique<Sampled>(*row, std::move(values), std::move(list));
}

std::unique_ptr<ValueKind> value_kind(const py::object& kind, const py::tuple& arguments,
                                      const py::dtype& dtype, int native_bits) {
  const uint64_t words_per_next64 = native_bits == 64 ? 1 : 2;
  if (py::isinstance<py::int_>(kind)) {
    if (!is_type(dtype, 'f', 8)) throw py::type_error("distributions: the output needs dtype float64");
    return sampled_kind(kind.cast<size_t>(), arguments);
  }
  const std::string name = kind.cast<std::string>();
  if (name == "random") {
    if (is_type(dtype, 'f', 8)) return std::make_unique<RandomDouble>(words_per_next64);
    if (is_type(dtype, 'f', 4)) return std::make_unique<RandomFloat>();
    throw py::type_error("random: the output needs dtype float64 or float32");
  }
  if (name == "raw") {
    if (!is_type(dtype, 'u', 8)) throw py::type_error("raw: the output needs dtype uint64");
    return std::make_unique<RawWords>(native_bits);
  }
  if (name == "integers") return integers_kind(dtype, words_per_next64, arguments);
  return numpy_kind(name, arguments, dtype);
}

// The contiguous runs of a chunk (extents, starting at `start`) of an array of `shape`, in C order:
// calls run(first flat index in the array, length). A run spans the last dimension and every
// dimension before it that the chunk covers completely.
template <class Run>
void for_each_run(const std::vector<int64_t>& shape, const std::vector<int64_t>& start,
                  const std::vector<int64_t>& extents, Run run) {
  const size_t ndim = shape.size();
  if (ndim == 0) {
    run(0, 1);
    return;
  }
  for (int64_t extent : extents)
    if (extent == 0) return;
  size_t lead = ndim - 1;
  while (lead > 0 && extents[lead] == shape[lead])
    --lead;
  int64_t length = 1;
  for (size_t d = lead; d < ndim; ++d)
    length *= extents[d];
  std::vector<int64_t> outer(lead, 0);  // index of the run within the chunk's leading dimensions
  while (true) {
    int64_t flat = 0;
    for (size_t d = 0; d < ndim; ++d)
      flat = flat * shape[d] + start[d] + (d < lead ? outer[d] : 0);
    run(flat, length);
    size_t d = lead;
    while (d > 0 && ++outer[d - 1] == extents[d - 1]) {
      outer[d - 1] = 0;
      --d;
    }
    if (d == 0) return;
  }
}

std::vector<int64_t> int_list(const py::sequence& items) {
  std::vector<int64_t> values;
  for (const py::handle item : items)
    values.push_back(item.cast<int64_t>());
  return values;
}

// Fills `out` (a C-contiguous chunk of an array of `shape` starting at `start`) in place, for call
// `call` of a Generator of (method, seed, parent_key, key_offset) whose method's keys go up to max_key.
// Without blocks, from the call's one stream (its block 0); with blocks of block_length values, value i
// from block i / block_length. The kind is
// "random", "raw", "integers" (arguments: low and range), a numpy distribution's name (arguments: its
// parameters) or the index of a distribution of the library's table (its own form's parameters).
void fill_chunk(py::array out, const std::string& method, uint64_t seed, uint64_t parent_key, uint64_t max_key,
                uint64_t call, uint64_t key_offset, const py::object& kind_name, const py::tuple& arguments,
                const py::sequence& shape_list, const py::sequence& start_list, uint64_t block_length) {
  if (!out.writeable() || !(out.flags() & py::array::c_style))
    throw py::value_error("the output must be a writeable C-contiguous array");
  const std::vector<int64_t> shape = int_list(shape_list);
  const std::vector<int64_t> start = int_list(start_list);
  std::vector<int64_t> extents(out.shape(), out.shape() + out.ndim());
  if (shape.size() != extents.size() || start.size() != extents.size())
    throw py::value_error("the chunk and the array need the same number of dimensions");
  // A box inside the array: its runs then come in increasing order and never overlap.
  for (size_t d = 0; d < shape.size(); ++d)
    if (start[d] < 0 || start[d] > shape[d] || extents[d] > shape[d] - start[d])
      throw py::value_error("the chunk lies outside the array");
  const bool blocks = block_length != 0;

  auto make_stream = [&](uint64_t block) {
    // Set-up reads the host's store: it runs under the GIL, as every other stream's set-up does.
    py::gil_scoped_acquire gil;
    const uint64_t key = qvalea::call_block_key(parent_key, call, block, max_key);
    return qvalea::Stream(method, qvalea::Number(seed), qvalea::Number(key), key_offset);
  };
  uint64_t first_block = 0;
  if (blocks && !shape.empty()) {
    for (size_t d = 0; d < shape.size(); ++d)
      first_block = first_block * static_cast<uint64_t>(shape[d]) + static_cast<uint64_t>(start[d]);
    first_block /= block_length;
  }
  uint64_t current_block = first_block;
  std::optional<qvalea::Stream> stream(make_stream(current_block));
  const std::unique_ptr<ValueKind> kind =
      value_kind(kind_name, arguments, out.dtype(), stream->native_bits());
  char* cursor = static_cast<char*>(out.mutable_data());
  const auto item = static_cast<size_t>(out.itemsize());
  uint64_t position = 0;  // values of the current block's stream drawn or skipped so far

  py::gil_scoped_release release;
  for_each_run(shape, start, extents, [&](int64_t first, int64_t length) {
    auto flat = static_cast<uint64_t>(first);
    auto remaining = static_cast<uint64_t>(length);
    while (remaining > 0) {
      const uint64_t block = blocks ? flat / block_length : 0;
      const uint64_t offset = blocks ? flat % block_length : flat;
      const uint64_t count = blocks ? std::min(remaining, block_length - offset) : remaining;
      if (block != current_block) {
        stream.emplace(make_stream(block));
        current_block = block;
        position = 0;
      }
      kind->skip(*stream, offset - position);
      kind->fill(*stream, cursor, static_cast<size_t>(count));
      position = offset + count;
      cursor += count * item;
      flat += count;
      remaining -= count;
    }
  });
}

}  // namespace

void qvalea_python::add_dask_blocks(py::module_& m) {
  m.def("_fill_chunk", &fill_chunk, py::arg("out"), py::arg("method"), py::arg("seed"), py::arg("parent_key"),
        py::arg("max_key"), py::arg("call"), py::arg("key_offset"), py::arg("kind"), py::arg("arguments"),
        py::arg("shape"), py::arg("start"), py::arg("block_length"),
        "Fills a chunk of call `call` of a qvalea.dask Generator in place (see qvalea/dask.py).");
  m.def(
      "_dask_default_method", [] { return qvalea::default_method(qvalea::MethodUse::dask); },
      "The method of a qvalea.dask Generator that names none (the stream layer's default for Dask).");
  m.def(
      "_call_block_key",
      [](uint64_t parent_key, uint64_t call, uint64_t block, uint64_t max_key) {
        try {
          return qvalea::call_block_key(parent_key, call, block, max_key);
        } catch (const qvalea::Error& error) {
          throw py::value_error(error.what());
        }
      },
      py::arg("parent_key"), py::arg("call"), py::arg("block"), py::arg("max_key"),
      "The key of block `block` of call `call` (qvalea/seeds.hpp); ValueError beyond the key space.");
  m.def("_blocks_per_call", &qvalea::blocks_per_call, py::arg("max_key"),
        "How many blocks one call of a qvalea.dask Generator has room for.");
  m.def(
      "_sequence_seed",
      [](const std::string& method, const std::array<uint32_t, 4>& words) {
        const qvalea::SequenceSeed taken = qvalea::sequence_seed(method, words);
        return py::make_tuple(taken.seed ? py::object(py::int_(*taken.seed)) : py::object(py::none()),
                              taken.key ? py::object(py::int_(*taken.key)) : py::object(py::none()));
      },
      py::arg("method"), py::arg("words"),
      "(seed, key) from a seed sequence's first four 32-bit words, reduced as the stream layer rules.");
}
