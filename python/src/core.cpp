// qvalea._core: the library's streams for Python. One class, Stream, over qvalea::Stream: raw words,
// numpy's bitgen_t for numpy.random.Generator, the distributions in scalar and array form, and
// RANDPERM's shuffles over numpy arrays and lists. The Python package builds its public classes on it.
#include <numpy/random/bitgen.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "dask_blocks.h"
#include "qvalea/bitgen.hpp"
#include "qvalea/distributions.hpp"
#include "qvalea/state.hpp"
#include "qvalea/stream.hpp"

namespace py = pybind11;

namespace {

// Array fills of at least this many values run without the GIL.
constexpr int64_t kReleaseGilFrom = 4096;
constexpr double kTwoPow53Inverse = 1.0 / 9007199254740992.0;

// Messages of the library: while a stream is being set up on this thread they are collected (a warning
// there, such as a mapped seed, makes the set-up fail), otherwise printed to stderr as the library does.
thread_local std::vector<qvalea::Message>* collected_messages = nullptr;

void handle_message(const qvalea::Message& message) {
  if (collected_messages != nullptr) {
    collected_messages->push_back(message);
    return;
  }
  static constexpr const char* kPrefixes[] = {"", "", "NOTE: ", "WARNING: ", "ERROR: "};
  const char* prefix = message.level >= 0 && message.level <= 4 ? kPrefixes[message.level] : "";
  std::fprintf(stderr, "%s%s\n", prefix, message.text.c_str());
}

class CollectMessages {
 public:
  CollectMessages() : previous_(collected_messages) { collected_messages = &messages_; }
  ~CollectMessages() { collected_messages = previous_; }
  CollectMessages(const CollectMessages&) = delete;
  CollectMessages& operator=(const CollectMessages&) = delete;
  const std::vector<qvalea::Message>& messages() const { return messages_; }

 private:
  std::vector<qvalea::Message>* previous_;
  std::vector<qvalea::Message> messages_;
};

// A seed or key as Python gives it: None for none (an automatic seed), an int (exact, 0 to 2**64 - 1; 0
// is the seed 0), or a float, which the stream takes when it holds a whole number the method takes.
std::optional<qvalea::Number> number_argument(const py::object& value, const char* what) {
  if (value.is_none()) return std::nullopt;
  if (py::isinstance<py::bool_>(value))
    throw py::type_error(std::string(what) + " must be a number, not bool");
  if (py::isinstance<py::float_>(value)) return qvalea::Number(value.cast<double>());
  if (!py::hasattr(value, "__index__"))
    throw py::type_error(std::string(what) + " must be an int or a float, not " +
                         std::string(py::str(value.get_type().attr("__name__"))));
  // Whether the method takes it is the stream's decision; here only what no 64-bit integer holds.
  const py::int_ whole(value);
  if (whole < py::int_(INT64_MIN) || whole > py::int_(UINT64_MAX))
    throw py::value_error(std::string(what) + " must be from 0 to 2**64 - 1, not " +
                          py::repr(whole).cast<std::string>());
  if (whole < py::int_(0)) return qvalea::Number(whole.cast<int64_t>());
  return qvalea::Number(whole.cast<uint64_t>());
}

// A strict stream: set-up errors and fallbacks (qvalea::Error) and warnings (a seed mapped or
// replaced) raise ValueError with the library's text.
qvalea::Stream strict_stream(const std::string& method, const py::object& seed, const py::object& key,
                             uint64_t key_offset) {
  qvalea::StreamOptions options{method, number_argument(seed, "seed"), number_argument(key, "key"),
                                key_offset};
  options.automatic_seed = !options.seed;  // seed=None: a fresh seed, as numpy's
  CollectMessages collect;
  std::optional<qvalea::Stream> stream;
  try {
    stream.emplace(options);
  } catch (const qvalea::Error& error) {
    throw py::value_error(error.what());
  }
  std::string warnings;
  for (const qvalea::Message& message : collect.messages()) {
    if (message.level < 3) continue;
    warnings += (warnings.empty() ? "" : "; ") + message.text;
  }
  if (!warnings.empty()) throw py::value_error(warnings);
  return std::move(*stream);
}

// The elements an array of this size= has: an int or a tuple of ints is a shape.
// A count from Python (an int or a numpy integer, not a bool) from 0 to `top`: TypeError or ValueError
// naming it otherwise.
int64_t count_argument(const py::handle value, const char* what, int64_t top = INT64_MAX) {
  if (PyBool_Check(value.ptr()) || !py::hasattr(value, "__index__"))
    throw py::type_error(std::string(what) + " must be an int, not " +
                         std::string(py::str(value.get_type().attr("__name__"))));
  const py::int_ whole(py::reinterpret_borrow<py::object>(value));
  if (whole < py::int_(0) || whole > py::int_(top))
    throw py::value_error(std::string(what) + " must be from 0 to " + std::to_string(top) + ", not " +
                          py::repr(whole).cast<std::string>());
  return whole.cast<int64_t>();
}

// The elements an array of this size= has: an int or a tuple of ints is a shape.
std::vector<py::ssize_t> shape_of(const py::object& size) {
  std::vector<py::ssize_t> shape;
  if (py::hasattr(size, "__index__")) {
    shape.push_back(static_cast<py::ssize_t>(count_argument(size, "size")));
  } else if (py::isinstance<py::tuple>(size) || py::isinstance<py::list>(size)) {
    for (const py::handle item : size)
      shape.push_back(static_cast<py::ssize_t>(count_argument(item, "size")));
  } else {
    throw py::type_error("size must be an int or a tuple of ints, not " +
                         std::string(py::str(size.get_type().attr("__name__"))));
  }
  return shape;
}

// trunc(u * range), kept within 0 .. range - 1 (NaN gives 0): RANDPERM's choice of a partner.
int64_t offset_below(double u, double range) {
  double scaled = u * range;
  scaled = scaled >= 0 ? scaled : 0;
  const double top = range - 1;
  return static_cast<int64_t>(scaled < top ? scaled : top);
}

// The stream behind a Python object. pybind11 gives an instance whose __init__ never ran (made by
// Stream.__new__) storage from this class's operator new without constructing it: the storage is
// zero-filled, so `ready_` tells such an instance apart and every entry point refuses it.
class PyStream {
 public:
  PyStream(const std::string& method, const py::object& seed, const py::object& key, uint64_t key_offset)
      : stream_(strict_stream(method, seed, key, key_offset)), key_offset_(key_offset) {
    bind_bitgen();
    ready_ = true;
  }
  // A copy continues from the same position, independently of the original.
  PyStream(const PyStream& other) : stream_(checked(other).stream_), key_offset_(other.key_offset_) {
    bind_bitgen();
    ready_ = true;
  }
  PyStream& operator=(const PyStream&) = delete;

  static void* operator new(size_t bytes) {
    void* storage = ::operator new(bytes);
    std::memset(storage, 0, bytes);
    return storage;
  }
  static void operator delete(void* storage) { ::operator delete(storage); }

  static const PyStream& checked(const PyStream& stream) {
    if (!stream.ready_) throw py::type_error("qvalea.Stream.__init__ was not called on this stream");
    return stream;
  }
  void check() const { checked(*this); }

  qvalea::Stream& stream() {
    check();
    return stream_;
  }
  std::mutex& mutex() {
    check();
    return mutex_;
  }

  std::string method_name() const { return checked(*this).stream_.method_name(); }
  std::string description() const { return checked(*this).stream_.description(); }
  uint64_t seed() const { return checked(*this).stream_.initial_seed(); }
  uint64_t key() const { return checked(*this).stream_.key(); }
  uint64_t key_offset() const { return checked(*this).key_offset_; }
  int native_bits() const { return checked(*this).stream_.native_bits(); }
  bool equals(PyStream& other) {
    check();
    other.check();
    if (&other == this) return true;
    std::scoped_lock lock(mutex_, other.mutex_);
    return stream_ == other.stream_;
  }

  // The bitgen_t numpy's Generator copies: its state pointer is this object, which never moves.
  py::capsule capsule() {
    check();
    return py::capsule(static_cast<void*>(&bitgen_), "BitGenerator");
  }

  py::bytes save() {
    std::lock_guard<std::mutex> lock(mutex());
    const std::vector<std::byte> bytes = stream_.save();
    return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  void restore(const py::bytes& saved, uint64_t key_offset) {
    check();
    const std::string_view view = saved;
    const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(view.data()), view.size());
    try {
      qvalea::Stream restored = qvalea::Stream::restore(bytes);
      std::lock_guard<std::mutex> lock(mutex_);
      qvalea::assign_in_place(stream_, restored);
      key_offset_ = key_offset;
    } catch (const qvalea::Error& error) {
      throw py::value_error(error.what());
    }
  }

  // The engine state by field: [(name, bits, [values])].
  py::list fields() {
    std::lock_guard<std::mutex> lock(mutex());
    py::list list;
    for (const qvalea::StateField& field : qvalea::state_fields(stream_)) {
      py::list values;
      for (const uint64_t value : field.values)
        values.append(py::int_(value));
      list.append(py::make_tuple(field.name, field.bits, values));
    }
    return list;
  }
  // Replaces the stream by one of its method built from engine fields (seed 1, no key, empty sampler
  // caches); ValueError, and nothing changed, for fields the engine cannot reach.
  void restore_fields(const py::list& given, uint64_t key_offset) {
    check();
    std::vector<qvalea::StateField> fields;
    for (const py::handle item : given) {
      const py::tuple field = py::reinterpret_borrow<py::tuple>(item);
      qvalea::StateField read{field[0].cast<std::string>(), field[1].cast<int>(), {}};
      for (const py::handle value : field[2])
        read.values.push_back(value.cast<uint64_t>());
      fields.push_back(std::move(read));
    }
    try {
      qvalea::Stream built = qvalea::stream_from_state(stream_.method_name(), fields);
      std::lock_guard<std::mutex> lock(mutex_);
      qvalea::assign_in_place(stream_, built);
      key_offset_ = key_offset;
    } catch (const qvalea::Error& error) {
      throw py::value_error(error.what());
    }
  }

  // Runs fill(out) over a new array of the size's shape, without the GIL for large arrays.
  template <class T, class Fill>
  py::array_t<T> fill_array(const py::object& size, Fill fill) {
    check();
    py::array_t<T> out(shape_of(size));
    std::span<T> values(out.mutable_data(), static_cast<size_t>(out.size()));
    run(out.size(), [&] { fill(values); });
    return out;
  }

  // Runs work under the stream's lock, without the GIL when it handles `count` values or more. The GIL
  // is given up before the lock is taken, so a thread waiting for the lock never holds the GIL from
  // the one working.
  template <class Work>
  void run(int64_t count, Work work) {
    check();
    if (count >= kReleaseGilFrom) {
      py::gil_scoped_release release;
      std::lock_guard<std::mutex> lock(mutex_);
      work();
    } else {
      std::lock_guard<std::mutex> lock(mutex_);
      work();
    }
  }

  template <class Draw>
  auto draw_one(Draw draw) {
    check();
    std::lock_guard<std::mutex> lock(mutex_);
    return draw(stream_);
  }

  // The native words (next64 on 64-bit engines, next32 widened on 32-bit ones).
  uint64_t raw_word() { return stream_.native_bits() == 64 ? stream_.next64() : stream_.next32(); }
  // numpy's double of a 64-bit word: its top 53 bits over 2^53, in [0, 1).
  double random_double() { return static_cast<double>(stream_.next64() >> 11) * kTwoPow53Inverse; }

  void randperm(py::object values, double k, bool k_given);

 private:
  // numpy calls the engine's own steps on its state, which restore() keeps in place; a stream whose
  // slots have no such steps gives its words through the stream.
  void bind_bitgen() {
    const qvalea::EngineSteps steps = qvalea::engine_steps(stream_);
    if (steps.next_double != nullptr && steps.next_native != nullptr) {
      bitgen_.state = steps.state;
      bitgen_.next_uint64 = steps.next64;
      bitgen_.next_uint32 = steps.next32;
      bitgen_.next_double = steps.next_double;
      bitgen_.next_raw = steps.next_native;
      return;
    }
    bitgen_.state = this;
    bitgen_.next_uint64 = [](void* self) { return static_cast<PyStream*>(self)->stream_.next64(); };
    bitgen_.next_uint32 = [](void* self) { return static_cast<PyStream*>(self)->stream_.next32(); };
    bitgen_.next_double = [](void* self) { return static_cast<PyStream*>(self)->random_double(); };
    bitgen_.next_raw = [](void* self) { return static_cast<PyStream*>(self)->raw_word(); };
  }

  qvalea::Stream stream_;
  uint64_t key_offset_;
  std::mutex mutex_;
  bitgen_t bitgen_{};
  bool ready_ = false;
};

// Exchanges value i with one drawn from i .. n - 1, for i = 0 .. rounds - 1, as RANDPERM does.
template <class Swap>
void shuffle(qvalea::Stream& stream, int64_t n, int64_t rounds, Swap swap) {
  for (int64_t i = 0; i < rounds; ++i) {
    const int64_t j = i + offset_below(stream.uniform(), static_cast<double>(n - i));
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

void PyStream::randperm(py::object values, double k, bool k_given) {
  check();
  if (py::isinstance<py::list>(values)) {
    py::list list = values.cast<py::list>();
    const int64_t n = static_cast<int64_t>(py::len(list));
    const int64_t rounds = rounds_of(n, k, k_given);
    std::lock_guard<std::mutex> lock(mutex_);
    PyObject* items = list.ptr();
    shuffle(stream_, n, rounds, [items](int64_t i, int64_t j) {
      PyObject* held = PyList_GET_ITEM(items, i);
      PyList_SET_ITEM(items, i, PyList_GET_ITEM(items, j));
      PyList_SET_ITEM(items, j, held);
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
    std::lock_guard<std::mutex> lock(mutex_);
    shuffle(stream_, n, rounds, swap);
  } else {
    run(n, [&] { shuffle(stream_, n, rounds, swap); });
  }
}

// One parameter of a distribution from Python: a real as a double, a whole number as an int32 (an int,
// or a float that is whole), a list as an array of doubles (kept alive in `lists`).
void read_parameter(const qvalea::DistributionParameter& parameter, size_t position, const py::handle value,
                    qvalea::DistributionArguments& arguments, std::vector<py::array_t<double>>& lists,
                    std::string_view distribution) {
  auto refuse = [&](const std::string& why) {
    const std::string name =
        parameter.kind == qvalea::ParameterKind::list ? "probabilities" : std::string(parameter.name);
    return py::value_error(std::string(distribution) + ": " + name + " " + why);
  };
  switch (parameter.kind) {
    case qvalea::ParameterKind::real:
      arguments.real[position] = py::cast<double>(value);
      return;
    case qvalea::ParameterKind::whole: {
      const double number = py::cast<double>(value);
      if (!(number >= INT32_MIN && number <= INT32_MAX) || std::floor(number) != number)
        throw refuse("must be a whole number within 32 bits, not " + py::repr(value).cast<std::string>());
      arguments.whole[position] = static_cast<int32_t>(number);
      return;
    }
    case qvalea::ParameterKind::list: {
      auto array = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(value);
      if (!array || array.ndim() != 1 || array.size() < 1 || array.size() > INT32_MAX)
        throw refuse("must be a one-dimensional sequence of at least one number");
      arguments.list = std::span<const double>(array.data(), static_cast<size_t>(array.size()));
      lists.push_back(std::move(array));
      return;
    }
  }
}

// Distribution `index` of the table with the parameters given: the standard form, or the location
// and scale form when the parameters are those of it; one float for size=None, else an array.
py::object draw_distribution(PyStream& self, size_t index, const py::tuple& parameters,
                             const py::object& size) {
  const qvalea::Distribution& distribution = qvalea::kDistributions[index];
  const qvalea::DistributionForm* form = qvalea::form_with(distribution, parameters.size());
  const bool list = !distribution.standard.parameters.empty() &&
                    distribution.standard.parameters.front().kind == qvalea::ParameterKind::list;
  if (form == nullptr || (list && parameters.size() != 1))
    throw py::type_error(std::string(distribution.cpp_name) + "() takes " +
                         std::to_string(distribution.standard.parameters.size()) +
                         (distribution.scaled.scalar != nullptr
                              ? " or " + std::to_string(distribution.scaled.parameters.size())
                              : std::string()) +
                         " parameters, not " + std::to_string(parameters.size()));
  qvalea::DistributionArguments arguments;
  std::vector<py::array_t<double>> lists;
  for (size_t i = 0; i < parameters.size(); ++i) {
    try {
      read_parameter(form->parameters[i], i, parameters[i], arguments, lists, distribution.cpp_name);
    } catch (const py::cast_error&) {
      throw py::type_error(std::string(distribution.cpp_name) + ": " + std::string(form->parameters[i].name) +
                           " must be a number, not " + py::repr(parameters[i]).cast<std::string>());
    }
  }
  try {
    if (size.is_none())
      return py::float_(self.draw_one([&](qvalea::Stream& s) { return form->scalar(s, arguments); }));
    return self.fill_array<double>(
        size, [&](std::span<double> out) { form->array(self.stream(), out, arguments); });
  } catch (const std::invalid_argument& error) {
    throw py::value_error(error.what());
  }
}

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

py::list method_table() {
  py::list table;
  for (const qvalea::MethodInfo& info : qvalea::methods()) {
    py::dict row;
    row["name"] = info.name;
    row["engine"] = info.engine;
    row["description"] = info.description;
    row["seed_bits"] = info.seed_bits;
    row["max_seed"] = info.max_seed;
    row["max_key"] = info.max_key;
    row["native_bits"] = info.native_bits;
    row["seekable"] = info.seekable;
    row["available"] = info.available;
    table.append(row);
  }
  return table;
}

// The shortest of repeats fills of n standard normals by qvalea::Stream::fill_normal, in seconds: the
// C++ array form the benchmark compares Stream.normal(size=n) with.
double time_cpp_fill_normal(const std::string& method, uint64_t seed, int64_t n, int repeats) {
  qvalea::Stream stream(method, seed);
  std::vector<double> out(static_cast<size_t>(n));
  double best = 1e300;
  py::gil_scoped_release release;
  for (int r = 0; r < repeats; ++r) {
    const auto start = std::chrono::steady_clock::now();
    stream.fill_normal(out);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = took.count() < best ? took.count() : best;
  }
  return best;
}

// Skips n native words. Engines that skip by stepping do so in slices, with a look for Ctrl-C between
// them, so that a huge n can be interrupted.
void advance(PyStream& self, uint64_t n, bool jumps) {
  constexpr uint64_t kSlice = uint64_t{1} << 22;
  if (jumps) {
    self.run(kReleaseGilFrom, [&] { self.stream().skip_native(n); });
    return;
  }
  while (n > 0) {
    const uint64_t step = n < kSlice ? n : kSlice;
    self.run(static_cast<int64_t>(step), [&] { self.stream().skip_native(step); });
    n -= step;
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
  }
}

template <class T, class Word>
py::object words(PyStream& self, const py::object& size, Word word) {
  if (size.is_none()) return py::int_(self.draw_one([&](qvalea::Stream&) { return word(); }));
  return self.fill_array<T>(size, [&](std::span<T> out) {
    for (T& value : out)
      value = word();
  });
}

// ---- numpy's distributions over the module's samplers ----------------------------------------------------
//
// Each row is one method of numpy's Generator: its parameters (names, order and defaults as numpy has
// them), the module's sampler that computes it and how numpy's parameters become that sampler's. The
// mapping also checks numpy's domain, so a bad parameter raises ValueError before anything is drawn.

constexpr double kRequired = std::numeric_limits<double>::quiet_NaN();
// numpy's largest Poisson mean: its draws stay below 2^63.
constexpr double kPoissonMeanMax = 9.2233720064847708e18;
constexpr double kInt32Max = 2147483647.0;

struct NumpyParameter {
  const char* name;
  double fallback;  // kRequired: no default
};

// What a mapping found: the sampler's arguments, a value that needs no draw, or a parameter that is
// outside numpy's domain (with the requirement it misses).
struct Mapped {
  int bad_parameter = -1;
  const char* requirement = nullptr;
  bool fixed = false;
  double value = 0;
};

using NumpyMap = Mapped (*)(const double* p, qvalea::DistributionArguments& a);
using NumpyFinish = double (*)(double x, const double* p);

struct NumpyDistribution {
  const char* name;
  const char* host;  // the module's distribution (qvrand's name)
  bool scaled;       // its location and scale form
  bool whole;        // int64 results
  bool typed;        // takes dtype= (float64 or float32) and out=
  std::array<NumpyParameter, 3> parameters;
  int parameter_count;
  NumpyMap map;
  NumpyFinish finish;     // null: the sampler's value as it is
  const char* host_form;  // the sampler's parameters in numpy's terms, for the documentation
  const char* summary;
  // numpy's own rejection method over the module's uniform and normal samplers, for distributions
  // that no one sampler gives; null: the module's sampler `host` with `map` and `finish`.
  double (*draw)(qvalea::Stream& stream, const double* p) = nullptr;
};

Mapped refuse(int parameter, const char* requirement) {
  return Mapped{parameter, requirement};
}
Mapped fixed(double value) {
  return Mapped{-1, nullptr, true, value};
}
bool positive(double x) {
  return x > 0 && x < HUGE_VAL;
}
bool non_negative(double x) {
  return x >= 0 && x < HUGE_VAL;
}
bool whole_up_to(double x, double top) {
  return x >= 0 && x <= top && std::floor(x) == x;
}

// The mappings many distributions share; each passes numpy's parameters on in their order.
// A finite loc and a scale from 0 (numpy's location and scale).
Mapped location_scale(const double* p, qvalea::DistributionArguments& a) {
  if (!std::isfinite(p[0])) return refuse(0, "must be finite");
  if (!non_negative(p[1])) return refuse(1, "must be finite and at least 0");
  a.real[0] = p[0];
  a.real[1] = p[1];
  return Mapped{};
}
constexpr char kAboveZero[] = "must be above 0";
constexpr char kFromZero[] = "must be finite and at least 0";
// The first Count parameters, each passing Check (the first that fails is refused with Requirement).
template <int Count, bool (*Check)(double), const char* Requirement>
Mapped each_checked(const double* p, qvalea::DistributionArguments& a) {
  for (int i = 0; i < Count; ++i)
    if (!Check(p[i])) return refuse(i, Requirement);
  for (int i = 0; i < Count; ++i)
    a.real[i] = p[i];
  return Mapped{};
}
// One or two parameters above 0 (shapes or degrees of freedom).
constexpr auto one_positive = &each_checked<1, positive, kAboveZero>;
constexpr auto two_positive = &each_checked<2, positive, kAboveZero>;
// One or two parameters from 0 (scales, or shapes that may be 0).
constexpr auto one_scale = &each_checked<1, non_negative, kFromZero>;
constexpr auto two_scales = &each_checked<2, non_negative, kFromZero>;
Mapped no_parameters(const double*, qvalea::DistributionArguments&) {
  return Mapped{};
}

// numpy's rejection methods, each over the module's uniform (0, 1) and normal samplers.
double wald_variate(qvalea::Stream& stream, const double* p) {
  const double mean = p[0], scale = p[1];
  const double normal = stream.normal();
  const double y = mean * normal * normal;
  const double x = mean + mean / (2 * scale) * (y - std::sqrt(4 * scale * y + y * y));
  return stream.uniform_variate() <= mean / (mean + x) ? x : mean * mean / x;
}

double vonmises_variate(qvalea::Stream& stream, const double* p) {
  const double mu = p[0], kappa = p[1];
  const double pi = 3.141592653589793;
  if (kappa < 1e-8) return pi * (2 * stream.uniform_variate() - 1);
  double w;
  if (kappa > 1e6) {  // a wrapped normal, as numpy takes for large kappa
    w = std::fmod(mu + std::sqrt(1 / kappa) * stream.normal() + pi, 2 * pi);
    return (w < 0 ? w + 2 * pi : w) - pi;
  }
  const double s = kappa < 1e-5 ? 1 / kappa + kappa : [&] {
    const double r = 1 + std::sqrt(1 + 4 * kappa * kappa);
    const double rho = (r - std::sqrt(2 * r)) / (2 * kappa);
    return 0.5 * (1 + rho * rho) / rho;
  }();
  for (;;) {
    const double u = stream.uniform_variate();
    const double z = std::cos(pi * u);
    w = (1 + s * z) / (s + z);
    const double y = kappa * (s - w);
    const double v = stream.uniform_variate();
    if (y * (2 - y) - v >= 0 || std::log(y / v) + 1 - y >= 0) break;
  }
  const double u = stream.uniform_variate();
  double result = std::acos(w);
  if (u < 0.5) result = -result;
  result += mu;
  const double wrapped = std::fmod(std::fabs(result) + pi, 2 * pi) - pi;
  return result < 0 ? -wrapped : wrapped;
}

double zipf_variate(qvalea::Stream& stream, const double* p) {
  const double am1 = p[0] - 1, b = std::pow(2.0, am1);
  for (;;) {
    const double u = 1 - stream.uniform_variate(), v = stream.uniform_variate();
    const double x = std::floor(std::pow(u, -1 / am1));
    if (x >= 9.2233720368547758e18 || x < 1) continue;
    const double t = std::pow(1 + 1 / x, am1);
    if (v * x * (t - 1) / (b - 1) <= t / b) return x;
  }
}

double logseries_variate(qvalea::Stream& stream, const double* p) {
  const double r = std::log1p(-p[0]);
  for (;;) {
    const double v = stream.uniform_variate();
    if (v >= p[0]) return 1;
    const double q = -std::expm1(r * stream.uniform_variate());
    if (v <= q * q) {
      const double result = std::floor(1 + std::log(v) / std::log(q));
      if (result < 1 || v == 0) continue;
      return result;
    }
    return v >= q ? 1 : 2;
  }
}

// clang-format off
const NumpyDistribution kNumpyDistributions[] = {
    {"beta", "beta", false, false, false, {{{"a", kRequired}, {"b", kRequired}}}, 2,
     two_positive, nullptr, "beta(a, b)", "Beta distribution with shapes a and b."},
    {"binomial", "binomial", false, true, false, {{{"n", kRequired}, {"p", kRequired}}}, 2,
     [](const double* p, qvalea::DistributionArguments& a) {
       if (!whole_up_to(p[0], kInt32Max)) return refuse(0, "must be a whole number from 0 to 2**31 - 1");
       if (!(p[1] >= 0 && p[1] <= 1)) return refuse(1, "must be from 0 to 1");
       a.whole[0] = static_cast<int32_t>(p[0]);
       a.real[1] = p[1];
       return Mapped{};
     }, nullptr, "binomial(n, p)", "Successes in n trials of probability p."},
    {"chisquare", "chisquare", false, false, false, {{{"df", kRequired}}}, 1,
     one_positive, nullptr, "chisquare(df)", "Chi-square distribution with df degrees of freedom."},
    {"exponential", "exponential", true, false, false, {{{"scale", 1.0}}}, 1,
     one_scale, nullptr, "exponential(scale)", "Exponential distribution with mean scale."},
    {"f", "f", false, false, false, {{{"dfnum", kRequired}, {"dfden", kRequired}}}, 2,
     two_positive, nullptr, "f(df1=dfnum, df2=dfden)", "F distribution with dfnum and dfden degrees of freedom."},
    {"gamma", "gamma", true, false, false, {{{"shape", kRequired}, {"scale", 1.0}}}, 2,
     two_scales, nullptr, "gamma(shape, scale)", "Gamma distribution with a shape and a scale."},
    {"geometric", "geometric", false, true, false, {{{"p", kRequired}}}, 1,
     [](const double* p, qvalea::DistributionArguments& a) {
       if (!(p[0] > 0 && p[0] <= 1)) return refuse(0, "must be above 0 and at most 1");
       a.real[0] = p[0];
       return Mapped{};
     }, nullptr, "geometric(p)", "Trials up to and including the first success, each of probability p."},
    {"gumbel", "exponential", false, false, false, {{{"loc", 0.0}, {"scale", 1.0}}}, 2,
     location_scale, [](double x, const double* p) { return p[0] - p[1] * std::log(x); },
     "loc - scale * log(exponential())", "Gumbel distribution of the maxima with mode loc and a scale."},
    {"hypergeometric", "hypergeometric", false, true, false,
     {{{"ngood", kRequired}, {"nbad", kRequired}, {"nsample", kRequired}}}, 3,
     [](const double* p, qvalea::DistributionArguments& a) {
       if (!whole_up_to(p[0], kInt32Max)) return refuse(0, "must be a whole number from 0 to 2**31 - 1");
       if (!whole_up_to(p[1], kInt32Max - p[0]))
         return refuse(1, "must be a whole number from 0 with ngood + nbad at most 2**31 - 1");
       if (!whole_up_to(p[2], p[0] + p[1])) return refuse(2, "must be a whole number from 0 to ngood + nbad");
       if (p[0] + p[1] == 0) return fixed(0);
       a.whole[0] = static_cast<int32_t>(p[0] + p[1]);
       a.whole[1] = static_cast<int32_t>(p[0]);
       a.whole[2] = static_cast<int32_t>(p[2]);
       return Mapped{};
     }, nullptr, "hypergeometric(N=ngood + nbad, K=ngood, n=nsample)",
     "Good items among nsample drawn without replacement from ngood good and nbad bad ones."},
    {"laplace", "uniform", false, false, false, {{{"loc", 0.0}, {"scale", 1.0}}}, 2,
     location_scale,
     [](double u, const double* p) {
       return u >= 0.5 ? p[0] - p[1] * std::log(2.0 - u - u) : p[0] + p[1] * std::log(u + u);
     },
     "loc -/+ scale * log(2 - 2u or 2u) of u = uniform()", "Laplace distribution with mean loc and a scale."},
    {"logistic", "uniform", false, false, false, {{{"loc", 0.0}, {"scale", 1.0}}}, 2,
     location_scale, [](double u, const double* p) { return p[0] + p[1] * std::log(u / (1.0 - u)); },
     "loc + scale * log(u / (1 - u)) of u = uniform()", "Logistic distribution with mean loc and a scale."},
    {"lognormal", "lognormal", true, false, false, {{{"mean", 0.0}, {"sigma", 1.0}}}, 2,
     location_scale, nullptr, "lognormal(mu=mean, sigma=sigma)", "exp of a normal variate of the given mean and sigma."},
    {"negative_binomial", "negbinomial", false, true, false, {{{"n", kRequired}, {"p", kRequired}}}, 2,
     [](const double* p, qvalea::DistributionArguments& a) {
       if (!positive(p[0])) return refuse(0, "must be above 0");
       if (!(p[1] > 0 && p[1] <= 1)) return refuse(1, "must be above 0 and at most 1");
       a.real[0] = p[1];
       a.real[1] = p[0];
       return Mapped{};
     }, nullptr, "negbinomial(p=p, r=n)", "Failures before the n-th success, each trial of probability p."},
    {"normal", "normal", true, false, false, {{{"loc", 0.0}, {"scale", 1.0}}}, 2,
     location_scale, nullptr, "normal(mean=loc, sd=scale)", "Normal distribution with mean loc and standard deviation scale."},
    {"pareto", "exponential", false, false, false, {{{"a", kRequired}}}, 1, one_positive,
     [](double e, const double* p) { return std::expm1(e / p[0]); }, "expm1(exponential() / a)",
     "Pareto II (Lomax) distribution with shape a."},
    {"poisson", "poisson", false, true, false, {{{"lam", 1.0}}}, 1,
     [](const double* p, qvalea::DistributionArguments& a) {
       if (!(p[0] >= 0 && p[0] <= kPoissonMeanMax)) return refuse(0, "must be from 0 to about 9.2e18");
       a.real[0] = p[0];
       return Mapped{};
     }, nullptr, "poisson(mean=lam)", "Poisson distribution with mean lam."},
    {"power", "exponential", false, false, false, {{{"a", kRequired}}}, 1, one_positive,
     [](double e, const double* p) { return std::pow(-std::expm1(-e), 1.0 / p[0]); },
     "(1 - exp(-exponential())) ** (1 / a)", "Power distribution on [0, 1] with exponent a - 1."},
    {"rayleigh", "exponential", false, false, false, {{{"scale", 1.0}}}, 1,
     one_scale,
     [](double e, const double* p) { return p[0] * std::sqrt(e + e); }, "scale * sqrt(2 * exponential())",
     "Rayleigh distribution with a scale."},
    {"standard_cauchy", "cauchy", false, false, false, {}, 0,
     no_parameters, nullptr, "cauchy()",
     "Standard Cauchy distribution."},
    {"standard_exponential", "exponential", false, false, true, {}, 0,
     no_parameters, nullptr, "exponential()",
     "Standard exponential distribution (mean 1)."},
    {"standard_gamma", "gamma", false, false, true, {{{"shape", kRequired}}}, 1,
     one_scale, nullptr, "gamma(shape)", "Gamma distribution with a shape and scale 1."},
    {"standard_normal", "normal", false, false, true, {}, 0,
     no_parameters, nullptr, "normal()",
     "Standard normal distribution."},
    {"standard_t", "t", false, false, false, {{{"df", kRequired}}}, 1,
     [](const double* p, qvalea::DistributionArguments& a) {
       if (!(p[0] >= 0.1 && p[0] < HUGE_VAL)) return refuse(0, "must be at least 0.1 (the module's t sampler)");
       a.real[0] = p[0];
       return Mapped{};
     }, nullptr, "t(df)", "Student's t distribution with df degrees of freedom."},
    {"triangular", "triangular", false, false, false,
     {{{"left", kRequired}, {"mode", kRequired}, {"right", kRequired}}}, 3,
     [](const double* p, qvalea::DistributionArguments& a) {
       if (!std::isfinite(p[0])) return refuse(0, "must be finite");
       if (!(p[1] >= p[0])) return refuse(1, "must be at least left");
       if (!(p[2] >= p[1] && p[2] > p[0] && std::isfinite(p[2] - p[0])))
         return refuse(2, "must be at least mode and above left, with a finite width");
       a.real[0] = (p[1] - p[0]) / (p[2] - p[0]);
       return Mapped{};
     },
     [](double x, const double* p) { return p[0] + (p[2] - p[0]) * x; },
     "left + (right - left) * triangular(c=(mode - left) / (right - left))",
     "Triangular distribution from left to right with its peak at mode."},
    {"uniform", "uniform", true, false, false, {{{"low", 0.0}, {"high", 1.0}}}, 2,
     [](const double* p, qvalea::DistributionArguments& a) {
       if (!std::isfinite(p[0])) return refuse(0, "must be finite");
       if (!(p[1] >= p[0] && std::isfinite(p[1] - p[0])))
         return refuse(1, "must be at least low, with a finite width");
       a.real[0] = p[0];
       a.real[1] = p[1];
       return Mapped{};
     }, nullptr, "uniform(low, high)", "Uniform distribution from low to high."},
    {"weibull", "weibull", false, false, false, {{{"a", kRequired}}}, 1,
     [](const double* p, qvalea::DistributionArguments& a) {
       if (!non_negative(p[0])) return refuse(0, "must be finite and at least 0");
       if (p[0] == 0) return fixed(0);
       a.real[0] = p[0];
       a.real[1] = 1;
       return Mapped{};
     }, nullptr, "weibull(shape=a, scale=1)", "Weibull distribution with shape a and scale 1."},
    {"wald", "normal", false, false, false, {{{"mean", kRequired}, {"scale", kRequired}}}, 2, two_positive,
     nullptr, "numpy's transformation of normal() with one uniform() to accept", "Wald (inverse Gaussian) distribution.",
     wald_variate},
    {"vonmises", "uniform", false, false, false, {{{"mu", kRequired}, {"kappa", kRequired}}}, 2,
     [](const double* p, qvalea::DistributionArguments&) {
       if (!std::isfinite(p[0])) return refuse(0, "must be finite");
       return non_negative(p[1]) ? Mapped{} : refuse(1, "must be finite and at least 0");
     },
     nullptr, "numpy's rejection method (Best and Fisher) over uniform()", "von Mises distribution on [-pi, pi].",
     vonmises_variate},
    {"zipf", "uniform", false, true, false, {{{"a", kRequired}}}, 1,
     [](const double* p, qvalea::DistributionArguments&) {
       return p[0] > 1 && p[0] < HUGE_VAL ? Mapped{} : refuse(0, "must be above 1");
     },
     nullptr, "numpy's rejection method over uniform()", "Zipf distribution with exponent a.", zipf_variate},
    {"logseries", "uniform", false, true, false, {{{"p", kRequired}}}, 1,
     [](const double* p, qvalea::DistributionArguments&) {
       return p[0] >= 0 && p[0] < 1 ? Mapped{} : refuse(0, "must be from 0 to below 1");
     },
     nullptr, "numpy's rejection method over uniform()", "Logarithmic series distribution.", logseries_variate},
};
// clang-format on

// The row of a numpy distribution's module sampler and form.
const qvalea::DistributionForm& host_form(const NumpyDistribution& d) {
  const qvalea::Distribution& host = *qvalea::find_distribution(d.host);
  return d.scaled ? host.scaled : host.standard;
}

// A call's arguments by numpy's names: positional ones first, then keywords; TypeError for what the
// method does not take, as Python does.
std::vector<py::object> bind_arguments(const char* method, const std::vector<std::string>& names,
                                       const std::vector<py::object>& defaults, const py::args& args,
                                       const py::kwargs& kwargs) {
  const std::string where = std::string(method) + "()";
  if (args.size() > names.size())
    throw py::type_error(where + " takes at most " + std::to_string(names.size()) + " arguments (" +
                         std::to_string(args.size()) + " given)");
  std::vector<py::object> bound(names.size());
  std::vector<bool> given(names.size(), false);
  for (size_t i = 0; i < args.size(); ++i) {
    bound[i] = py::reinterpret_borrow<py::object>(args[i]);
    given[i] = true;
  }
  for (const auto& [key, value] : kwargs) {
    const std::string name = py::str(key);
    size_t i = 0;
    while (i < names.size() && names[i] != name)
      ++i;
    if (i == names.size()) throw py::type_error(where + " got an unexpected keyword argument '" + name + "'");
    if (given[i]) throw py::type_error(where + " got multiple values for argument '" + name + "'");
    bound[i] = py::reinterpret_borrow<py::object>(value);
    given[i] = true;
  }
  for (size_t i = 0; i < names.size(); ++i) {
    if (given[i]) continue;
    if (!defaults[i]) throw py::type_error(where + " missing required argument '" + names[i] + "'");
    bound[i] = defaults[i];
  }
  return bound;
}

bool is_python_number(const py::handle value) {
  return PyFloat_Check(value.ptr()) || (PyLong_Check(value.ptr()) && !PyBool_Check(value.ptr()));
}

// numpy, imported once and kept for the life of the process (never released after the interpreter).
py::module_& numpy_module() {
  static py::module_* numpy = new py::module_(py::module_::import("numpy"));
  return *numpy;
}

py::tuple shape_tuple(const py::object& size) {
  const std::vector<py::ssize_t> shape = shape_of(size);
  py::tuple tuple(shape.size());
  for (size_t i = 0; i < shape.size(); ++i)
    tuple[i] = py::int_(shape[i]);
  return tuple;
}

// A float dtype numpy's standard_* methods take: float64 (true) or float32 (false).
bool float64_dtype(const char* method, const py::object& dtype) {
  static auto* known =
      new std::pair<py::object, py::object>(numpy_module().attr("float64"), numpy_module().attr("float32"));
  if (dtype.is(known->first)) return true;
  if (dtype.is(known->second)) return false;
  if (PyUnicode_Check(dtype.ptr()) && dtype.cast<std::string_view>() == "float64") return true;
  const py::object chosen = numpy_module().attr("dtype")(dtype);
  if (chosen.equal(numpy_module().attr("dtype")("float64"))) return true;
  if (chosen.equal(numpy_module().attr("dtype")("float32"))) return false;
  throw py::type_error(std::string(method) + ": unsupported dtype " + py::repr(chosen).cast<std::string>() +
                       " (float64 or float32)");
}

// The shape of the result: out's, size's, or the parameters' broadcast shape, which must agree.
py::tuple result_shape(const py::object& size, const py::object& out,
                       const std::vector<py::array>& parameters) {
  if (!out.is_none()) {
    const py::tuple shape = out.attr("shape");
    if (!size.is_none() && !shape_tuple(size).equal(shape))
      throw py::value_error("size must match out.shape when used together");
    return shape;
  }
  if (!size.is_none()) return shape_tuple(size);
  py::list shapes;
  for (const py::array& parameter : parameters)
    shapes.append(parameter.attr("shape"));
  return numpy_module().attr("broadcast_shapes")(*shapes);
}

// `out` as numpy requires it: an ndarray of the dtype, C-contiguous and writeable.
void check_out(const char* method, const py::object& out, const py::object& dtype) {
  if (out.is_none()) return;
  if (!py::isinstance<py::array>(out))
    throw py::type_error(std::string(method) + ": out must be a numpy array");
  const py::array array = out.cast<py::array>();
  if (!array.dtype().equal(numpy_module().attr("dtype")(dtype)))
    throw py::type_error(std::string(method) + ": out has dtype " +
                         py::str(array.dtype()).cast<std::string>() + ", not " +
                         py::str(numpy_module().attr("dtype")(dtype)).cast<std::string>());
  if (!(array.flags() & py::array::c_style) || !array.writeable())
    throw py::value_error(std::string(method) + ": out must be a C-contiguous, writeable array");
}

[[noreturn]] void refuse_parameter(const NumpyDistribution& d, const Mapped& mapped, double value) {
  char number[32];
  std::snprintf(number, sizeof number, "%.17g", value);
  throw py::value_error(std::string(d.name) + ": " + d.parameters[mapped.bad_parameter].name + " " +
                        mapped.requirement + ", not " + number);
}

// A whole-number result as int64; the samplers' counts are whole doubles, and one beyond int64 (a
// geometric count for a tiny p, say) is refused rather than wrapped.
int64_t as_int64(const NumpyDistribution& d, double x) {
  if (!(x >= -9.2233720368547758e18 && x < 9.2233720368547758e18))
    throw py::value_error(std::string(d.name) + ": a value beyond the int64 range for these parameters");
  return static_cast<int64_t>(x);
}

// Draws the values of one call into `values`: one mapping and the sampler's array form when every
// parameter is a single number, else the scalar form per element with that element's parameters.
void draw_values(PyStream& self, const NumpyDistribution& d,
                 const std::vector<py::array_t<double>>& parameters, bool single, std::span<double> values) {
  const qvalea::DistributionForm& form = host_form(d);
  const auto parameters_at = [&](size_t i, double* p) {
    for (int k = 0; k < d.parameter_count; ++k)
      p[k] = parameters[k].data()[single ? 0 : i];
  };
  const size_t count = single ? 1 : values.size();
  for (size_t i = 0; i < count; ++i) {  // every element is checked before anything is drawn
    double p[3];
    qvalea::DistributionArguments arguments;
    parameters_at(i, p);
    const Mapped mapped = d.map(p, arguments);
    if (mapped.requirement != nullptr) refuse_parameter(d, mapped, p[mapped.bad_parameter]);
  }
  self.run(static_cast<int64_t>(values.size()), [&] {
    qvalea::Stream& stream = self.stream();
    if (single) {
      double p[3];
      qvalea::DistributionArguments arguments;
      parameters_at(0, p);
      const Mapped mapped = d.map(p, arguments);
      if (mapped.fixed) {
        std::fill(values.begin(), values.end(), mapped.value);
      } else if (d.draw != nullptr) {
        for (double& x : values)
          x = d.draw(stream, p);
      } else if (!values.empty()) {
        form.array(stream, values, arguments);
      }
      if (d.finish != nullptr)
        for (double& x : values)
          x = d.finish(x, p);
      return;
    }
    for (size_t i = 0; i < values.size(); ++i) {
      double p[3];
      qvalea::DistributionArguments arguments;
      parameters_at(i, p);
      const Mapped mapped = d.map(p, arguments);
      const double x = mapped.fixed        ? mapped.value
                       : d.draw != nullptr ? d.draw(stream, p)
                                           : form.scalar(stream, arguments);
      values[i] = d.finish != nullptr ? d.finish(x, p) : x;
    }
  });
}

// numpy's standard_exponential takes method= 'zig' or 'inv', its two algorithms for one law: both are
// the module's exponential sampler here.
bool takes_method(const NumpyDistribution& d) {
  return std::string_view(d.name) == "standard_exponential";
}

// A numpy method's argument names and defaults (null for required ones): its parameters, size, and
// dtype and out where it takes them. Made once per method and kept for the life of the process.
struct NumpySignature {
  std::vector<std::string> names;
  std::vector<py::object> defaults;
};

const NumpySignature& numpy_signature(const NumpyDistribution& d) {
  static auto* signatures = new std::vector<NumpySignature>(std::size(kNumpyDistributions));
  NumpySignature& signature = (*signatures)[static_cast<size_t>(&d - kNumpyDistributions)];
  if (!signature.names.empty()) return signature;
  for (int k = 0; k < d.parameter_count; ++k) {
    signature.names.emplace_back(d.parameters[k].name);
    signature.defaults.push_back(std::isnan(d.parameters[k].fallback) ? py::object()
                                                                      : py::float_(d.parameters[k].fallback));
  }
  signature.names.emplace_back("size");
  signature.defaults.push_back(py::none());
  if (d.typed) {
    signature.names.insert(signature.names.end(), {"dtype", "out"});
    signature.defaults.insert(signature.defaults.end(), {py::str("float64"), py::none()});
  }
  if (takes_method(d)) {
    signature.names.insert(signature.names.end() - 1, "method");
    signature.defaults.insert(signature.defaults.end() - 1, py::str("zig"));
  }
  return signature;
}

// One value for numbers as parameters: a Python int or float.
py::object draw_one_value(PyStream& self, const NumpyDistribution& d, const double* p) {
  qvalea::DistributionArguments arguments;
  const Mapped mapped = d.map(p, arguments);
  if (mapped.requirement != nullptr) refuse_parameter(d, mapped, p[mapped.bad_parameter]);
  double x = mapped.value;
  if (!mapped.fixed) {
    const qvalea::DistributionForm& form = host_form(d);
    x = self.draw_one([&](qvalea::Stream& stream) {
      return d.draw != nullptr ? d.draw(stream, p) : form.scalar(stream, arguments);
    });
  }
  if (d.finish != nullptr) x = d.finish(x, p);
  if (d.whole) return py::int_(as_int64(d, x));
  return py::float_(x);
}

// The common call, parameters by position as Python numbers and nothing else given: their values (the
// defaults for those left out) in p, without binding the arguments by name.
bool numbers_only(const NumpyDistribution& d, const py::args& args, double* p) {
  if (args.size() > static_cast<size_t>(d.parameter_count)) return false;
  for (int k = 0; k < d.parameter_count; ++k) {
    if (static_cast<size_t>(k) < args.size()) {
      PyObject* given = args[k].ptr();
      if (PyFloat_Check(given)) {
        p[k] = PyFloat_AS_DOUBLE(given);
      } else if (PyLong_Check(given) && !PyBool_Check(given)) {
        p[k] = PyLong_AsDouble(given);
        if (p[k] == -1.0 && PyErr_Occurred() != nullptr) {  // beyond doubles: the full path says so
          PyErr_Clear();
          return false;
        }
      } else {
        return false;
      }
    } else {
      if (std::isnan(d.parameters[k].fallback)) return false;
      p[k] = d.parameters[k].fallback;
    }
  }
  return true;
}

// One numpy-named distribution call: a Python number for single parameters without size, else an
// array (int64 for counts; float64, or float32 by dtype=) of the result's shape, or `out` filled.
py::object draw_numpy(PyStream& self, const NumpyDistribution& d, const py::args& args,
                      const py::kwargs& kwargs) {
  self.check();
  double numbers_given[3];
  if (kwargs.empty() && numbers_only(d, args, numbers_given)) return draw_one_value(self, d, numbers_given);
  const NumpySignature& signature = numpy_signature(d);
  const std::vector<py::object> bound =
      bind_arguments(d.name, signature.names, signature.defaults, args, kwargs);
  const py::object& size = bound[d.parameter_count];
  const py::object out = d.typed ? bound.back() : py::object(py::none());
  if (takes_method(d)) {
    const py::object& method = bound[d.parameter_count + 2];
    if (!PyUnicode_Check(method.ptr()) ||
        (method.cast<std::string>() != "zig" && method.cast<std::string>() != "inv"))
      throw py::value_error(std::string(d.name) + ": method must be 'zig' or 'inv', not " +
                            py::repr(method).cast<std::string>());
  }
  const bool float64 = d.typed ? float64_dtype(d.name, bound[d.parameter_count + 1]) : true;
  const char* dtype = d.whole ? "int64" : float64 ? "float64" : "float32";
  check_out(d.name, out, py::str(dtype));

  bool numbers = true;
  for (int k = 0; k < d.parameter_count; ++k)
    numbers = numbers && is_python_number(bound[k]);
  if (numbers && size.is_none() && out.is_none()) {
    double p[3];
    for (int k = 0; k < d.parameter_count; ++k) {
      p[k] = PyFloat_AsDouble(bound[k].ptr());
      if (p[k] == -1.0 && PyErr_Occurred() != nullptr)
        throw py::error_already_set();  // an int beyond doubles
    }
    return draw_one_value(self, d, p);
  }

  std::vector<py::array_t<double>> parameters;
  std::vector<py::array> views;
  bool single = true;
  for (int k = 0; k < d.parameter_count; ++k) {
    py::array_t<double> parameter = numpy_module().attr("asarray")(bound[k], "float64");
    single = single && parameter.ndim() == 0;
    views.push_back(parameter);
    parameters.push_back(std::move(parameter));
  }
  if (single && size.is_none() && out.is_none()) {  // numpy scalars and 0-d arrays give a number too
    py::list numbers_given;
    for (const py::array_t<double>& parameter : parameters)
      numbers_given.append(py::float_(parameter.data()[0]));
    return draw_numpy(self, d, py::tuple(numbers_given), py::kwargs());
  }
  const py::tuple shape = result_shape(size, out, views);
  if (!single)
    for (py::array_t<double>& parameter : parameters)
      parameter =
          numpy_module().attr("ascontiguousarray")(numpy_module().attr("broadcast_to")(parameter, shape));

  py::array result =
      out.is_none() ? py::array(numpy_module().attr("empty")(shape, dtype)) : out.cast<py::array>();
  const size_t count = static_cast<size_t>(result.size());
  if (!d.whole && float64) {
    draw_values(self, d, parameters, single,
                std::span<double>(static_cast<double*>(result.mutable_data()), count));
    return result;
  }
  std::vector<double> values(count);
  draw_values(self, d, parameters, single, values);
  if (d.whole) {
    int64_t* target = static_cast<int64_t*>(result.mutable_data());
    for (size_t i = 0; i < count; ++i)
      target[i] = as_int64(d, values[i]);
  } else {
    float* target = static_cast<float*>(result.mutable_data());
    for (size_t i = 0; i < count; ++i)
      target[i] = static_cast<float>(values[i]);
  }
  return result;
}

// The table for Python: name, module sampler, its parameters in numpy's terms, result kind, whether
// dtype= and out= are taken, and the parameters with their defaults (None for required).
py::list numpy_table() {
  py::list table;
  for (const NumpyDistribution& d : kNumpyDistributions) {
    py::list parameters;
    for (int k = 0; k < d.parameter_count; ++k)
      parameters.append(
          py::make_tuple(d.parameters[k].name, std::isnan(d.parameters[k].fallback)
                                                   ? py::object(py::none())
                                                   : py::object(py::float_(d.parameters[k].fallback))));
    py::dict row;
    row["name"] = d.name;
    row["host"] = d.host;
    row["host_form"] = d.host_form;
    row["parameters"] = parameters;
    row["dtype"] = d.whole ? "int64" : "float64";
    row["typed"] = d.typed;
    row["summary"] = d.summary;
    row["rejection"] = d.draw != nullptr;
    table.append(row);
  }
  return table;
}

// ---- numpy's integers, random and bytes -------------------------------------------------------------------

using Wide = __int128;

// An integer bound from Python (an int or a numpy integer) as a wide integer; TypeError for others.
Wide wide_integer(const char* what, const py::handle value) {
  if (PyBool_Check(value.ptr()) || !py::hasattr(value, "__index__"))
    throw py::type_error(std::string("integers: ") + what + " must be an integer, not " +
                         py::repr(value).cast<std::string>());
  const py::int_ whole(py::reinterpret_borrow<py::object>(value));
  // 2^64 is the exclusive high of the whole uint64 range, as numpy takes it.
  if (whole > py::int_(UINT64_MAX) && whole.equal(py::int_(py::str("18446744073709551616"))))
    return Wide(1) << 64;
  if (whole < py::int_(INT64_MIN) || whole > py::int_(UINT64_MAX))
    throw py::value_error(std::string("integers: ") + what +
                          " is beyond 64 bits: " + py::repr(whole).cast<std::string>());
  return whole < py::int_(0) ? Wide(whole.cast<int64_t>()) : Wide(whole.cast<uint64_t>());
}

// One integer in [low, low + range) without bias, range 0 meaning 2^64: next64 words below 2^64 mod
// range are drawn again, the others give low + word mod range (qvalea::Stream::integers's rule).
uint64_t bounded_word(qvalea::Stream& stream, uint64_t low, uint64_t range) {
  if (range == 0) return low + stream.next64();
  const uint64_t threshold = (0 - range) % range;
  uint64_t word = stream.next64();
  while (word < threshold)
    word = stream.next64();
  return low + word % range;
}

struct IntegerType {
  const char* name;
  Wide min;
  Wide max;
  int bytes;
  bool is_signed;
};

const IntegerType kIntegerTypes[] = {
    {"int64", INT64_MIN, INT64_MAX, 8, true},
    {"int32", INT32_MIN, INT32_MAX, 4, true},
    {"int16", INT16_MIN, INT16_MAX, 2, true},
    {"int8", INT8_MIN, INT8_MAX, 1, true},
    {"uint64", 0, Wide(UINT64_MAX), 8, false},
    {"uint32", 0, UINT32_MAX, 4, false},
    {"uint16", 0, UINT16_MAX, 2, false},
    {"uint8", 0, UINT8_MAX, 1, false},
    {"bool", 0, 1, 1, false},
};

const IntegerType& integer_type(const py::object& dtype) {
  const py::object chosen = numpy_module().attr("dtype")(dtype);
  for (const IntegerType& type : kIntegerTypes)
    if (chosen.equal(numpy_module().attr("dtype")(type.name))) return type;
  throw py::type_error("integers: unsupported dtype " + py::repr(chosen).cast<std::string>());
}

std::string wide_text(Wide value) {
  return value < 0 ? std::to_string(static_cast<int64_t>(value))
                   : std::to_string(static_cast<uint64_t>(value));
}

// The first value and the count of [low, high) (or [low, high] with endpoint) within the dtype.
std::pair<Wide, Wide> integer_interval(Wide low, Wide high, bool endpoint, const IntegerType& type) {
  const Wide top = endpoint ? high : high - 1;
  if (low < type.min) throw py::value_error("integers: low is out of bounds for " + std::string(type.name));
  if (top > type.max) throw py::value_error("integers: high is out of bounds for " + std::string(type.name));
  if (top < low)
    throw py::value_error("integers: low must be " + std::string(endpoint ? "at most" : "below") +
                          " high, not " + wide_text(low) + " and " + wide_text(high));
  return {low, top - low + 1};
}

void store_integer(char* target, int bytes, uint64_t value) {
  // Two's complement: the low bytes of the 64-bit value are the value in the narrower type.
  switch (bytes) {
    case 8:
      std::memcpy(target, &value, 8);
      return;
    case 4: {
      const uint32_t v = static_cast<uint32_t>(value);
      std::memcpy(target, &v, 4);
      return;
    }
    case 2: {
      const uint16_t v = static_cast<uint16_t>(value);
      std::memcpy(target, &v, 2);
      return;
    }
    default: {
      const uint8_t v = static_cast<uint8_t>(value);
      std::memcpy(target, &v, 1);
      return;
    }
  }
}

// A bound's values broadcast to the result's shape, as wide integers.
std::vector<Wide> integer_values(const char* what, const py::object& bound, const py::tuple& shape) {
  py::array array = numpy_module().attr("asarray")(bound);
  const char kind = array.dtype().kind();
  if (kind == 'O') {  // Python ints beyond int64 and uint64 together (2^64 among them), one by one
    std::vector<Wide> values;
    for (const py::handle item : numpy_module().attr("broadcast_to")(array, shape).attr("ravel")())
      values.push_back(wide_integer(what, item));
    return values;
  }
  if (kind != 'i' && kind != 'u' && kind != 'b')
    throw py::type_error(std::string("integers: ") + what + " must hold integers, not " +
                         py::str(array.dtype()).cast<std::string>());
  const bool unsigned64 = kind == 'u' && array.itemsize() == 8;
  py::array flat = numpy_module().attr("ascontiguousarray")(numpy_module().attr("broadcast_to")(array, shape),
                                                            unsigned64 ? "uint64" : "int64");
  std::vector<Wide> values(static_cast<size_t>(flat.size()));
  for (size_t i = 0; i < values.size(); ++i)
    values[i] = unsigned64 ? Wide(static_cast<const uint64_t*>(flat.data())[i])
                           : Wide(static_cast<const int64_t*>(flat.data())[i]);
  return values;
}

py::object draw_integers(PyStream& self, const py::object& low_given, const py::object& high_given,
                         const py::object& size, const py::object& dtype, bool endpoint) {
  self.check();
  py::object low = low_given, high = high_given;
  if (high.is_none()) {  // integers(high): from 0
    high = low;
    low = py::int_(0);
  }
  const IntegerType& type = integer_type(dtype);
  const bool numbers = !py::isinstance<py::array>(low) && !py::isinstance<py::array>(high) &&
                       py::hasattr(low, "__index__") && py::hasattr(high, "__index__");
  if (numbers && size.is_none()) {
    const std::pair<Wide, Wide> interval =
        integer_interval(wide_integer("low", low), wide_integer("high", high), endpoint, type);
    const uint64_t first = static_cast<uint64_t>(interval.first),
                   count = static_cast<uint64_t>(interval.second);
    const uint64_t value =
        self.draw_one([&](qvalea::Stream& stream) { return bounded_word(stream, first, count); });
    if (type.is_signed) return py::int_(static_cast<int64_t>(value));
    if (std::string_view(type.name) == "bool") return py::bool_(value != 0);
    return py::int_(value);
  }
  py::tuple shape;
  if (!size.is_none()) {
    shape = shape_tuple(size);
  } else {
    shape = numpy_module().attr("broadcast_shapes")(numpy_module().attr("shape")(low),
                                                    numpy_module().attr("shape")(high));
  }
  const std::vector<Wide> lows = integer_values("low", low, shape);
  const std::vector<Wide> highs = integer_values("high", high, shape);
  std::vector<std::pair<uint64_t, uint64_t>> intervals(lows.size());
  for (size_t i = 0; i < lows.size(); ++i) {
    const auto [first, count] = integer_interval(lows[i], highs[i], endpoint, type);
    intervals[i] = {static_cast<uint64_t>(first), static_cast<uint64_t>(count)};
  }
  py::array result = numpy_module().attr("empty")(shape, type.name);
  char* target = static_cast<char*>(result.mutable_data());
  self.run(static_cast<int64_t>(intervals.size()), [&] {
    qvalea::Stream& stream = self.stream();
    for (size_t i = 0; i < intervals.size(); ++i)
      store_integer(target + i * type.bytes, type.bytes,
                    bounded_word(stream, intervals[i].first, intervals[i].second));
  });
  return result;
}

// numpy's doubles in [0, 1): the top 53 bits of next64 over 2^53; float32: the top 24 bits of next32
// over 2^24, as numpy's Generator makes them.
float random_float(qvalea::Stream& stream) {
  return static_cast<float>(stream.next32() >> 8) * (1.0f / 16777216.0f);
}

py::object draw_random(PyStream& self, const py::object& size, const py::object& dtype,
                       const py::object& out) {
  const bool float64 = float64_dtype("random", dtype);
  check_out("random", out, py::str(float64 ? "float64" : "float32"));
  if (size.is_none() && out.is_none()) {
    if (float64) return py::float_(self.draw_one([&](qvalea::Stream&) { return self.random_double(); }));
    return py::float_(self.draw_one([&](qvalea::Stream& stream) { return random_float(stream); }));
  }
  const py::tuple shape = result_shape(size, out, {});
  py::array result = out.is_none()
                         ? py::array(numpy_module().attr("empty")(shape, float64 ? "float64" : "float32"))
                         : out.cast<py::array>();
  const size_t count = static_cast<size_t>(result.size());
  void* target = result.mutable_data();
  self.run(static_cast<int64_t>(count), [&] {
    if (float64) {
      double* values = static_cast<double*>(target);
      for (size_t i = 0; i < count; ++i)
        values[i] = self.random_double();
    } else {
      float* values = static_cast<float*>(target);
      for (size_t i = 0; i < count; ++i)
        values[i] = random_float(self.stream());
    }
  });
  return result;
}

// `length` random bytes: next32 words in little-endian order, the last one cut short, as numpy's
// Generator.bytes makes them.
py::bytes random_bytes(PyStream& self, const py::object& length_given) {
  const py::ssize_t length =
      static_cast<py::ssize_t>(count_argument(length_given, "bytes: length", PY_SSIZE_T_MAX));
  std::string bytes(static_cast<size_t>(length), '\0');
  self.run(length / 4, [&] {
    for (py::ssize_t i = 0; i < length; i += 4) {
      const uint32_t word = self.stream().next32();
      for (py::ssize_t b = 0; b < 4 && i + b < length; ++b)
        bytes[static_cast<size_t>(i + b)] = static_cast<char>((word >> (8 * b)) & 0xFF);
    }
  });
  return py::bytes(bytes);
}

// "normal($capsule, self, /, loc=0.0, scale=1.0, size=None)\n--\n\n" and the description: the text
// signature Python's inspect reads (a pybind11 method is a builtin bound to its function record, so the
// record comes first), then what the method draws and with which of the module's samplers.
std::string numpy_docstring(const NumpyDistribution& d) {
  std::string text = std::string(d.name) + "($capsule, self, /";
  for (int k = 0; k < d.parameter_count; ++k) {
    text += std::string(", ") + d.parameters[k].name;
    if (!std::isnan(d.parameters[k].fallback)) {
      char number[32];
      std::snprintf(number, sizeof number, "%.1f", d.parameters[k].fallback);
      text += std::string("=") + number;
    }
  }
  text += !d.typed          ? ", size=None)"
          : takes_method(d) ? ", size=None, dtype='float64', method='zig', out=None)"
                            : ", size=None, dtype='float64', out=None)";
  text += "\n--\n\n";
  text += d.summary;
  text += std::string(" Drawn by the module's sampler ") + d.host_form + "; " +
          (d.whole ? "int64 results" : "float64 results") +
          ". One number without size (or array parameters), else an array of shape size (parameters "
          "broadcast against it). A parameter outside numpy's domain raises ValueError.";
  return text;
}

}  // namespace

// ---- numpy's distributions for qvalea.dask's chunks (dask_blocks.cpp) -------------------------------------

qvalea_python::NumpyFill qvalea_python::numpy_fill(const std::string& name,
                                                   const std::vector<double>& parameters, char dtype) {
  const NumpyDistribution* found = nullptr;
  for (const NumpyDistribution& d : kNumpyDistributions)
    if (name == d.name) found = &d;
  if (found == nullptr || parameters.size() != static_cast<size_t>(found->parameter_count))
    throw py::value_error("no numpy distribution " + name + " of " + std::to_string(parameters.size()) +
                          " parameters");
  const NumpyDistribution& d = *found;
  std::array<double, 3> p{};
  std::copy(parameters.begin(), parameters.end(), p.begin());
  qvalea::DistributionArguments arguments;
  const Mapped mapped = d.map(p.data(), arguments);
  if (mapped.requirement != nullptr) refuse_parameter(d, mapped, p[mapped.bad_parameter]);
  const qvalea::DistributionForm& form = host_form(d);
  const auto draw = [&d, &form, p, arguments, mapped](qvalea::Stream& stream, double* values, size_t count) {
    if (mapped.fixed) {
      std::fill(values, values + count, mapped.value);
    } else if (d.draw != nullptr) {
      for (size_t i = 0; i < count; ++i)
        values[i] = d.draw(stream, p.data());
    } else {
      form.array(stream, std::span<double>(values, count), arguments);
    }
    if (d.finish != nullptr)
      for (size_t i = 0; i < count; ++i)
        values[i] = d.finish(values[i], p.data());
  };
  if (dtype == 'd')
    return [draw](qvalea::Stream& stream, void* out, size_t count) {
      draw(stream, static_cast<double*>(out), count);
    };
  // float32 and int64 results: the values converted as Stream's methods convert them.
  return [draw, &d, dtype](qvalea::Stream& stream, void* out, size_t count) {
    double staged[1024];
    for (size_t done = 0; done < count;) {
      const size_t piece = std::min(count - done, std::size(staged));
      draw(stream, staged, piece);
      for (size_t i = 0; i < piece; ++i) {
        if (dtype == 'f')
          static_cast<float*>(out)[done + i] = static_cast<float>(staged[i]);
        else
          static_cast<int64_t*>(out)[done + i] = as_int64(d, staged[i]);
      }
      done += piece;
    }
  };
}

PYBIND11_MODULE(_core, m) {
  m.doc() = "The qvalea streams (qvalea::Stream) for Python.";
  qvalea::set_message_handler(handle_message);
  // Every binding takes the stream by reference: pybind11 refuses an instance whose __init__ never ran
  // for a reference, where a member function pointer would be called on null.
  py::class_<PyStream> cls(m, "Stream");
  cls.def(py::init<const std::string&, const py::object&, const py::object&, uint64_t>(), py::arg("method"),
          py::arg("seed") = py::none(), py::arg("key") = py::none(), py::arg("key_offset") = 0)
      .def_property_readonly("method", [](PyStream& self) { return self.method_name(); })
      .def_property_readonly("description", [](PyStream& self) { return self.description(); })
      .def_property_readonly("seed", [](PyStream& self) { return self.seed(); })
      .def_property_readonly("key", [](PyStream& self) { return self.key(); })
      .def_property_readonly("key_offset", [](PyStream& self) { return self.key_offset(); })
      .def_property_readonly("native_bits", [](PyStream& self) { return self.native_bits(); })
      .def_property_readonly("capsule", [](PyStream& self) { return self.capsule(); })
      .def(py::init<const PyStream&>(), py::arg("other"), "A copy that continues from the same position.")
      .def("_equals", [](PyStream& self, PyStream& other) { return self.equals(other); })
      .def("_save", [](PyStream& self) { return self.save(); })
      .def(
          "_restore",
          [](PyStream& self, const py::bytes& saved, uint64_t key_offset) {
            self.restore(saved, key_offset);
          },
          py::arg("saved"), py::arg("key_offset"))
      .def("_fields", [](PyStream& self) { return self.fields(); })
      .def(
          "_restore_fields",
          [](PyStream& self, const py::list& fields, uint64_t key_offset) {
            self.restore_fields(fields, key_offset);
          },
          py::arg("fields"), py::arg("key_offset"))
      .def(
          "random_raw",
          [](PyStream& self, const py::object& size) {
            return words<uint64_t>(self, size, [&] { return self.raw_word(); });
          },
          py::arg("size") = py::none(), "Native words: next64 on 64-bit engines, next32 on 32-bit ones.")
      .def(
          "next64",
          [](PyStream& self, const py::object& size) {
            return words<uint64_t>(self, size, [&] { return self.stream().next64(); });
          },
          py::arg("size") = py::none(), "64-bit words (two native words each on 32-bit engines).")
      .def(
          "next32",
          [](PyStream& self, const py::object& size) {
            return words<uint32_t>(self, size, [&] { return self.stream().next32(); });
          },
          py::arg("size") = py::none(), "32-bit words.")
      .def(
          "_integers_by_word",
          [](PyStream& self, int64_t low, int64_t high, const py::object& size) {
            if (high <= low) throw py::value_error("integers: needs low < high");
            const uint64_t range = static_cast<uint64_t>(high) - static_cast<uint64_t>(low);
            return words<int64_t>(self, size, [&] {
              return static_cast<int64_t>(static_cast<uint64_t>(low) + self.stream().next64() % range);
            });
          },
          py::arg("low"), py::arg("high"), py::arg("size") = py::none(),
          "low + word % (high - low) for one next64 word per value, never drawn again.")
      .def(
          "seek",
          [](PyStream& self, uint64_t position) {
            std::lock_guard<std::mutex> lock(self.mutex());
            if (!self.stream().seek(position))
              throw py::value_error("method " + self.method_name() +
                                    " cannot seek (only the Threefry engines can)");
          },
          py::arg("position"),
          "The next native word becomes word `position` (from 0) of those the stream gave since seeding.")
      .def(
          "_mersenne_jump",
          [](PyStream& self, uint64_t jumps) {
            bool jumped = false;
            self.run(kReleaseGilFrom, [&] { jumped = qvalea::mersenne_jump(self.stream(), jumps); });
            return jumped;
          },
          py::arg("jumps"),
          "Mersenne Twisters: moves on by jumps * 2**128 native words; False for other engines.")
      .def("advance", &advance, py::arg("n"), py::arg("jumps"),
           "Skips n native words as if they had been drawn; jumps: the engine skips without stepping.")
      .def(
          "randperm", [](PyStream& self, py::object values) { self.randperm(std::move(values), 0, false); },
          py::arg("values"), "Permutes the values in place as RANDPERM does.")
      .def(
          "randperk",
          [](PyStream& self, py::object values, const py::object& k) {
            if (PyBool_Check(k.ptr()) || !(PyFloat_Check(k.ptr()) || py::hasattr(k, "__index__")))
              throw py::type_error("randperk: k must be a number, not " +
                                   std::string(py::str(k.get_type().attr("__name__"))));
            self.randperm(std::move(values), py::cast<double>(py::float_(k)), true);
          },
          py::arg("values"), py::arg("k"),
          "Puts a random k-permutation of the values first, as RANDPERK does.")
      .def("_draw", &draw_distribution, py::arg("index"), py::arg("parameters"), py::arg("size"));
  {
    // numpy's distributions take their arguments as numpy does (by position or name, with defaults);
    // their docstrings start with the text signature inspect.signature reads.
    py::options options;
    options.disable_function_signatures();
    cls.def("random", &draw_random, py::arg("size") = py::none(), py::arg("dtype") = py::str("float64"),
            py::arg("out") = py::none(),
            "random($capsule, self, /, size=None, dtype='float64', out=None)\n--\n\n"
            "Floats in [0, 1): the top 53 bits of next64 over 2**53 (float32: the top 24 bits of next32 over "
            "2**24), as numpy's Generator.random.");
    cls.def(
        "integers", &draw_integers, py::arg("low"), py::arg("high") = py::none(),
        py::arg("size") = py::none(), py::arg("dtype") = py::str("int64"), py::arg("endpoint") = false,
        "integers($capsule, self, /, low, high=None, size=None, dtype='int64', endpoint=False)\n--\n\n"
        "Integers in [low, high) (or [low, high] with endpoint=True; integers(high) is [0, high)) without "
        "bias: next64 words in the uneven remainder are drawn again.");
    cls.def("bytes", &random_bytes, py::arg("length"),
            "bytes($capsule, self, /, length)\n--\n\n"
            "length random bytes: next32 words in little-endian order, as numpy's Generator.bytes.");
    for (const NumpyDistribution& d : kNumpyDistributions)
      cls.def(
          d.name,
          [&d](PyStream& self, py::args args, py::kwargs kwargs) {
            return draw_numpy(self, d, args, kwargs);
          },
          numpy_docstring(d).c_str());
  }
  m.def("_distributions", &distribution_table);
  m.def("_methods", &method_table);
  m.def("_default_method", &qvalea::default_method);
  m.def("_numpy_names", &numpy_table);
  m.def("_time_cpp_fill_normal", &time_cpp_fill_normal, py::arg("method"), py::arg("seed"), py::arg("n"),
        py::arg("repeats"));
  qvalea_python::add_dask_blocks(m);
}
