// qvalea._core: the library's streams for Python. One class, Stream, over qvalea::Stream: raw words,
// numpy's bitgen_t for numpy.random.Generator, the twenty distributions in scalar and array form, and
// RANDPERM's shuffles over numpy arrays and lists. The Python package builds its public classes on it.
#include <numpy/random/bitgen.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "qvalea/stream.hpp"

namespace py = pybind11;

namespace {

// Array fills of at least this many values run without the GIL.
constexpr int64_t kReleaseGilFrom = 4096;
constexpr double kTwoPow53Inverse = 1.0 / 9007199254740992.0;

// A seed or key as Python gives it: None for none, an int (exact), or a float for the host's path.
std::optional<double> number_argument(const py::object& value, const char* what) {
  if (value.is_none()) return std::nullopt;
  if (py::isinstance<py::bool_>(value))
    throw py::type_error(std::string(what) + " must be a number, not bool");
  if (py::isinstance<py::float_>(value)) return value.cast<double>();
  if (!py::hasattr(value, "__index__"))
    throw py::type_error(std::string(what) + " must be an int or a float, not " +
                         std::string(py::str(value.get_type().attr("__name__"))));
  const py::int_ whole(value);
  if (whole < py::int_(0) || whole > py::int_(UINT64_MAX))
    throw py::value_error(std::string(what) + " must be from 0 to 2**64 - 1, not " +
                          py::repr(whole).cast<std::string>());
  const uint64_t exact = whole.cast<uint64_t>();
  const double held = static_cast<double>(exact);
  if (held >= 18446744073709551616.0 || static_cast<uint64_t>(held) != exact)
    throw py::value_error(std::string(what) + " " + std::to_string(exact) + " is not exactly representable");
  return held;
}

// The elements an array of this size= has: None is one scalar, an int or a tuple of ints a shape.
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

class PyStream {
 public:
  PyStream(const std::string& method, const py::object& seed, const py::object& key, uint64_t key_offset)
      : stream_(method, number_argument(seed, "seed"), number_argument(key, "key"), key_offset) {
    if (stream_.status() != 0) {
      char code[16];
      std::snprintf(code, sizeof code, "0x%08x", stream_.status());
      throw py::value_error("qvalea: the stream for method '" + method +
                            "' was not set up as asked (status " + code + ")");
    }
    bind_bitgen();
  }

  qvalea::Stream& stream() { return stream_; }
  std::mutex& mutex() { return mutex_; }

  std::string method_name() const { return stream_.method_name(); }
  std::string description() const { return stream_.description(); }
  uint64_t seed() const { return stream_.seed(); }
  uint64_t key() const { return stream_.key(); }
  int native_bits() const { return stream_.native_bits(); }

  // The bitgen_t numpy's Generator copies: its state pointer is this object, which never moves.
  py::capsule capsule() { return py::capsule(static_cast<void*>(&bitgen_), "BitGenerator"); }

  // Runs fill(out) over a new array of the size's shape, without the GIL for large arrays.
  template <class T, class Fill>
  py::array_t<T> fill_array(const py::object& size, Fill fill) {
    py::array_t<T> out(shape_of(size));
    std::span<T> values(out.mutable_data(), static_cast<size_t>(out.size()));
    if (out.size() >= kReleaseGilFrom) {
      py::gil_scoped_release release;
      std::lock_guard<std::mutex> lock(mutex_);
      fill(values);
    } else {
      std::lock_guard<std::mutex> lock(mutex_);
      fill(values);
    }
    return out;
  }

  template <class Draw>
  auto draw_one(Draw draw) {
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
  std::mutex mutex_;
  bitgen_t bitgen_{};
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
  if (array.dtype().kind() == 'O' || n < kReleaseGilFrom) {
    std::lock_guard<std::mutex> lock(mutex_);
    shuffle(stream_, n, rounds, swap);
  } else {
    py::gil_scoped_release release;
    std::lock_guard<std::mutex> lock(mutex_);
    shuffle(stream_, n, rounds, swap);
  }
}

using StreamClass = py::class_<PyStream>;

// One distribution in its scalar form (size=None) and array form (size= a shape), from the matching
// pair of qvalea::Stream members.
template <auto Scalar, auto Fill>
struct Distribution;

template <class... P, double (qvalea::Stream::*Scalar)(P...),
          int32_t (qvalea::Stream::*Fill)(std::span<double>, P...)>
struct Distribution<Scalar, Fill> {
  template <class... Names>
  static void define(StreamClass& cls, const char* name, const char* doc, Names... names) {
    cls.def(
        name,
        [](PyStream& self, P... parameters, const py::object& size) -> py::object {
          if (size.is_none())
            return py::float_(self.draw_one([&](qvalea::Stream& s) { return (s.*Scalar)(parameters...); }));
          return self.fill_array<double>(
              size, [&](std::span<double> out) { (self.stream().*Fill)(out, parameters...); });
        },
        names..., py::arg("size") = py::none(), doc);
  }
};

template <auto Scalar, auto Fill, class... Names>
void define_distribution(StreamClass& cls, const char* name, const char* doc, Names... names) {
  Distribution<Scalar, Fill>::define(cls, name, doc, names...);
}

void define_distributions(StreamClass& cls) {
  using S = qvalea::Stream;
  define_distribution<&S::bernoulli, &S::fill_bernoulli>(cls, "bernoulli", "1 with probability p, else 0.",
                                                         py::arg("p"));
  define_distribution<&S::beta, &S::fill_beta>(cls, "beta", "Beta(a, b).", py::arg("a"), py::arg("b"));
  define_distribution<&S::binomial, &S::fill_binomial>(
      cls, "binomial", "Successes in n trials of probability p.", py::arg("n"), py::arg("p"));
  define_distribution<&S::cauchy, &S::fill_cauchy>(cls, "cauchy", "The standard Cauchy distribution.");
  define_distribution<&S::chi_square, &S::fill_chi_square>(
      cls, "chi_square", "Chi-square with df degrees of freedom.", py::arg("df"));
  define_distribution<&S::erlang, &S::fill_erlang>(cls, "erlang", "Erlang of a whole shape (scale 1).",
                                                   py::arg("shape"));
  define_distribution<&S::exponential, &S::fill_exponential>(cls, "exponential", "Exponential of mean 1.");
  define_distribution<&S::f, &S::fill_f>(cls, "f", "F(df1, df2).", py::arg("df1"), py::arg("df2"));
  define_distribution<&S::gamma, &S::fill_gamma>(cls, "gamma", "Gamma of the shape (scale 1).",
                                                 py::arg("shape"));
  define_distribution<&S::geometric, &S::fill_geometric>(cls, "geometric",
                                                         "Geometric of success probability p.", py::arg("p"));
  define_distribution<&S::hypergeometric, &S::fill_hypergeometric>(
      cls, "hypergeometric", "Successes in draws from a population holding successes.", py::arg("population"),
      py::arg("successes"), py::arg("draws"));
  define_distribution<&S::lognormal, &S::fill_lognormal>(cls, "lognormal", "exp of a standard normal.");
  define_distribution<&S::neg_binomial, &S::fill_neg_binomial>(
      cls, "neg_binomial", "Failures before the r-th success of probability p.", py::arg("p"), py::arg("r"));
  define_distribution<&S::normal, &S::fill_normal>(cls, "normal", "The standard normal distribution.");
  define_distribution<&S::poisson, &S::fill_poisson>(cls, "poisson", "Poisson of the mean.", py::arg("mean"));
  define_distribution<&S::t, &S::fill_t>(cls, "t", "Student's t with df degrees of freedom.", py::arg("df"));
  define_distribution<&S::triangular, &S::fill_triangular>(
      cls, "triangular", "Triangular on [0, 1] with the mode.", py::arg("mode"));
  define_distribution<&S::uniform_variate, &S::fill_uniform>(cls, "uniform",
                                                             "The uniform distribution on (0, 1).");
  define_distribution<&S::weibull, &S::fill_weibull>(cls, "weibull", "Weibull(shape, scale).",
                                                     py::arg("shape"), py::arg("scale"));
  // The table takes its probabilities as one array.
  cls.def(
      "table",
      [](PyStream& self, const py::array_t<double, py::array::c_style | py::array::forcecast>& probabilities,
         const py::object& size) -> py::object {
        const std::span<const double> p(probabilities.data(), static_cast<size_t>(probabilities.size()));
        if (size.is_none()) return py::float_(self.draw_one([&](qvalea::Stream& s) { return s.table(p); }));
        return self.fill_array<double>(size,
                                       [&](std::span<double> out) { self.stream().fill_table(out, p); });
      },
      py::arg("probabilities"), py::arg("size") = py::none(),
      "The index (1-based) drawn from a table of probabilities; beyond the table when they sum below 1.");
}

}  // namespace

PYBIND11_MODULE(_core, m) {
  m.doc() = "The qvalea streams (qvalea::Stream) for Python.";
  StreamClass cls(m, "Stream");
  cls.def(py::init<const std::string&, const py::object&, const py::object&, uint64_t>(), py::arg("method"),
          py::arg("seed") = py::none(), py::arg("key") = py::none(), py::arg("key_offset") = 0)
      .def_property_readonly("method", &PyStream::method_name)
      .def_property_readonly("description", &PyStream::description)
      .def_property_readonly("seed", &PyStream::seed)
      .def_property_readonly("key", &PyStream::key)
      .def_property_readonly("native_bits", &PyStream::native_bits)
      .def_property_readonly("capsule", &PyStream::capsule)
      .def(
          "random_raw",
          [](PyStream& self, const py::object& size) -> py::object {
            if (size.is_none())
              return py::int_(self.draw_one([&](qvalea::Stream&) { return self.raw_word(); }));
            return self.fill_array<uint64_t>(size, [&](std::span<uint64_t> out) {
              for (uint64_t& word : out)
                word = self.raw_word();
            });
          },
          py::arg("size") = py::none(), "Native words: next64 on 64-bit engines, next32 on 32-bit ones.")
      .def(
          "next64",
          [](PyStream& self, const py::object& size) -> py::object {
            if (size.is_none()) return py::int_(self.draw_one([](qvalea::Stream& s) { return s.next64(); }));
            return self.fill_array<uint64_t>(size, [&](std::span<uint64_t> out) {
              for (uint64_t& word : out)
                word = self.stream().next64();
            });
          },
          py::arg("size") = py::none(), "64-bit words (two native words on 32-bit engines).")
      .def(
          "next32",
          [](PyStream& self, const py::object& size) -> py::object {
            if (size.is_none()) return py::int_(self.draw_one([](qvalea::Stream& s) { return s.next32(); }));
            return self.fill_array<uint32_t>(size, [&](std::span<uint32_t> out) {
              for (uint32_t& word : out)
                word = self.stream().next32();
            });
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
          "Doubles in [0, 1): the top 53 bits of next64, as numpy's Generator.random.")
      .def(
          "_integers_multiply_shift",
          [](PyStream& self, int64_t low, int64_t high, const py::object& size) -> py::object {
            if (high <= low) throw py::value_error("integers needs low < high");
            const uint64_t range = static_cast<uint64_t>(high) - static_cast<uint64_t>(low);
            auto bounded = [&] {
              const unsigned __int128 product =
                  static_cast<unsigned __int128>(self.stream().next64()) * range;
              return static_cast<int64_t>(static_cast<uint64_t>(low) + static_cast<uint64_t>(product >> 64));
            };
            if (size.is_none()) return py::int_(self.draw_one([&](qvalea::Stream&) { return bounded(); }));
            return self.fill_array<int64_t>(size, [&](std::span<int64_t> out) {
              for (int64_t& value : out)
                value = bounded();
            });
          },
          py::arg("low"), py::arg("high"), py::arg("size") = py::none(),
          "Integers in [low, high), one next64 word each: low + (word * (high - low) >> 64).")
      .def(
          "seek",
          [](PyStream& self, uint64_t position) {
            std::lock_guard<std::mutex> lock(self.mutex());
            if (!self.stream().seek(position))
              throw py::value_error("method " + self.method_name() + " cannot seek to position " +
                                    std::to_string(position));
          },
          py::arg("position"))
      .def(
          "randperm", [](PyStream& self, py::object values) { self.randperm(std::move(values), 0, false); },
          py::arg("values"), "Permutes the values in place as RANDPERM does.")
      .def(
          "randperk",
          [](PyStream& self, py::object values, double k) { self.randperm(std::move(values), k, true); },
          py::arg("values"), py::arg("k"),
          "Puts a random k-permutation of the values first, as RANDPERK does.");
  define_distributions(cls);
}
