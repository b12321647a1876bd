// numpy's words from a stream: native and 64- and 32-bit words, bounded integers (numpy's integers),
// floats in [0, 1) (random), bytes, and skipping ahead.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "arguments.h"
#include "bindings.h"
#include "py_stream.h"

namespace qvalea_python {

namespace {

using Wide = __int128;
using Wide128 = unsigned __int128;

// An integer bound from Python (an int or a numpy integer) as a wide integer; TypeError for others.
// A plain int within int64, the everyday bound, is read at once.
Wide wide_integer(const char* what, const py::handle value) {
  if (PyLong_CheckExact(value.ptr())) {
    int overflow = 0;
    const long long plain = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
    if (overflow == 0) return Wide(plain);
  }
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

// x mod d for every 64-bit x and d >= 2 by a reciprocal computed once, m = floor(2^64 / d): the
// quotient floor(x * m / 2^64) is floor(x / d) or one less (m is within 1 - 1/d of 2^64 / d), so
// x - quotient * d is the remainder or the remainder plus d.
class Remainder {
 public:
  explicit Remainder(uint64_t divisor)
      : reciprocal_(static_cast<uint64_t>((Wide128{1} << 64) / divisor)), divisor_(divisor) {}
  uint64_t of(uint64_t x) const {
    const auto quotient = static_cast<uint64_t>((static_cast<Wide128>(x) * reciprocal_) >> 64);
    const uint64_t rest = x - quotient * divisor_;
    return rest >= divisor_ ? rest - divisor_ : rest;
  }

 private:
  uint64_t reciprocal_;
  uint64_t divisor_;
};

// Integers in [low, low + range) without bias, range 0 meaning 2^64 (qvalea::Stream::integers's rule):
// next64 words below 2^64 mod range are drawn again, the others give low + word mod range. The threshold
// and the reciprocal are worked out once for all the values of a call.
class BoundedIntegers {
 public:
  BoundedIntegers(uint64_t low, uint64_t range)
      : low_(low),
        range_(range),
        threshold_(range < 2 ? 0 : (0 - range) % range),
        remainder_(range < 2 ? 2 : range) {}

  uint64_t from(uint64_t word) const {
    if (range_ < 2) return range_ == 0 ? low_ + word : low_;
    return low_ + remainder_.of(word);
  }
  bool accepts(uint64_t word) const { return word >= threshold_; }

  uint64_t draw(qvalea::Stream& stream) const {
    uint64_t word = stream.next64();
    if (!accepts(word)) [[unlikely]]
      word = redraw(stream);
    return from(word);
  }

  // Fills count values through store(i, value), the words drawn in bulk: a piece never holds more words
  // than values are left, so the stream ends exactly where count calls of draw() leave it. Every word
  // of a piece is stored at the next free place, which moves on only when the word is accepted, so the
  // loop has no branch on the words; a piece without an accepted word goes on word by word, where the
  // redraws have their bound.
  // The bounds are copied into the loops' lambdas: read through this, the stores to the array might
  // change them and would be reloaded at every value.
  template <class Store>
  void fill(qvalea::Stream& stream, size_t count, Store store) const {
    if (range_ == 0) {
      fill_pieces(stream, count, store, [low = low_](uint64_t word) { return low + word; });
    } else if (range_ == 1) {
      fill_pieces(stream, count, store, [low = low_](uint64_t) { return low; });
    } else {
      fill_pieces(stream, count, store,
                  [low = low_, remainder = remainder_](uint64_t word) { return low + remainder.of(word); });
    }
  }

 private:
  template <class Store, class Value>
  void fill_pieces(qvalea::Stream& stream, size_t count, Store store, Value value) const {
    constexpr size_t kPiece = 2048;
    uint64_t words[kPiece];
    size_t done = 0;
    while (done < count) {
      const size_t piece = std::min(count - done, kPiece);
      stream.generate(std::span<uint64_t>(words, piece));
      size_t next = done;  // below count: at most one place per word
      const uint64_t threshold = threshold_;
      for (size_t w = 0; w < piece; ++w) {
        store(next, value(words[w]));
        next += words[w] >= threshold ? 1 : 0;
      }
      if (next == done) store(next++, value(redraw(stream)));
      done = next;
    }
  }

  [[gnu::noinline]] uint64_t redraw(qvalea::Stream& stream) const {
    RepeatGuard guard(stream, "integers");
    uint64_t word = stream.next64();
    while (!accepts(word)) {
      guard.next_round();
      word = stream.next64();
    }
    return word;
  }

  uint64_t low_;
  uint64_t range_;
  uint64_t threshold_;
  Remainder remainder_;
};

struct IntegerType {
  const char* name;
  Wide min;
  Wide max;
  int bytes;
  bool is_signed() const { return min < 0; }
};

const IntegerType kIntegerTypes[] = {
    {"int64", INT64_MIN, INT64_MAX, 8},
    {"int32", INT32_MIN, INT32_MAX, 4},
    {"int16", INT16_MIN, INT16_MAX, 2},
    {"int8", INT8_MIN, INT8_MAX, 1},
    {"uint64", 0, Wide(UINT64_MAX), 8},
    {"uint32", 0, UINT32_MAX, 4},
    {"uint16", 0, UINT16_MAX, 2},
    {"uint8", 0, UINT8_MAX, 1},
    {"bool", 0, 1, 1},
};

// numpy's scalar type of each entry of kIntegerTypes, looked up once.
PyObject* scalar_type_of(const IntegerType& type) {
  static std::vector<PyObject*>* scalar_types = [] {
    auto* types = new std::vector<PyObject*>;
    for (const IntegerType& each : kIntegerTypes)
      types->push_back(
          py::object(numpy_module().attr(each.name == std::string_view("bool") ? "bool_" : each.name))
              .release()
              .ptr());
    return types;
  }();
  return (*scalar_types)[static_cast<size_t>(&type - kIntegerTypes)];
}

// The dtype= of integers: numpy's scalar types and names are recognised at once, anything else through
// numpy.dtype.
const IntegerType& integer_type(const py::object& dtype) {
  for (const IntegerType& type : kIntegerTypes)
    if (dtype.ptr() == scalar_type_of(type)) return type;
  if (PyUnicode_Check(dtype.ptr()))
    for (const IntegerType& type : kIntegerTypes)
      if (dtype.cast<std::string_view>() == type.name) return type;
  const py::object chosen = numpy_module().attr("dtype")(dtype);
  if (!chosen.attr("isnative").cast<bool>())
    throw py::value_error("integers: a dtype of the other byte order is not supported, not " +
                          py::repr(chosen).cast<std::string>());
  for (const IntegerType& type : kIntegerTypes)
    if (chosen.equal(numpy_module().attr("dtype")(type.name))) return type;
  throw py::type_error("integers: unsupported dtype " + py::repr(chosen).cast<std::string>());
}

std::string wide_text(Wide value) {
  return value < 0 ? std::to_string(static_cast<int64_t>(value))
                   : std::to_string(static_cast<uint64_t>(value));
}

// The first value and the count of [low, high) (or [low, high] with endpoint) within the dtype.
// An empty range is refused in numpy's words: "high <= 0" for integers(high), "low >= high" otherwise
// ("high < 0", "low > high" with endpoint).
std::pair<Wide, Wide> integer_interval(Wide low, Wide high, bool endpoint, const IntegerType& type,
                                       bool from_zero) {
  const Wide top = endpoint ? high : high - 1;
  if (low < type.min) throw py::value_error("integers: low is out of bounds for " + std::string(type.name));
  if (top > type.max) throw py::value_error("integers: high is out of bounds for " + std::string(type.name));
  if (top < low) {
    const std::string relation = endpoint ? "at most" : "below";
    if (from_zero)
      throw py::value_error("integers: high " + std::string(endpoint ? "< 0" : "<= 0") + ": 0 must be " +
                            relation + " high, not " + wide_text(high));
    throw py::value_error("integers: low " + std::string(endpoint ? "> high" : ">= high") + ": low must be " +
                          relation + " high, not " + wide_text(low) + " and " + wide_text(high));
  }
  return {low, top - low + 1};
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

// The value as a numpy scalar of the dtype, as numpy's integers gives one.
py::object integer_scalar(const IntegerType& type, uint64_t value) {
  const py::handle scalar_type = scalar_type_of(type);
  if (type.is_signed())
    return scalar_type(static_cast<int64_t>(value) << (64 - 8 * type.bytes) >> (64 - 8 * type.bytes));
  if (type.bytes < 8) value &= (uint64_t{1} << (8 * type.bytes)) - 1;
  return scalar_type(value);
}

// Writes values of the type's width through a typed pointer, picked once per call.
template <class Work>
void with_store(const IntegerType& type, char* target, Work work) {
  switch (type.bytes) {
    case 8:
      work([p = reinterpret_cast<uint64_t*>(target)](size_t i, uint64_t v) { p[i] = v; });
      return;
    case 4:
      work([p = reinterpret_cast<uint32_t*>(target)](size_t i, uint64_t v) {
        p[i] = static_cast<uint32_t>(v);
      });
      return;
    case 2:
      work([p = reinterpret_cast<uint16_t*>(target)](size_t i, uint64_t v) {
        p[i] = static_cast<uint16_t>(v);
      });
      return;
    default:
      work(
          [p = reinterpret_cast<uint8_t*>(target)](size_t i, uint64_t v) { p[i] = static_cast<uint8_t>(v); });
      return;
  }
}

bool is_integer_number(const py::handle value) {
  return !py::isinstance<py::array>(value) && py::hasattr(value, "__index__");
}

}  // namespace

py::object draw_integers(PyStream& self, const py::object& low_given, const py::object& high_given,
                         const py::object& size, const py::object& dtype, bool endpoint) {
  self.check();
  py::object low = low_given, high = high_given;
  const bool from_zero = high.is_none();
  if (from_zero) {  // integers(high): from 0
    high = low;
    low = py::int_(0);
  }
  const IntegerType& type = integer_type(dtype);
  if (is_integer_number(low) && is_integer_number(high)) {
    if (!size.is_none()) {  // no values: no range to check, as numpy gives (3, 0, 4) of integers(0, 0)
      const std::vector<py::ssize_t> extents = shape_of(size);
      if (std::find(extents.begin(), extents.end(), 0) != extents.end())
        return numpy_module().attr("empty")(shape_tuple(size), type.name);
    }
    const std::pair<Wide, Wide> interval =
        integer_interval(wide_integer("low", low), wide_integer("high", high), endpoint, type, from_zero);
    const BoundedIntegers bounded(static_cast<uint64_t>(interval.first),
                                  static_cast<uint64_t>(interval.second));
    if (size.is_none())
      return integer_scalar(type,
                            self.draw_one([&](qvalea::Stream& stream) { return bounded.draw(stream); }));
    py::array result = numpy_module().attr("empty")(shape_tuple(size), type.name);
    const size_t count = static_cast<size_t>(result.size());
    char* target = static_cast<char*>(result.mutable_data());
    self.run(static_cast<int64_t>(count), [&] {
      with_store(type, target, [&](auto store) { bounded.fill(self.stream(), count, store); });
    });
    return result;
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
    const auto [first, count] = integer_interval(lows[i], highs[i], endpoint, type, from_zero);
    intervals[i] = {static_cast<uint64_t>(first), static_cast<uint64_t>(count)};
  }
  py::array result = numpy_module().attr("empty")(shape, type.name);
  char* target = static_cast<char*>(result.mutable_data());
  self.run(static_cast<int64_t>(intervals.size()), [&] {
    qvalea::Stream& stream = self.stream();
    with_store(type, target, [&](auto store) {
      std::optional<BoundedIntegers> bounded;
      std::pair<uint64_t, uint64_t> made{0, 0};
      for (size_t i = 0; i < intervals.size(); ++i) {
        if (!bounded || intervals[i] != made) {  // a reciprocal for each new interval
          bounded.emplace(intervals[i].first, intervals[i].second);
          made = intervals[i];
        }
        store(i, bounded->draw(stream));
      }
    });
  });
  return result;
}

// numpy's doubles in [0, 1): the top 53 bits of next64 over 2^53; float32: the top 24 bits of next32
// over 2^24, as numpy's Generator makes them.
namespace {

float float_of(uint32_t word) {
  return static_cast<float>(word >> 8) * (1.0f / 16777216.0f);
}

double double_of(uint64_t word) {
  return static_cast<double>(word >> 11) * kTwoPow53Inverse;
}

float random_float(qvalea::Stream& stream) {
  return float_of(stream.next32());
}

// count values convert(word) of the stream's words (next64 for uint64_t, next32 for uint32_t), drawn
// in bulk pieces.
template <class Word, class Value, class Convert>
void fill_converted(qvalea::Stream& stream, Value* values, size_t count, Convert convert) {
  Word words[1024];
  for (size_t done = 0; done < count;) {
    const size_t piece = std::min(count - done, std::size(words));
    stream.generate(std::span<Word>(words, piece));
    for (size_t i = 0; i < piece; ++i)
      values[done + i] = convert(words[i]);
    done += piece;
  }
}

}  // namespace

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
      fill_converted<uint64_t>(self.stream(), static_cast<double*>(target), count, double_of);
    } else {
      fill_converted<uint32_t>(self.stream(), static_cast<float*>(target), count, float_of);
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

void advance(PyStream& self, uint64_t n) {
  self.run(kReleaseGilFrom, [&] { self.stream().skip_native(n); });
}

}  // namespace qvalea_python
