// The stream behind qvalea's Python objects: one qvalea::Stream, the lock every draw takes, and the
// bitgen_t numpy's Generator draws through. qvalea.BitGenerator owns one; qvalea.Stream reaches it
// through its bit generator.
#pragma once

#include <numpy/random/bitgen.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "qvalea/stream.hpp"

namespace qvalea_python {

namespace py = pybind11;

// Array fills of at least this many values run without the GIL.
inline constexpr int64_t kReleaseGilFrom = 4096;
inline constexpr double kTwoPow53Inverse = 1.0 / 9007199254740992.0;

// Prints the library's messages to stderr, except while a stream is being set up on this thread.
void handle_message(const qvalea::Message& message);

// A strict stream: set-up errors and fallbacks (qvalea::Error) and warnings (a seed mapped or replaced)
// raise ValueError with the library's text. seed and key: None (automatic) or an int of 64 bits.
qvalea::Stream strict_stream(const std::string& method, const py::object& seed, const py::object& key,
                             uint64_t key_offset);

// The stream of a Python object. pybind11 gives an instance whose __init__ never ran (made by
// Stream.__new__) storage from this class's operator new without constructing it: the storage is
// zero-filled, so `ready_` tells such an instance apart and every entry point refuses it.
class PyStream {
 public:
  PyStream(const std::string& method, const py::object& seed, const py::object& key, uint64_t key_offset);
  // A copy continues from the same position, independently of the original.
  PyStream(const PyStream& other);
  PyStream& operator=(const PyStream&) = delete;

  static void* operator new(size_t bytes);
  static void operator delete(void* storage);

  void check() const;

  qvalea::Stream& stream() {
    check();
    return stream_;
  }
  std::recursive_timed_mutex& mutex() {
    check();
    return mutex_;
  }

  std::string method_name() const;
  uint64_t key_offset() const;
  bool equals(PyStream& other);

  // Writes this stream's bitgen_t into the one a numpy BitGenerator's capsule holds.
  void fill_bitgen(const py::capsule& capsule);

  py::bytes save();
  // Replaces the stream by a saved one of its method; ValueError, nothing changed, otherwise.
  void restore(const py::bytes& saved);
  // The engine state by field: [(name, bits, [values])].
  py::list fields();
  // Replaces the stream by one of its method built from engine fields (seed 1, no key, empty sampler
  // caches, the key offset given); ValueError, and nothing changed, for fields the engine cannot reach.
  void restore_fields(const py::list& given, uint64_t key_offset);

  // Runs work under the stream's lock, without the GIL when it handles `count` values or more. The GIL
  // is given up before the lock is taken, so a thread waiting for the lock never holds the GIL from the
  // one working.
  template <class Work>
  void run(int64_t count, Work work) {
    check();
    if (count >= kReleaseGilFrom) {
      py::gil_scoped_release release;
      std::lock_guard<std::recursive_timed_mutex> lock(mutex_);
      work();
    } else {
      lock_holding_gil();
      std::lock_guard<std::recursive_timed_mutex> lock(mutex_, std::adopt_lock);
      work();
    }
  }

  template <class Draw>
  auto draw_one(Draw draw) {
    check();
    lock_holding_gil();
    std::lock_guard<std::recursive_timed_mutex> lock(mutex_, std::adopt_lock);
    return draw(stream_);
  }

  // Takes the lock; while another thread holds it, waits without the GIL.
  void lock_holding_gil() {
    if (mutex_.try_lock()) return;
    py::gil_scoped_release release;
    mutex_.lock();
  }

  // The native words (next64 on 64-bit engines, next32 widened on 32-bit ones).
  uint64_t raw_word() { return stream_.native_bits() == 64 ? stream_.next64() : stream_.next32(); }
  // numpy's double of a 64-bit word: its top 53 bits over 2^53, in [0, 1).
  double random_double() { return static_cast<double>(stream_.next64() >> 11) * kTwoPow53Inverse; }

 private:
  void bind_bitgen();

  qvalea::Stream stream_;
  uint64_t key_offset_;
  std::recursive_timed_mutex mutex_;
  bitgen_t bitgen_{};
  bool ready_ = false;
};

// Ends a redraw or rejection loop whose stream has come back to a state it had at an earlier round
// (every round is a fixed function of the stream's state, so it would repeat for ever), and any loop
// after 2^24 rounds: exhausted() is called once a round and throws RuntimeError naming the stream.
class RepeatGuard {
 public:
  RepeatGuard(qvalea::Stream& stream, const char* what) : stream_(stream), what_(what) {}
  void next_round() {
    if (++rounds_ >= kCheckFrom) [[unlikely]]
      check_for_repeat();
  }

 private:
  static constexpr int64_t kCheckFrom = 64;
  static constexpr int64_t kLimit = int64_t{1} << 24;
  [[gnu::noinline]] void check_for_repeat();

  qvalea::Stream& stream_;
  const char* what_;
  int64_t rounds_ = 0;
  std::vector<std::byte> snapshot_;
};

// The PyStream of a qvalea.Stream or qvalea.BitGenerator (its `_core`); TypeError when its __init__ never
// ran.
PyStream& core_of(py::handle owner);

// Defines `name` as a method of the Python class `cls` (qvalea.Stream), replacing what it inherits.
template <class Function, class... Extra>
void define_method(py::handle cls, const char* name, Function&& function, const Extra&... extra) {
  py::setattr(
      cls, name,
      py::cpp_function(std::forward<Function>(function), py::name(name), py::is_method(cls), extra...));
}

}  // namespace qvalea_python
