// SUBKEY32 and SUBKEY64 as types: every step subtracts the key k from the value s (wrapping), so the
// outputs are s - k, s - 2k, ... The seed sets s, the key sets k; neither touches the other. Standard
// library only.
#pragma once

#include <cstdint>

#include "qvalea/engines/layout.hpp"
#include "qvalea/engines/native_word.hpp"

namespace qvalea::engines {

template <class Word>
struct subkey : native_word<Word> {
  static constexpr const char* name = sizeof(Word) == 8 ? "SUBKEY64" : "SUBKEY32";
  // Seeding sets s alone: a fresh engine's key is 0.
  static constexpr bool seeding_keeps_key = true;

  // Every value and key is reachable (k = 0 is the state before any key), so there is no check.
  struct state_type {
    Word s;
    Word k;
    bool operator==(const state_type&) const = default;
  };
  static constexpr state_field fields[] = {QVALEA_STATE_FIELD(state_type, s),
                                           QVALEA_STATE_FIELD(state_type, k)};

  static Word next(state_type& st) {
    st.s -= st.k;
    return st.s;
  }
  static void seed(state_type& st, uint64_t seed) { st.s = static_cast<Word>(seed); }
  static void key(state_type& st, Word key) { st.k = key; }
};

using subkey32 = subkey<uint32_t>;
using subkey64 = subkey<uint64_t>;

}  // namespace qvalea::engines
