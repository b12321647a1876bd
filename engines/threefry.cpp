// The module's Threefry counter engines FRY2X64, FRY2X32 and FRY4X64 over their engine types
// (qvalea/engines/threefry.hpp): registration, key slots, seeks, skips, state fields and bulk draws.
// Also the key-from-double rule that PCG shares.
#include "qvalea/engines/threefry.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/missing_value.h"
#include "engines/bulk.h"
#include "engines/conversions.h"
#include "engines/counter_rules.h"
#include "engines/engine_core.h"
#include "engines/engine_table.h"
#include "engines/engine_type.h"
#include "engines/jump_ahead.h"
#include "engines/key_hash.h"
#include "engines/key_slots.h"
#include "engines/registration_values.h"
#include "engines/rng_method.h"
#include "engines/state_layout.h"
#include "engines/threefry_lanes.h"

namespace qv {

// ---- Key given as a double -------------------------------------------------------------------------

namespace {

// Truncation toward zero of |y| < 2^64 to a 64-bit pattern: from 2^63 up as unsigned, negative values as
// their two's complement; below -2^63 (and NaN, which an infinite key turns into) the word 2^63.
uint64_t truncate_to_word(double y) {
  if (y >= 0x1p63) return static_cast<uint64_t>(y);
  if (y >= -0x1p63) return static_cast<uint64_t>(static_cast<int64_t>(y));
  return 0x8000000000000000ULL;
}

}  // namespace

bool key_from_double(double value, int32_t key_bits, uint64_t* key) {
  if (is_missing_value(value) || value == 0) return false;
  const bool wide = key_bits > 32;
  const uint64_t word = truncate_to_word(std::fmod(value, wide ? 0x1p64 : 0x1p32));
  *key = wide ? word : word & 0xffffffffULL;
  return true;
}

namespace {

// ---- The engine types and their slots over the untyped state -------------------------------------------

using Fry2x64 = qvalea::engines::fry2x64;
using Fry2x32 = qvalea::engines::fry2x32;
using Fry4x64 = qvalea::engines::fry4x64;
using Threefry2x64State = Fry2x64::state_type;
using Threefry2x32State = Fry2x32::state_type;
using Threefry4x64State = Fry4x64::state_type;

static_assert(sizeof(Threefry2x64State) == registration::kFry2x64.storage);
static_assert(sizeof(Threefry2x32State) == registration::kFry2x32.storage);
static_assert(sizeof(Threefry4x64State) == registration::kFry4x64.storage);
static_assert(sizeof(Threefry2x64State::counter) == registration::kFry2x64.state_bytes);
static_assert(sizeof(Threefry2x32State::counter) == registration::kFry2x32.state_bytes);
static_assert(sizeof(Threefry4x64State::counter) == registration::kFry4x64.state_bytes);

// The engine type of a state.
template <class State>
struct CoreOf;
template <>
struct CoreOf<Threefry2x64State> {
  using type = Fry2x64;
};
template <>
struct CoreOf<Threefry2x32State> {
  using type = Fry2x32;
};
template <>
struct CoreOf<Threefry4x64State> {
  using type = Fry4x64;
};
template <class State>
using Core = typename CoreOf<State>::type;

template <class State>
inline void compute_block(State& s) {
  Core<State>::compute_block(s);
}

template <class State>
inline void increment_counter(State& s) {
  Core<State>::increment_counter(s);
}

template <class State>
inline typename Core<State>::word native_draw(void* state) {
  return Core<State>::next(*static_cast<State*>(state));
}

template <class State, class Position>
void seek(void* state, Position position) {
  Core<State>::seek(*static_cast<State*>(state), position);
}

// The engines' draw steps, each a function of its own for the conversions to inline.
uint64_t fry2x64_next64(void* state) {
  return native_draw<Threefry2x64State>(state);
}
uint32_t fry2x32_next32(void* state) {
  return native_draw<Threefry2x32State>(state);
}
uint64_t fry4x64_next64(void* state) {
  return native_draw<Threefry4x64State>(state);
}

// ---- Keys and key offsets ---------------------------------------------------------------------------

template <class State>
void apply_key(void* state, typename Core<State>::word key) {
  Core<State>::key(*static_cast<State*>(state), key);
}

template <class State>
void apply_key_offset(void* state, typename Core<State>::word offset) {
  Core<State>::key_offset(*static_cast<State*>(state), offset);
}

}  // namespace

// ---- Registration -----------------------------------------------------------------------------------

namespace {

// Each engine's record: the key and key-offset slots and the seek of its word's width, and the draws
// and conversions of its native draw Next.
template <class State, const EngineRegistration& Values, auto Next>
void register_threefry(RngMethod* method) {
  using Word = typename Core<State>::word;
  begin_typed_registration<Values>(method);
  install_key_slots<Word, apply_key<State>>(method);
  install_key_offset_slots<Word, apply_key_offset<State>>(method);
  if constexpr (sizeof(Word) == sizeof(uint64_t)) {
    method->seek64 = seek<State, uint64_t>;
  } else {
    method->seek32 = seek<State, uint32_t>;
  }
  install_native_draws<Next>(method);
}

}  // namespace

QV_DEFINE_ENGINE_ROUTINES(fry2x64,
                          (register_threefry<Threefry2x64State, registration::kFry2x64, fry2x64_next64>),
                          Fry2x64)
QV_DEFINE_ENGINE_ROUTINES(fry2x32,
                          (register_threefry<Threefry2x32State, registration::kFry2x32, fry2x32_next32>),
                          Fry2x32)
QV_DEFINE_ENGINE_ROUTINES(fry4x64,
                          (register_threefry<Threefry4x64State, registration::kFry4x64, fry4x64_next64>),
                          Fry4x64)

// Moves the engine of the method's draws words ahead or back; false, with the state as it was, for an
// engine that is none of the three.
bool threefry_jump(const RngMethod& method, void* state, uint64_t words, Jump jump) {
  if (method.next64 == fry2x64_next64) {
    jump_state_of<Fry2x64>(state, words, jump);
  } else if (method.next32 == fry2x32_next32) {
    jump_state_of<Fry2x32>(state, words, jump);
  } else if (method.next64 == fry4x64_next64) {
    jump_state_of<Fry4x64>(state, words, jump);
  } else {
    return false;
  }
  return true;
}

bool threefry_position(const RngMethod& method, const void* state, uint64_t* words) {
  if (method.next64 == fry2x64_next64) return Fry2x64::position(read_state<Threefry2x64State>(state), words);
  if (method.next32 == fry2x32_next32) return Fry2x32::position(read_state<Threefry2x32State>(state), words);
  if (method.next64 == fry4x64_next64) return Fry4x64::position(read_state<Threefry4x64State>(state), words);
  return false;
}

// ---- State fields and checks -----------------------------------------------------------------------

const StateLayout kStateFry2x64 = layout_of<Fry2x64>();
const StateLayout kStateFry2x32 = layout_of<Fry2x32>();
const StateLayout kStateFry4x64 = layout_of<Fry4x64>();

// ---- Bulk draws ------------------------------------------------------------------------------------

// The bulk uniform and the bulk native words take two whole blocks at a time while the buffer is empty
// and at least 2 Width values are wanted: both blocks computed side by side straight from the counter
// (their rounds are independent), every word converted as the scalar slot converts it, as long as none
// of the words is one that the slot would draw again. The state is then what the slot leaves after
// those words: the counter two blocks on, the second block in the buffer, the buffer empty. Everything
// else goes through the slot itself. The state is kept in a local for the run.
namespace {

// The uniform slot's conversion of a word, and the native draw's (the word as it is).
struct ToUniform {
  template <class Word>
  static bool usable(Word word) {
    return usable_as_is(word);
  }
  template <class Word>
  static double convert(Word word) {
    return uniform_of(word);
  }
};

struct AsDrawn {
  template <class Word>
  static bool usable(Word) {
    return true;
  }
  template <class Word>
  static Word convert(Word word) {
    return word;
  }
};

template <class State, class Conversion, auto Draw, class Out>
[[gnu::flatten]] void threefry_fill(void* state, Out* out, size_t count) {
  constexpr size_t kWidth = Core<State>::width;
  State s;
  std::memcpy(&s, state, sizeof s);
  size_t done = 0;
  const bool lanes = simd_path() != SimdPath::kBaseline;
  while (done < count) {
    if (lanes && s.output_index == 0) {
      done += fill_from_lanes<Conversion>(s.counter, s.key, s.output, out + done, count - done);
      if (done == count) break;
    }
    if (s.output_index == 0 && count - done >= 2 * kWidth) {
      State first = s;
      State second = s;
      increment_counter(second);
      compute_block(first);
      compute_block(second);
      bool usable = true;
      for (size_t i = 0; i < kWidth; ++i)
        usable = usable && Conversion::usable(first.output[i]) && Conversion::usable(second.output[i]);
      if (usable) {
        for (size_t i = 0; i < kWidth; ++i) {
          out[done + i] = Conversion::convert(first.output[i]);
          out[done + kWidth + i] = Conversion::convert(second.output[i]);
        }
        done += 2 * kWidth;
        s = second;
        increment_counter(s);
        continue;
      }
    }
    out[done++] = Draw(&s);
  }
  std::memcpy(state, &s, sizeof s);
}

template <class State, Next32Fn Next32, Next64Fn Next64, UniformFn Uniform>
constexpr BulkMethod threefry_bulk() {
  BulkMethod bulk = bulk_method<State, Next32, Next64, Uniform>();
  bulk.fill_uniform = threefry_fill<State, ToUniform, Uniform, double>;
  if constexpr (sizeof(typename Core<State>::word) == sizeof(uint64_t))
    bulk.fill64 = threefry_fill<State, AsDrawn, native_draw<State>, uint64_t>;
  else
    bulk.fill32 = threefry_fill<State, AsDrawn, native_draw<State>, uint32_t>;
  return bulk;
}

}  // namespace

const BulkMethod kBulkFry2x64 = threefry_bulk<Threefry2x64State, next32_high_half<fry2x64_next64>,
                                              fry2x64_next64, u64_redraw<fry2x64_next64>>();
const BulkMethod kBulkFry2x32 = threefry_bulk<Threefry2x32State, fry2x32_next32,
                                              next64_two_draws<fry2x32_next32>, u32_redraw<fry2x32_next32>>();
const BulkMethod kBulkFry4x64 = threefry_bulk<Threefry4x64State, next32_high_half<fry4x64_next64>,
                                              fry4x64_next64, u64_redraw<fry4x64_next64>>();

}  // namespace qv
