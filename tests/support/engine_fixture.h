// The tests' one engine wrapper: an engine as a stream holds it, its record (seed slots installed as
// the stream installs them) and a zero-filled state area, with small helpers to read the state.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "engines/rng_method.h"
#include "qvalea/engines/fmix.hpp"
#include "stream/rng_stream.h"
#include "stream/seed_slots.h"
#include "support/hosted_test.h"

namespace qvtest {

inline constexpr double kTwoPowMinus32 = 0x1p-32;
inline constexpr double kTwoPowMinus33 = 0x1p-33;
inline constexpr double kTwoPowMinus53 = 0x1p-53;
inline constexpr double kTwoPowMinus64 = 0x1p-64;
inline constexpr double kLargestBelowOne = 0x1.fffffffffffffp-1;

struct Engine {
  explicit Engine(qv::RegisterFn registration) { qv::register_with_seeding(&method, registration, 0); }

  uint64_t word(int index) const {
    uint64_t value;
    std::memcpy(&value, state + 8 * index, sizeof value);
    return value;
  }
  uint32_t word32(int index) const {
    uint32_t value;
    std::memcpy(&value, state + 4 * index, sizeof value);
    return value;
  }
  int32_t int_at(int byte_offset) const {
    int32_t value;
    std::memcpy(&value, state + byte_offset, sizeof value);
    return value;
  }
  std::vector<unsigned char> bytes(int count) const { return {state, state + count}; }
  // The state area as a layout the engine documents (see engine_harness.h).
  template <class View>
  View& view() {
    return *reinterpret_cast<View*>(state);
  }

  qv::RngMethod method{};
  alignas(16) unsigned char state[qv::kStateAreaBytes]{};
};

// The interval a conversion promises: open, open-closed, closed-open or closed.
enum class Range { kOpen, kOpenClosed, kClosedOpen, kClosed };

inline bool in_range(double u, Range range) {
  switch (range) {
    case Range::kOpen:
      return u > 0 && u < 1;
    case Range::kOpenClosed:
      return u > 0 && u <= 1;
    case Range::kClosedOpen:
      return u >= 0 && u < 1;
    case Range::kClosed:
      break;
  }
  return u >= 0 && u <= 1;
}

// MurmurHash3's 64-bit finaliser: the engines' one fmix64, which key_hash_test holds to the published
// vectors.
using qvalea::engines::fmix64;

}  // namespace qvtest
