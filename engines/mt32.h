// Shared by the 32-bit Mersenne Twister engines and MT64: the state record, the recurrence step, the
// vector loads of the regeneration and filling the 2496 generator bytes from a byte string.
#pragma once

#include <cstdint>
#include <cstring>

#include "engines/state_layout.h"

namespace qv {

// The generator bytes of a Mersenne Twister state, both widths: 624 words of 32 bits or 312 of 64.
inline constexpr int32_t kMtStateBytes = 2496;

template <class Word, int32_t Words>
struct MtState {
  Word mt[Words];
  int32_t index;  // next word to temper; Words or more: regenerate first
};

// The recurrence step: the upper bits of current joined to the lower bits of next, shifted right once,
// the matrix added where that joined word is odd, all XORed into middle. For a word or a vector of
// words.
template <class Words, class Word>
inline Words twist_words(Words current, Words next, Words middle, Word upper, Word lower, Word matrix) {
  const Words y = (current & upper) | (next & lower);
  const Words odd = -(y & 1);  // all ones where y is odd
  return middle ^ (y >> 1) ^ (odd & matrix);
}

// Unaligned loads and stores of a vector of state words.
template <class Vector, class Word>
inline Vector load_words(const Word* p) {
  Vector v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class Vector, class Word>
inline void store_words(Word* p, Vector v) {
  std::memcpy(p, &v, sizeof v);
}

// Fills the 2496 generator bytes at state (seen as 312 little-endian 64-bit words) from length bytes.
// Returns 0 for no bytes, 2 when the bytes cover the state, 3 when mode bit 0x2 repeated them, 1 when
// mode bit 0x1 overwrote only the bytes given, else 4 (the rest extended by an fmix64 chain). The
// position word that follows the generator bytes is never touched.
int32_t mt_seed_bytes(void* state, const char* bytes, int32_t length, int32_t mode);

}  // namespace qv
