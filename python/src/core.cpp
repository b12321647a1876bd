// qvalea._core: the library's streams for Python. One class, Stream, over qvalea::Stream: raw words,
// numpy's bitgen_t for numpy.random.Generator, the twenty distributions in scalar and array form, and
// RANDPERM's shuffles over numpy arrays and lists. The Python package builds its public classes on it.
#include <numpy/random/bitgen.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "qvalea/distributions.hpp"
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
std::vector<py::ssize_t> shape_of(const py::object& size) {
  std::vector<py::ssize_t> shape;
  if (py::hasattr(size, "__index__")) {
    shape.push_back(size.cast<py::ssize_t>());
  } else {
    for (const py::handle item : size)
      shape.push_back(item.cast<py::ssize_t>());
  }
  for (const py::ssize_t extent : shape)
    if (extent < 0) throw py::value_error("size must not be negative");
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
  uint64_t seed() const { return checked(*this).stream_.seed(); }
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
      stream_ = std::move(restored);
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
  void bind_bitgen() {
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
  py::array array = values.cast<py::array>();
  if (array.ndim() != 1) throw py::value_error("randperm permutes one-dimensional arrays");
  if (!array.writeable()) throw py::value_error("randperm needs a writeable array");
  const int64_t n = static_cast<int64_t>(array.shape(0));
  const int64_t rounds = rounds_of(n, k, k_given);
  char* base = static_cast<char*>(array.mutable_data());
  const py::ssize_t stride = array.strides(0);
  const py::ssize_t item = array.itemsize();
  auto swap = [=](int64_t i, int64_t j) { swap_bytes(base + i * stride, base + j * stride, item); };
  // Object arrays hold references: they are exchanged as pointers, under the GIL.
  if (array.dtype().kind() == 'O') {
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
    self.run(kReleaseGilFrom, [&] { self.stream().discard(n); });
    return;
  }
  while (n > 0) {
    const uint64_t step = n < kSlice ? n : kSlice;
    self.run(static_cast<int64_t>(step), [&] { self.stream().discard(step); });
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

}  // namespace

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
          "random",
          [](PyStream& self, const py::object& size) -> py::object {
            if (size.is_none())
              return py::float_(self.draw_one([&](qvalea::Stream&) { return self.random_double(); }));
            return self.fill_array<double>(size, [&](std::span<double> out) {
              for (double& value : out)
                value = self.random_double();
            });
          },
          py::arg("size") = py::none(),
          "Doubles in [0, 1): the top 53 bits of next64 over 2**53, as numpy's Generator.random.")
      .def(
          "integers",
          [](PyStream& self, int64_t low, int64_t high, const py::object& size) -> py::object {
            if (high <= low)
              throw py::value_error("integers: needs low < high, not [" + std::to_string(low) + ", " +
                                    std::to_string(high) + ")");
            if (size.is_none())
              return py::int_(self.draw_one([&](qvalea::Stream& s) { return s.integers(low, high); }));
            return self.fill_array<int64_t>(
                size, [&](std::span<int64_t> out) { self.stream().integers(out, low, high); });
          },
          py::arg("low"), py::arg("high"), py::arg("size") = py::none(),
          "Integers in [low, high) without bias (next64 words in the uneven remainder are drawn again).")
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
      .def("advance", &advance, py::arg("n"), py::arg("jumps"),
           "Skips n native words as if they had been drawn; jumps: the engine skips without stepping.")
      .def(
          "randperm", [](PyStream& self, py::object values) { self.randperm(std::move(values), 0, false); },
          py::arg("values"), "Permutes the values in place as RANDPERM does.")
      .def(
          "randperk",
          [](PyStream& self, py::object values, double k) { self.randperm(std::move(values), k, true); },
          py::arg("values"), py::arg("k"),
          "Puts a random k-permutation of the values first, as RANDPERK does.")
      .def("_draw", &draw_distribution, py::arg("index"), py::arg("parameters"), py::arg("size"));
  m.def("_distributions", &distribution_table);
  m.def("_methods", &method_table);
  m.def("_default_method", &qvalea::default_method);
  m.def("_time_cpp_fill_normal", &time_cpp_fill_normal, py::arg("method"), py::arg("seed"), py::arg("n"),
        py::arg("repeats"));
}
