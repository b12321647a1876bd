// RANUNI as a type: the classic multiplicative congruential generator x = 397204094 x mod (2^31 - 1),
// one 31-bit value of state, a 32-bit seed and no key. Standard library only.
#pragma once

#include <cstdint>

#include "qvalea/engines/layout.hpp"
#include "qvalea/engines/native_word.hpp"

namespace qvalea::engines {

struct ranuni : native_word<uint32_t> {
  static constexpr const char* name = "RANUNI";
  static constexpr uint64_t multiplier = 397204094;
  static constexpr uint32_t modulus = 0x7fffffff;

  struct state_type {
    uint32_t x;
    bool operator==(const state_type&) const = default;
  };
  static constexpr state_field fields[] = {QVALEA_STATE_FIELD(state_type, x)};

  // One conditional subtraction suffices because the product is below 2^61.
  static uint32_t next(state_type& st) {
    const uint64_t product = st.x * multiplier;
    uint32_t r = static_cast<uint32_t>((product & modulus) + (product >> 31));
    if (r >= modulus) r -= modulus;
    st.x = r;
    return r;
  }
  static void seed(state_type& st, uint64_t seed) { st.x = static_cast<uint32_t>(seed); }

  // A draw leaves x in 1 .. 2^31 - 2. A seed is stored as it is, so a larger x is only ever a seed's own
  // word before its first draw, which a saved stream's set-up gives again; and a multiple of 2^31 - 1 (0,
  // 2^31 - 1, 2^32 - 2) is a fixed point: every word after it is 0.
  static const char* check(const state_type& st) {
    if (st.x % modulus == 0) return "x is a multiple of 2^31 - 1: a fixed point";
    if (st.x >= modulus) return "x is above 2^31 - 2, which no draw leaves";
    return nullptr;
  }
};

}  // namespace qvalea::engines
