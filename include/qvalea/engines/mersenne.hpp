// The Mersenne Twisters as types: MT1998, MT32 and MTHYBRID (MT19937, differing only in how a seed word
// becomes the initial state) and MT64 (MT19937-64). The step here is the plain one, word by word; the
// module regenerates in vector blocks that give exactly the same words. The module's engines and the
// typed engines of qvalea/engines.hpp are both made from these types. Standard library only.
#pragma once

#include <cstdint>

#include "qvalea/engines/layout.hpp"
#include "qvalea/engines/native_word.hpp"

namespace qvalea::engines {

// A recurrence in the parameters of std::mersenne_twister_engine: n words, middle distance m, r lower
// bits, the matrix a, the tempering (u, d), (s, b), (t, c), l, and the initialisation multiplier f
// with its shift w - 2.
template <class Word, int32_t N, int32_t M, int R, Word A, int U, Word D, int S, Word B, int T, Word C, int L,
          Word F>
struct mersenne_parameters {
  using word = Word;
  static constexpr int32_t words = N;
  static constexpr int32_t shift = M;
  static constexpr Word lower = static_cast<Word>((Word{1} << R) - 1);
  static constexpr Word upper = static_cast<Word>(~lower);
  static constexpr Word matrix = A;
  static constexpr Word init_multiplier = F;
  static constexpr int init_shift = 8 * sizeof(Word) - 2;

  // The recurrence step: the upper bits of current joined to the lower bits of next, shifted right
  // once, the matrix added where that joined word is odd, all XORed into middle. For a word, or a
  // vector of words in the module's regeneration.
  template <class Words>
  QVALEA_ALWAYS_INLINE static Words twist(Words current, Words next, Words middle) {
    const Words y = (current & upper) | (next & lower);
    const Words odd = Words{} - (y & 1);  // all ones where y is odd
    return middle ^ (y >> 1) ^ (odd & matrix);
  }

  // The tempering of a word, or of each word of a vector of them.
  template <class Words>
  QVALEA_ALWAYS_INLINE static Words temper(Words y) {
    y ^= (y >> U) & D;
    y ^= (y << S) & B;
    y ^= (y << T) & C;
    y ^= y >> L;
    return y;
  }
};

// The recurrence of each width: MT19937 and MT19937-64.
template <class Word>
struct mersenne_recurrence;

template <>
struct mersenne_recurrence<uint32_t>
    : mersenne_parameters<uint32_t, 624, 397, 31, 0x9908b0dfU, 11, 0xffffffffU, 7, 0x9d2c5680U, 15,
                          0xefc60000U, 18, 1812433253U> {};

template <>
struct mersenne_recurrence<uint64_t>
    : mersenne_parameters<uint64_t, 312, 156, 31, 0xb5026f5aa96619e9ULL, 29, 0x5555555555555555ULL, 17,
                          0x71d67fffeda60000ULL, 37, 0xfff7eee000000000ULL, 43, 6364136223846793005ULL> {};

static_assert(mersenne_recurrence<uint32_t>::upper == 0x80000000U &&
              mersenne_recurrence<uint32_t>::lower == 0x7fffffffU);
static_assert(mersenne_recurrence<uint64_t>::upper == 0xffffffff80000000ULL &&
              mersenne_recurrence<uint64_t>::lower == 0x000000007fffffffULL);

// How a seed word becomes the state of the 32-bit engines.
enum class mersenne_seeding { mt1998, mt2002, hybrid, mt64 };

template <class Word, mersenne_seeding Seeding>
struct mersenne : native_word<Word> {
  using native_word<Word>::native_bits;
  using recurrence = mersenne_recurrence<Word>;
  static constexpr int32_t words = recurrence::words;
  static constexpr const char* name = Seeding == mersenne_seeding::mt1998   ? "MT1998"
                                      : Seeding == mersenne_seeding::mt2002 ? "MT32"
                                      : Seeding == mersenne_seeding::hybrid ? "MTHYBRID"
                                                                            : "MT64";
  // Seeds with these low bits all zero take the 2002 initialisation in MTHYBRID.
  static constexpr uint32_t hybrid_low_bits = 0x1fff;

  struct state_type {
    Word mt[recurrence::words];
    int32_t index;  // next word to temper; words or more: regenerate first
    bool operator==(const state_type&) const = default;
  };
  static constexpr state_field fields[] = {QVALEA_STATE_FIELD(state_type, mt),
                                           QVALEA_STATE_FIELD(state_type, index)};

  static Word twist(Word current, Word next, Word middle) { return recurrence::twist(current, next, middle); }

  // The next block of words, in place. A state whose recurrence bits are all zero would give zeros for
  // ever; it shows as a regeneration of nothing but zeros, and the top bit of word 0 is then set.
  static void regenerate(state_type& s) {
    constexpr int32_t n = recurrence::words, m = recurrence::shift;
    Word any_bits = 0;
    for (int32_t k = 0; k < n; ++k) {
      s.mt[k] = twist(s.mt[k], s.mt[(k + 1) % n], s.mt[(k + m) % n]);
      any_bits |= s.mt[k];
    }
    if (any_bits == 0) s.mt[0] = recurrence::upper & (Word{1} << (native_bits - 1));
    s.index = 0;
  }

  // The next tempered word. The 32-bit engines skip a tempered 0. An index outside 0..words - 1
  // (negative included) counts as used up.
  static Word next(state_type& s) {
    for (;;) {
      if (static_cast<uint32_t>(s.index) >= static_cast<uint32_t>(words)) regenerate(s);
      const Word y = recurrence::temper(s.mt[s.index++]);
      if (native_bits == 64 || y != 0) return y;
    }
  }

  static void init_1998(state_type& s, uint32_t seed) {
    s.mt[0] = seed;
    for (int32_t i = 1; i < words; ++i)
      s.mt[i] = 69069 * s.mt[i - 1];
    s.index = words;
  }
  // The 2002 initialisation of MT19937 and MT19937-64: each word from the one before.
  static void init_linear(state_type& s, Word seed) {
    s.mt[0] = seed;
    for (int32_t i = 1; i < words; ++i)
      s.mt[i] = static_cast<Word>(recurrence::init_multiplier *
                                      (s.mt[i - 1] ^ (s.mt[i - 1] >> recurrence::init_shift)) +
                                  static_cast<Word>(i));
    s.index = words;
  }

  // MT1998 takes the 2002 initialisation for the seed 0 (whose 1998 form is the all-zero state),
  // MTHYBRID for every seed whose low 13 bits are zero; the 32-bit engines take the low 32 bits.
  static void seed(state_type& s, uint64_t seed) {
    if constexpr (Seeding == mersenne_seeding::mt64) {
      init_linear(s, seed);
    } else {
      const auto seed32 = static_cast<uint32_t>(seed);
      if constexpr (Seeding == mersenne_seeding::mt1998) {
        seed32 == 0 ? init_linear(s, seed32) : init_1998(s, seed32);
      } else if constexpr (Seeding == mersenne_seeding::mt2002) {
        init_linear(s, seed32);
      } else {
        (seed32 & hybrid_low_bits) != 0 ? init_1998(s, seed32) : init_linear(s, seed32);
      }
    }
  }

  // The index runs from 0 (just regenerated) to words (seeded, or every word used). The recurrence's
  // state is the top bit of word 0 (the top 33 bits of MT64's) and every other word: all zero, it is the
  // recurrence's fixed point, which no seed and no draw from another state reaches (a regeneration of
  // nothing but zeros, from bytes that were all 0, is mended as it happens).
  static const char* check(const state_type& s) {
    if (s.index < 0 || s.index > words)
      return words == 624 ? "index is outside 0..624" : "index is outside 0..312";
    if ((s.mt[0] & recurrence::upper) != 0) return nullptr;
    for (int32_t i = 1; i < words; ++i)
      if (s.mt[i] != 0) return nullptr;
    return "mt is all zero: the recurrence's fixed point";
  }
};

using mt1998 = mersenne<uint32_t, mersenne_seeding::mt1998>;
using mt32 = mersenne<uint32_t, mersenne_seeding::mt2002>;
using mthybrid = mersenne<uint32_t, mersenne_seeding::hybrid>;
using mt64 = mersenne<uint64_t, mersenne_seeding::mt64>;

}  // namespace qvalea::engines
