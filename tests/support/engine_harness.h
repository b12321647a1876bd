// A registered engine with its own state area, and views of the counter and PCG state layouts as the
// engines document them, for tests that set or read state words directly.
#pragma once

#include <cstdint>
#include <cstring>

#include "engines/rng_method.h"
#include "stream/rng_stream.h"
#include "stream/seed_slots.h"

namespace engines_b {

struct EngineUnderTest {
  qv::RngMethod method{};
  alignas(16) unsigned char area[qv::kStateAreaBytes] = {};

  explicit EngineUnderTest(qv::RegisterFn register_engine) {
    qv::register_with_seeding(&method, register_engine, 0);
  }
  void* state() { return area; }
  template <class View>
  View& view() {
    return *reinterpret_cast<View*>(area);
  }
};

template <class W, int N>
struct ThreefryView {
  W counter[N];
  W key[N];
  W output[N];
  W output_index;
};
using Fry2x64View = ThreefryView<uint64_t, 2>;
using Fry2x32View = ThreefryView<uint32_t, 2>;
using Fry4x64View = ThreefryView<uint64_t, 4>;

struct Pcg64View {
  uint64_t state;
  uint64_t increment;
};
struct Pcg32View {
  uint32_t state;
  uint32_t increment;
};

}  // namespace engines_b
