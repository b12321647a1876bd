// The uniform conversions every engine offers, one template per rule, instantiated per engine over the
// engine's own draw step so that each engine carries its own copy with the step inlined. Also the
// templates behind the describe, dump and seed_double slots, which differ between engines only in
// their constants.
#pragma once

#include <cmath>
#include <cstdint>

#include "engines/rng_method.h"

namespace qv {

inline constexpr double kTwoPowMinus32 = 0x1p-32;
inline constexpr double kTwoPowMinus53 = 0x1p-53;
inline constexpr double kTwoPowMinus64 = 0x1p-64;
// From here up a 64-bit word rounds to 2^64 when converted to double.
inline constexpr uint64_t kRoundsToTwoPow64 = 0xfffffffffffffc00ULL;
inline constexpr int kRedrawLimit = 99;

// An unsigned 64-bit word as a double, rounded once to nearest (ties to even), exactly as the language's
// conversion does. Both 32-bit halves convert exactly and their sum rounds once; this avoids the branch
// on the top bit that compilers emit for the unsigned conversion on x86-64, which a random word
// mispredicts half of the time.
inline double u64_to_double(uint64_t x) {
  return static_cast<double>(static_cast<uint32_t>(x >> 32)) * 0x1p32 +
         static_cast<double>(static_cast<uint32_t>(x));
}

// ---- The raw draw of the other width -----------------------------------------------------------------

// next32 of an engine with 64-bit native output: the high half of one draw.
template <Next64Fn Next>
uint32_t next32_high_half(void* state) {
  return static_cast<uint32_t>(Next(state) >> 32);
}

// next64 of an engine with 32-bit native output: two draws, the first one the high half.
template <Next32Fn Next>
uint64_t next64_two_draws(void* state) {
  const uint64_t high = Next(state);
  return high << 32 | Next(state);
}

// ---- One 32-bit draw u ------------------------------------------------------------------------------

template <Next32Fn Next>
double u32_redraw(void* state) {
  uint32_t u = Next(state);
  for (int draws = 1; u == 0 && draws < kRedrawLimit; ++draws)
    u = Next(state);
  return u * kTwoPowMinus32;
}

template <Next32Fn Next>
double u32_mid(void* state) {
  return (Next(state) + 0.5) * kTwoPowMinus32;
}

template <Next32Fn Next>
double u32_oc(void* state) {
  return (Next(state) + 1.0) * kTwoPowMinus32;
}

template <Next32Fn Next>
double u32_co(void* state) {
  return Next(state) * kTwoPowMinus32;
}

template <Next32Fn Next>
double u32_cc(void* state) {
  const uint64_t u = Next(state);
  return static_cast<double>(u + (u & 1)) * kTwoPowMinus32;
}

// ---- The top 53 bits a = x >> 11 of one 64-bit draw x ------------------------------------------------

template <Next64Fn Next>
double u53_redraw(void* state) {
  uint64_t x = Next(state);
  for (int draws = 1; x < 2048 && draws < kRedrawLimit; ++draws)
    x = Next(state);
  return static_cast<double>(x >> 11) * kTwoPowMinus53;
}

template <Next64Fn Next>
double u53_odd(void* state) {
  return static_cast<double>((Next(state) >> 11) | 1) * kTwoPowMinus53;
}

template <Next64Fn Next>
double u53_oc(void* state) {
  return static_cast<double>((Next(state) >> 11) + 1) * kTwoPowMinus53;
}

template <Next64Fn Next>
double u53_co(void* state) {
  return static_cast<double>(Next(state) >> 11) * kTwoPowMinus53;
}

template <Next64Fn Next>
double u53_cc(void* state) {
  const uint64_t a = Next(state) >> 11;
  return static_cast<double>(a + (a & 1)) * kTwoPowMinus53;
}

// ---- One whole 64-bit draw x ---------------------------------------------------------------------

inline constexpr double kLargestBelowOne = 0x1.fffffffffffffp-1;

// u64_redraw that gives up after Limit unusable draws (0, or a word that rounds to 1.0) and then
// returns the last one moved inside (0,1): 2^-64 for 0, the largest double below 1 otherwise.
template <Next64Fn Next, int Limit>
double u64_redraw_bounded(void* state) {
  uint64_t x = 0;
  for (int draws = 0; draws < Limit; ++draws) {
    x = Next(state);
    if (x == 0) continue;
    const double r = u64_to_double(x) * kTwoPowMinus64;
    if (r != 1.0) return r;
  }
  return x == 0 ? kTwoPowMinus64 : kLargestBelowOne;
}

// Redraws zero and the words that round to 1.0. No engine gives kRedrawLimit of them in a row from a
// state its steps reach; the bound keeps any other state from looping for ever.
template <Next64Fn Next>
double u64_redraw(void* state) {
  return u64_redraw_bounded<Next, kRedrawLimit>(state);
}

// For bulk paths that convert words the redraw slots would take at once: whether u64_redraw (or
// u32_redraw) returns the word as it is, and the value it returns for it.
inline bool usable_as_is(uint64_t x) {
  return x - 1 < kRoundsToTwoPow64 - 1;  // neither 0 nor rounding to 2^64
}
inline double uniform_of(uint64_t x) {
  return u64_to_double(x) * kTwoPowMinus64;
}
inline bool usable_as_is(uint32_t u) {
  return u != 0;
}
inline double uniform_of(uint32_t u) {
  return u * kTwoPowMinus32;
}

template <Next64Fn Next>
double u64_odd(void* state) {
  uint64_t y = Next(state) | 1;
  if (y > kRoundsToTwoPow64) y <<= 54;
  return u64_to_double(y) * kTwoPowMinus64;
}

// x + 1 rounded once: only x = 2^64 - 1 needs the 65th bit, and it gives exactly 1.0.
template <Next64Fn Next>
double u64_oc(void* state) {
  const uint64_t x = Next(state);
  if (x == UINT64_MAX) return 1.0;
  return u64_to_double(x + 1) * kTwoPowMinus64;
}

template <Next64Fn Next>
double u64_co(void* state) {
  uint64_t y = Next(state);
  if (y >= kRoundsToTwoPow64) y <<= 54;
  return u64_to_double(y) * kTwoPowMinus64;
}

template <Next64Fn Next>
double u64_cc(void* state) {
  return u64_to_double(Next(state)) * kTwoPowMinus64;
}

// Full-precision (0,1) uniform: 53 significant bits at every magnitude down to the subnormals.
template <Next64Fn Next>
double uniform_full(void* state) {
  int exponent = -64;
  uint64_t w = Next(state);
  while (w == 0) {
    exponent -= 64;
    if (exponent < -1074) return 0.0;
    w = Next(state);
  }
  const int zeros = __builtin_clzll(w);
  if (zeros > 0) {
    exponent -= zeros;
    const uint64_t v = Next(state);
    w = (w << zeros) | (v >> (64 - zeros));
  }
  w |= 1;  // sticky bit: the conversion never meets a tie
  return std::ldexp(u64_to_double(w), exponent);
}

// ---- Redraws bounded for engines whose output can stop changing --------------------------------------

// u32_redraw that never leaves (0,1): after kRedrawLimit zero draws it returns 2^-32, the smallest
// value of its grid, instead of 0.
template <Next32Fn Next>
double u32_redraw_open(void* state) {
  const double u = u32_redraw<Next>(state);
  return u == 0 ? kTwoPowMinus32 : u;
}

// ---- Installing a family ---------------------------------------------------------------------------

// Engines with 32-bit native output: uniform is u32_redraw, uniform_scaled is u32_co.
template <Next32Fn Next>
void install_conversions32(RngMethod* method) {
  method->u32_redraw = u32_redraw<Next>;
  method->u32_mid = u32_mid<Next>;
  method->u32_oc = u32_oc<Next>;
  method->u32_co = u32_co<Next>;
  method->u32_cc = u32_cc<Next>;
  method->uniform = method->u32_redraw;
  method->uniform_scaled = method->u32_co;
}

// Engines with 64-bit native output: uniform is u64_redraw, uniform_scaled is u64_cc.
template <Next64Fn Next>
void install_conversions64(RngMethod* method) {
  method->u53_redraw = u53_redraw<Next>;
  method->u53_odd = u53_odd<Next>;
  method->u53_oc = u53_oc<Next>;
  method->u53_co = u53_co<Next>;
  method->u53_cc = u53_cc<Next>;
  method->u64_redraw = u64_redraw<Next>;
  method->u64_odd = u64_odd<Next>;
  method->u64_oc = u64_oc<Next>;
  method->u64_co = u64_co<Next>;
  method->u64_cc = u64_cc<Next>;
  method->uniform_full = uniform_full<Next>;
  method->uniform = method->u64_redraw;
  method->uniform_scaled = method->u64_cc;
}

// ---- describe and dumps --------------------------------------------------------------------------

// Raises note 0x8c7fe852 (engine name, storage) and returns the storage size.
int32_t describe_engine(const char* name, int32_t storage);

// Print state words as hexadecimal rows through the host's print, at most limit words.
void dump_words32(const uint32_t* words, int32_t count, int32_t limit);
void dump_words64(const uint64_t* words, int32_t count, int32_t limit);

template <const EngineRegistration& Values>
int32_t describe() {
  return describe_engine(Values.name, Values.storage);
}

// Dumps at most the storage's words of Word.
template <const EngineRegistration& Values, class Word>
void dump(const Word* words, int32_t count) {
  const int32_t limit = Values.storage / static_cast<int32_t>(sizeof(Word));
  if constexpr (sizeof(Word) == 4) {
    dump_words32(words, count, limit);
  } else {
    dump_words64(words, count, limit);
  }
}

// describe and both dumps, which every engine fills the same way.
template <const EngineRegistration& Values>
void install_describe_and_dumps(RngMethod* method) {
  method->describe = describe<Values>;
  method->dump32 = dump<Values, uint32_t>;
  method->dump64 = dump<Values, uint64_t>;
}

}  // namespace qv
