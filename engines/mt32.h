// Shared by the 32-bit Mersenne Twister engines and MT64: the state record, the hashing of keys into
// the state and filling the 2496 generator bytes from a byte string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engines/key_hash.h"
#include "engines/state_layout.h"
#include "qvalea/engines/mersenne.hpp"

namespace qv {

// The generator bytes of a Mersenne Twister state, both widths: 624 words of 32 bits or 312 of 64.
inline constexpr int32_t kMtStateBytes = 2496;

template <class Word, int32_t Words>
struct MtState {
  Word mt[Words];
  int32_t index;  // next word to temper; Words or more: regenerate first
};

// The state of the engines of one word width, and that state over the untyped state area.
template <class Word>
using MtStateOf = MtState<Word, kMtStateBytes / static_cast<int32_t>(sizeof(Word))>;
static_assert(sizeof(MtStateOf<uint32_t>) == 2500 && sizeof(MtStateOf<uint64_t>) == 2504);

template <class Word>
MtStateOf<Word>& mt_state(void* state) {
  return *static_cast<MtStateOf<Word>*>(state);
}

// Keys and key offsets replace every word by the hash of the block (index, tag, value) seeded with the
// word itself, keys with one tag and key offsets with the other.
inline constexpr uint32_t kMtKeyTag = 15;
inline constexpr uint32_t kMtKeyOffsetTag = 255;

template <class Word, uint32_t Tag>
void hash_into_state(void* state, Word value) {
  MtStateOf<Word>& s = mt_state<Word>(state);
  Word block[3] = {0, Tag, value};
  for (int32_t i = 0; i < static_cast<int32_t>(sizeof s.mt / sizeof(Word)); ++i) {
    block[0] = static_cast<Word>(i);
    if constexpr (sizeof(Word) == 4) {
      s.mt[i] = key_hash32(block, sizeof block, s.mt[i]);
    } else {
      s.mt[i] = key_hash64(block, 3, s.mt[i]);
    }
  }
}

// Fills the 2496 generator bytes at state (seen as 312 little-endian 64-bit words) from length bytes.
// Returns 0 for no bytes, 2 when the bytes cover the state, 3 when mode bit 0x2 repeated them, 1 when
// mode bit 0x1 overwrote only the bytes given, else 4 (the rest extended by an fmix64 chain). The
// position word that follows the generator bytes is never touched.
int32_t mt_seed_bytes(void* state, const char* bytes, int32_t length, int32_t mode);

// The bulk words of MT1998, MT32 and MTHYBRID (their fill32 and fill_uniform_words): a caller that
// finds it in a stream's table knows the state is an MtStateOf<uint32_t>.
void mt32_fill_words(void* state, uint32_t* out, size_t count);

// The next count (at most 16) outputs of a 32-bit Mersenne Twister straight from its state, when they
// lie in the current block and none of them tempers to 0; false, having drawn nothing, otherwise (the
// bulk words then give them). Inlined for short runs, whose cost is mostly a call's.
inline constexpr int32_t kMt32ShortRun = 16;

[[gnu::always_inline]] inline bool mt32_short_run(void* state, uint32_t* out, int32_t count) {
  using Recurrence = qvalea::engines::mersenne_recurrence<uint32_t>;
  MtStateOf<uint32_t>& s = mt_state<uint32_t>(state);
  const uint32_t index = static_cast<uint32_t>(s.index);
  if (count < 0 || count > kMt32ShortRun || index > static_cast<uint32_t>(Recurrence::words - count))
    return false;
  bool any_zero = false;
  for (int32_t k = 0; k < count; ++k) {
    const uint32_t y = Recurrence::temper(s.mt[index + static_cast<uint32_t>(k)]);
    out[k] = y;
    any_zero |= y == 0;
  }
  if (any_zero) return false;
  s.index = static_cast<int32_t>(index + static_cast<uint32_t>(count));
  return true;
}

}  // namespace qv
