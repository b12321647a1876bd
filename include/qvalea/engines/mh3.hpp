// MH3 as a type: one 64-bit word of state, replaced at every draw by its MurmurHash3 finaliser fmix64. A
// 64-bit seed, no key. fmix64 maps 0 to 0, so the engine is never left on zero: a seeding that would give
// 0 stores a fixed non-zero word instead. Standard library only.
#pragma once

#include <cstdint>

#include "qvalea/engines/fmix.hpp"
#include "qvalea/engines/layout.hpp"
#include "qvalea/engines/native_word.hpp"

namespace qvalea::engines {

struct mh3 : native_word<uint64_t> {
  static constexpr const char* name = "MH3";

  struct state_type {
    uint64_t state;
    bool operator==(const state_type&) const = default;
  };
  static constexpr state_field fields[] = {QVALEA_STATE_FIELD(state_type, state)};

  static uint64_t next(state_type& st) {
    st.state = fmix64(st.state);
    return st.state;
  }
  static void seed(state_type& st, uint64_t seed) { st.state = non_zero_seed(seed); }
  static const char* check(const state_type& st) {
    return st.state == 0 ? "state is 0, a state the engine never leaves" : nullptr;
  }
};

}  // namespace qvalea::engines
