// The composed steps of PCG64I from 1 to kPcg64MaxChains: m steps take s to a^m s + S_m c, with
// S_m = 1 + a + ... + a^(m-1), so a chain's first state and its jump are two multiplies away from any
// state and increment.
#pragma once

#include <array>
#include <cstdint>

#include "qvalea/engines/pcg.hpp"

namespace qv {

using Pcg64Core = qvalea::engines::pcg<uint64_t>;

inline constexpr int kPcg64MaxChains = 32;

struct Pcg64Steps {
  uint64_t multiplier;     // a^m
  uint64_t increment_sum;  // S_m, the increment's factor
};

// Entry m - 1 is m steps.
inline constexpr std::array<Pcg64Steps, kPcg64MaxChains> kPcg64Steps = [] {
  std::array<Pcg64Steps, kPcg64MaxChains> steps{};
  uint64_t power = 1;
  uint64_t sum = 0;
  for (auto& entry : steps) {
    sum += power;
    power *= Pcg64Core::constants::multiplier;
    entry = {power, sum};
  }
  return steps;
}();

inline uint64_t pcg64_steps_on(uint64_t state, uint64_t increment, int steps) {
  const Pcg64Steps& m = kPcg64Steps[static_cast<size_t>(steps - 1)];
  return m.multiplier * state + m.increment_sum * increment;
}

}  // namespace qv
