// The xorshift engines as types: XOR64 (xorshift64*), XOR128 (xorshift128+), XOR1024 (xorshift1024*),
// XOR4096 (xorshift4096*) and XORGENS (Brent's xorgens, 4096 bits and a Weyl sequence). All have 64-bit
// output, a 64-bit seed and no key. The module's engines and the typed engines of qvalea/engines.hpp are
// both made from them. Standard library only.
#pragma once

#include <cstdint>

#include "qvalea/engines/fmix.hpp"
#include "qvalea/engines/layout.hpp"
#include "qvalea/engines/native_word.hpp"

namespace qvalea::engines {

// True when none of the words is non-zero.
template <class Word, int Count>
constexpr bool all_zero_words(const Word (&words)[Count]) {
  for (const Word word : words)
    if (word != 0) return false;
  return true;
}

struct xor64 : native_word<uint64_t> {
  static constexpr const char* name = "XOR64";
  static constexpr uint64_t multiplier = 0x2545f4914f6cdd1dULL;

  struct state_type {
    uint64_t s;
    bool operator==(const state_type&) const = default;
  };
  static constexpr state_field fields[] = {QVALEA_STATE_FIELD(state_type, s)};

  static uint64_t next(state_type& st) {
    uint64_t s = st.s;
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    st.s = s;
    return s * multiplier;
  }
  // The single word is the seed; 0, the step's fixed point, is replaced.
  static void seed(state_type& st, uint64_t seed) { st.s = non_zero_seed(seed); }
  static const char* check(const state_type& st) {
    return st.s == 0 ? "s is 0, a state the engine never leaves" : nullptr;
  }
};

struct xor128 : native_word<uint64_t> {
  static constexpr const char* name = "XOR128";

  struct state_type {
    uint64_t s0;
    uint64_t s1;
    bool operator==(const state_type&) const = default;
  };
  static constexpr state_field fields[] = {QVALEA_STATE_FIELD(state_type, s0),
                                           QVALEA_STATE_FIELD(state_type, s1)};

  // The vectoriser would merge the stores of s0 and s1 into one 128-bit store, from which the next
  // draw's two 64-bit loads cannot be forwarded: they would wait for the store to complete. The empty
  // asm between the stores (it emits nothing) keeps them two 64-bit stores; a state held in registers
  // (the bulk draws) is not affected by it.
  static uint64_t next(state_type& st) {
    uint64_t a = st.s0;
    const uint64_t b = st.s1;
    a ^= a << 23;
    const uint64_t s1 = a ^ b ^ (a >> 17) ^ (b >> 26);
    st.s0 = b;
#if defined(__GNUC__)
    asm("" ::: "memory");
#endif
    st.s1 = s1;
    return s1 + b;
  }
  static void seed(state_type& st, uint64_t seed) {
    st.s0 = seed;
    st.s1 = fmix64(seed + 1);
  }
  static const char* check(const state_type& st) {
    return st.s0 == 0 && st.s1 == 0 ? "s0 and s1 are both 0, a state the engine never leaves" : nullptr;
  }
};

// The two xorshift* generators over a word array: its length, the three shifts and the output multiplier.
template <int Words, int A, int B, int C, uint64_t Multiplier>
struct xorshift_star : native_word<uint64_t> {
  static constexpr const char* name = Words == 16 ? "XOR1024" : "XOR4096";
  static constexpr int words = Words;
  static constexpr int shift_a = A;
  static constexpr int shift_b = B;
  static constexpr int shift_c = C;
  static constexpr uint64_t multiplier = Multiplier;

  struct state_type {
    uint64_t w[Words];
    int32_t p;
    bool operator==(const state_type&) const = default;
  };
  static constexpr state_field fields[] = {QVALEA_STATE_FIELD(state_type, w),
                                           QVALEA_STATE_FIELD(state_type, p)};

  static uint64_t next(state_type& st) {
    const int32_t p = st.p & (Words - 1);  // masked before use, whatever the state holds
    const uint64_t z = st.w[p];
    st.p = (p + 1) & (Words - 1);
    uint64_t y = st.w[st.p];
    y ^= y << A;
    st.w[st.p] = y ^ z ^ (y >> B) ^ (z >> C);
    return st.w[st.p] * Multiplier;
  }
  // Word 0 is the seed, word k the finaliser of seed + k; the index starts at 0.
  static void seed(state_type& st, uint64_t seed) {
    st.p = 0;
    st.w[0] = seed;
    for (int k = 1; k < Words; ++k)
      st.w[k] = fmix64(seed + static_cast<uint64_t>(k));
  }
  // The word array is never all zero: that is a fixed point of the step, which seeding never gives.
  static const char* check(const state_type& st) {
    if (st.p < 0 || st.p >= Words) return Words == 16 ? "p is outside 0..15" : "p is outside 0..63";
    if (all_zero_words(st.w)) return "w is all 0, a state the engine never leaves";
    return nullptr;
  }
};

using xor1024 = xorshift_star<16, 31, 11, 30, 0x106689d45497fdb5ULL>;
using xor4096 = xorshift_star<64, 25, 3, 49, 0x74321163eec4a005ULL>;

struct xorgens : native_word<uint64_t> {
  static constexpr const char* name = "XORGENS";
  static constexpr uint64_t weyl_increment = 0x61c8864680b583ebULL;

  struct state_type {
    uint64_t x[64];
    uint64_t w;  // Weyl word
    int32_t i;
    bool operator==(const state_type&) const = default;
  };
  static constexpr state_field fields[] = {QVALEA_STATE_FIELD(state_type, x),
                                           QVALEA_STATE_FIELD(state_type, w),
                                           QVALEA_STATE_FIELD(state_type, i)};

  // The recurrence of one step on x[i], without the Weyl word.
  static void update(uint64_t (&x)[64], int32_t i) {
    uint64_t t = x[i];
    uint64_t v = x[(i + 11) & 63];
    t ^= t << 33;
    t ^= t >> 26;
    v ^= v << 27;
    v ^= v >> 29;
    x[i] = t ^ v;
  }

  static uint64_t next(state_type& st) {
    st.i = ((st.i & 63) + 1) & 63;  // masked before use, whatever the state holds
    update(st.x, st.i);
    st.w += weyl_increment;
    return st.x[st.i] + (st.w ^ (st.w >> 27));
  }

  static uint64_t seed_shifts(uint64_t v) {
    v ^= v << 10;
    v ^= v >> 15;
    v ^= v << 4;
    v ^= v >> 13;
    return v;
  }

  // The xorgens initialisation with 64 words and lag 53: 64 discarded shift rounds, the words from
  // further rounds plus the Weyl sequence, then 256 updates to mix them.
  static void seed(state_type& st, uint64_t seed) {
    uint64_t v = seed;
    for (int k = 0; k < 64; ++k)
      v = seed_shifts(v);
    uint64_t w = v;
    for (int k = 0; k < 64; ++k) {
      v = seed_shifts(v);
      w += weyl_increment;
      st.x[k] = v + w;
    }
    int32_t i = 63;
    for (int k = 0; k < 256; ++k) {
      i = (i + 1) & 63;
      update(st.x, i);
    }
    st.i = i;
    st.w = w;
  }

  static const char* check(const state_type& st) {
    if (st.i < 0 || st.i > 63) return "i is outside 0..63";
    if (all_zero_words(st.x)) return "x is all 0, a state the engine never leaves";
    return nullptr;
  }
};

}  // namespace qvalea::engines
