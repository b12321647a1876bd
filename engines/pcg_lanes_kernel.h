// PCG64I's chains over vectors of lanes: included only by the kernel files, each compiled for its own
// instruction set, so everything here has internal linkage. Lane j of vector v is chain v * Lanes + j;
// the step, the jump and the output permutation are word for word those of qvalea/engines/pcg.hpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engines/pcg_lanes_steps.h"

namespace qv {
namespace {

template <class V>
inline V pcg64_output_lanes(V x) {
  using C = Pcg64Core::constants;
  const V w = ((x >> ((x >> C::select_shift) + C::shift_base)) ^ x) * C::output_multiplier;
  return w ^ (w >> C::final_shift);
}

template <class V, int Lanes, int Vectors>
inline uint64_t pcg64_lanes(uint64_t state, uint64_t increment, uint64_t* out, size_t count) {
  constexpr int kChains = Lanes * Vectors;
  static_assert(kChains <= kPcg64MaxChains);
  V x[Vectors];
  for (int v = 0; v < Vectors; ++v)
    for (int j = 0; j < Lanes; ++j)
      x[v][j] = pcg64_steps_on(state, increment, v * Lanes + j + 1);
  const uint64_t jump_multiplier = kPcg64Steps[kChains - 1].multiplier;
  const uint64_t jump_increment = kPcg64Steps[kChains - 1].increment_sum * increment;
  V last = x[Vectors - 1];
  for (size_t done = 0; done < count; done += kChains) {
    for (int v = 0; v < Vectors; ++v) {
      const V words = pcg64_output_lanes(x[v]);
      std::memcpy(out + done + v * Lanes, &words, sizeof words);
    }
    last = x[Vectors - 1];
    for (int v = 0; v < Vectors; ++v)
      x[v] = x[v] * jump_multiplier + jump_increment;
  }
  return last[Lanes - 1];
}

}  // namespace
}  // namespace qv
