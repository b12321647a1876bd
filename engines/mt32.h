// Shared by the 32-bit Mersenne Twister engines and MT64: the state record, the hashing of keys into
// the state and filling the 2496 generator bytes from a byte string.
#pragma once

#include <cstdint>
#include <cstring>

#include "engines/key_hash.h"
#include "engines/state_layout.h"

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

}  // namespace qv
