// What every engine type states about its native word: the type, its bits, and the largest seed, the
// word's own largest value. An engine type derives from native_word of its word. Standard library only.
#pragma once

#include <cstdint>

// The steps the module's instruction-set kernels share with the engine types are always inlined, so
// no copy compiled for one instruction set is left for a call from code compiled for another.
#if defined(__GNUC__)
#define QVALEA_ALWAYS_INLINE [[gnu::always_inline]] inline
#else
#define QVALEA_ALWAYS_INLINE inline
#endif

namespace qvalea::engines {

template <class Word>
struct native_word {
  using word = Word;
  static constexpr int native_bits = 8 * sizeof(Word);
  static constexpr uint64_t max_seed = static_cast<Word>(~Word{0});
};

// The engines whose one-word state never leaves 0 (MH3, XOR64) seed 0 as this word instead
// (2^64 / golden ratio; any fixed non-zero word would serve).
inline constexpr uint64_t zero_seed_word = 0x9e3779b97f4a7c15ULL;

constexpr uint64_t non_zero_seed(uint64_t seed) {
  return seed != 0 ? seed : zero_seed_word;
}

}  // namespace qvalea::engines
