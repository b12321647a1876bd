// Bulk draws: n raw 32-bit words, n raw 64-bit words or n values of the uniform slot in one call, with
// the engine's step inlined in a loop and a small state held in locals (registers) for the whole run
// instead of a trip through memory and an indirect call per draw. Each bulk operation gives exactly
// what n calls of its scalar slot give and leaves exactly the state those calls leave, so bulk and
// scalar calls can be interleaved in any order.
//
// The table also carries the single-word steps numpy's bitgen_t calls through its own function
// pointers: a double and a widened 32-bit word, each with the engine's step inlined.
//
// The table is kept beside RngMethod, not in it: the descriptor's fields and slot sequence stay as
// registration fills them (the host never reads it; it is not part of abi/). A stream looks its
// engine's table up once when its method is resolved (bulk_method_for) and keeps a copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engines/conversions.h"
#include "engines/rng_method.h"

namespace qv {

using Fill32Fn = void (*)(void* state, uint32_t* out, size_t count);
using Fill64Fn = void (*)(void* state, uint64_t* out, size_t count);
using FillUniformFn = void (*)(void* state, double* out, size_t count);
// Two successive values of the uniform slot: the first returned, the second stored in *second.
using UniformPairFn = double (*)(void* state, double* second);

struct BulkMethod {
  // The scalar slots that the bulk operations reproduce: a caller uses a bulk operation only while its
  // stream still draws through that very slot.
  Next32Fn next32;
  Next64Fn next64;
  UniformFn uniform;
  UniformFn next_double;       // the top 53 bits of next64 over 2^53, in [0, 1)
  Next64Fn next32_widened;     // next32 as a 64-bit word
  Fill32Fn fill32;             // count next32 words
  Fill64Fn fill64;             // count next64 words
  FillUniformFn fill_uniform;  // count values of uniform
  // count values of uniform as the 32-bit words w they are made of, uniform = w * 2^-32 exactly; null
  // where the uniform slot is not of that form (other conversions, or words that may be 0 and redrawn).
  Fill32Fn fill_uniform_words = nullptr;
  UniformPairFn uniform_pair = nullptr;  // two values of uniform, its step inlined twice
};

// States up to this size are copied into locals for a run; larger ones (arrays of words indexed at run
// time) stay where they are.
inline constexpr size_t kLocalStateBytes = 128;

// count results of Draw, the state copied into a local for the run when it is small. flatten inlines
// the conversion and the engine's step into the loop (but not routines marked noinline, such as a
// Mersenne Twister's regeneration).
template <class State, auto Draw, class Out>
[[gnu::flatten]] void fill_with(void* state, Out* out, size_t count) {
  if constexpr (sizeof(State) <= kLocalStateBytes) {
    State local;
    std::memcpy(&local, state, sizeof local);
    for (size_t i = 0; i < count; ++i)
      out[i] = Draw(&local);
    std::memcpy(state, &local, sizeof local);
  } else {
    for (size_t i = 0; i < count; ++i)
      out[i] = Draw(state);
  }
}

// count results of Draw over a cursor: an engine whose state is too large for locals keeps its
// position there (constructed from the state, stored back by store) and its words in place.
template <class Cursor, auto Draw, class Out>
[[gnu::flatten]] void fill_through(void* state, Out* out, size_t count) {
  Cursor cursor(state);
  for (size_t i = 0; i < count; ++i)
    out[i] = Draw(&cursor);
  cursor.store(state);
}

// The plain loop, for the hardware engine: it keeps no state, and each draw is an instruction.
template <auto Draw, class Out>
void fill_each(void* state, Out* out, size_t count) {
  for (size_t i = 0; i < count; ++i)
    out[i] = Draw(state);
}

// numpy's double: the top 53 bits of a next64 word over 2^53 (u53_co), the engine's step flattened
// into it, both draws of a 32-bit engine's word included.
template <Next64Fn Next64>
[[gnu::flatten]] double next_double(void* state) {
  return static_cast<double>(Next64(state) >> 11) * kTwoPowMinus53;
}

// Two values of Uniform for the samplers whose every attempt takes two: one call instead of two.
template <UniformFn Uniform>
[[gnu::flatten]] double uniform_pair(void* state, double* second) {
  const double first = Uniform(state);
  *second = Uniform(state);
  return first;
}

template <Next32Fn Next32>
[[gnu::flatten]] uint64_t next32_widened(void* state) {
  return Next32(state);
}

// The table of an engine from its three scalar slots and its bulk operations; the single-word steps
// for numpy follow from the slots.
template <Next32Fn Next32, Next64Fn Next64, UniformFn Uniform>
constexpr BulkMethod table_of(Fill32Fn fill32, Fill64Fn fill64, FillUniformFn fill_uniform,
                              Fill32Fn fill_uniform_words = nullptr) {
  return BulkMethod{.next32 = Next32,
                    .next64 = Next64,
                    .uniform = Uniform,
                    .next_double = next_double<Next64>,
                    .next32_widened = next32_widened<Next32>,
                    .fill32 = fill32,
                    .fill64 = fill64,
                    .fill_uniform = fill_uniform,
                    .fill_uniform_words = fill_uniform_words,
                    .uniform_pair = uniform_pair<Uniform>};
}

// The table of an engine from its three scalar slots, every bulk operation the loop above.
template <class State, Next32Fn Next32, Next64Fn Next64, UniformFn Uniform>
constexpr BulkMethod bulk_method() {
  return table_of<Next32, Next64, Uniform>(fill_with<State, Next32, uint32_t>,
                                           fill_with<State, Next64, uint64_t>,
                                           fill_with<State, Uniform, double>);
}

// Each engine's table is declared with the engine table (engines/engine_table.h) and defined beside
// the engine's registration. MT1998, MT32 and MTHYBRID share one step and so one table.

// The table whose scalar slots are the record's next32, next64 and uniform; all null for a record that
// matches none (not yet filled, or filled by hand).
BulkMethod bulk_method_for(const RngMethod& method);

}  // namespace qv
