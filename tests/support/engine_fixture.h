// The tests' one engine wrapper: an engine as a stream holds it, its record (seed slots installed as
// the stream installs them) and a zero-filled state area, with small helpers to read the state.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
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

// One call of an engine's seed, key or key-offset slot as case tables write it, with its argument: an
// integer, or a double for the double slots. The calls come in groups of three widths (32-bit, 64-bit,
// double) of seed, key and key offset (which has no double form).
enum class SlotCall { kSeed32, kSeed64, kSeedDouble, kKey32, kKey64, kKeyDouble, kOffset32, kOffset64 };

// The slot's result code.
inline int32_t call_slot(Engine& e, SlotCall call, uint64_t argument, double double_argument) {
  using M = qv::RngMethod;
  static constexpr qv::Seed32Fn M::*kAs32[] = {&M::seed32, &M::key32, &M::key_offset32};
  static constexpr qv::Seed64Fn M::*kAs64[] = {&M::seed64, &M::key64, &M::key_offset64};
  static constexpr qv::SeedDoubleFn M::*kAsDouble[] = {&M::seed_double, &M::key_double};
  const int group = static_cast<int>(call) / 3;
  switch (static_cast<int>(call) % 3) {
    case 0:
      return (e.method.*kAs32[group])(e.state, static_cast<uint32_t>(argument));
    case 1:
      return (e.method.*kAs64[group])(e.state, argument);
    default:
      return (e.method.*kAsDouble[group])(e.state, double_argument);
  }
}

// A seed slot's call and what it leaves: its result code and the state's first word, which for these
// engines is the seed as taken.
struct StoredSeed {
  SlotCall call;
  uint64_t argument;
  double double_argument;
  int32_t code;
  uint64_t first_word;
};

// Each call on a fresh engine; word_bits says how wide the first word is.
inline void expect_stored_seeds(qv::RegisterFn registration, int word_bits,
                                std::span<const StoredSeed> cases) {
  for (size_t i = 0; i < cases.size(); ++i) {
    const StoredSeed& c = cases[i];
    Engine engine(registration);
    EXPECT_EQ(call_slot(engine, c.call, c.argument, c.double_argument), c.code) << "case " << i;
    EXPECT_EQ(word_bits == 64 ? engine.word(0) : engine.word32(0), c.first_word) << "case " << i;
  }
}

// MurmurHash3's 64-bit finaliser: the engines' one fmix64, which key_hash_test holds to the published
// vectors.
using qvalea::engines::fmix64;

}  // namespace qvtest
