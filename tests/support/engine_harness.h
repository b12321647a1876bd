// The counter and PCG state layouts as the engines document them, for tests that set or read state
// words directly through Engine::view.
#pragma once

#include <cstdint>

#include "support/engine_fixture.h"

namespace qvtest {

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

}  // namespace qvtest
