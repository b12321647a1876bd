// The tests' one engine wrapper: an engine as a stream holds it, its record (seed slots installed as
// the stream installs them) and a zero-filled state area, with small helpers to read the state.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "engines/rng_method.h"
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

// Which ends of [0, 1] a uniform conversion may reach.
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
      return u >= 0 && u <= 1;
  }
  return false;
}

// The MurmurHash3 64-bit finaliser as published.
inline uint64_t reference_fmix64(uint64_t k) {
  k ^= k >> 33;
  k *= 0xff51afd7ed558ccdULL;
  k ^= k >> 33;
  k *= 0xc4ceb9fe1a85ec53ULL;
  k ^= k >> 33;
  return k;
}

}  // namespace qvtest
