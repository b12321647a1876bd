// The Mersenne Twisters' regeneration in vector blocks: included by the engines (SSE2 vectors, the
// x86-64 baseline) and by the AVX2 file, each compiling it for its own instruction set, so everything
// here has internal linkage. Within a block every word reads its successor before the block writes it,
// and the middle words are at least 156 positions away, so the blocks give exactly the sequential
// order.
#pragma once

#include <cstdint>

#include "qvalea/engines/native_word.hpp"

namespace qv {
namespace {

template <class V, class Word>
QVALEA_ALWAYS_INLINE V load_vector(const Word* p) {
  V v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}

template <class V, class Word>
QVALEA_ALWAYS_INLINE void store_vector(Word* p, V v) {
  __builtin_memcpy(p, &v, sizeof v);
}

// The next block of Recurrence's words in place, a vector V of them at a time and the rest one by one.
// A state whose recurrence bits are all zero would give zeros for ever (and the zero-skipping draws of
// the 32-bit engines would never return); it shows as a regeneration of nothing but zeros, and the top
// bit of word 0 is then set, as the reference initialisation by array does to keep its state non-zero.
template <class Recurrence, class V>
QVALEA_ALWAYS_INLINE void regenerate_words(typename Recurrence::word* mt) {
  using Word = typename Recurrence::word;
  constexpr int32_t kLanes = sizeof(V) / sizeof(Word);
  constexpr int32_t kWords = Recurrence::words;
  constexpr int32_t kShift = Recurrence::shift;
  constexpr int32_t kWrap = kWords - kShift;  // from here the middle word has wrapped around
  V any_bits = {};
  Word any_word = 0;
  int32_t k = 0;
#pragma GCC unroll 4
  for (; k + kLanes <= kWrap; k += kLanes) {
    const V fresh = Recurrence::twist(load_vector<V>(mt + k), load_vector<V>(mt + k + 1),
                                      load_vector<V>(mt + k + kShift));
    store_vector(mt + k, fresh);
    any_bits |= fresh;
  }
  for (; k < kWrap; ++k) {
    mt[k] = Recurrence::twist(mt[k], mt[k + 1], mt[k + kShift]);
    any_word |= mt[k];
  }
#pragma GCC unroll 4
  for (; k + kLanes <= kWords - 1; k += kLanes) {
    const V fresh =
        Recurrence::twist(load_vector<V>(mt + k), load_vector<V>(mt + k + 1), load_vector<V>(mt + k - kWrap));
    store_vector(mt + k, fresh);
    any_bits |= fresh;
  }
  for (; k < kWords - 1; ++k) {
    mt[k] = Recurrence::twist(mt[k], mt[k + 1], mt[k - kWrap]);
    any_word |= mt[k];
  }
  mt[kWords - 1] = Recurrence::twist(mt[kWords - 1], mt[0], mt[kShift - 1]);
  any_word |= mt[kWords - 1];
  for (int32_t j = 0; j < kLanes; ++j)
    any_word |= any_bits[j];
  if (any_word == 0) mt[0] = Word{1} << (8 * sizeof(Word) - 1);
}

}  // namespace
}  // namespace qv
