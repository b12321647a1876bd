// MT64: the 64-bit Mersenne Twister (MT19937-64), one 64-bit output per step, with every 64-bit
// conversion and the byte-string seeding shared with the 32-bit engines.
#include <emmintrin.h>

#include <cmath>
#include <cstddef>
#include <cstring>

#include "core/missing_value.h"
#include "engines/bulk.h"
#include "engines/conversions.h"
#include "engines/cpu_features.h"
#include "engines/engine_table.h"
#include "engines/engine_type.h"
#include "engines/key_hash.h"
#include "engines/key_slots.h"
#include "engines/mt32.h"
#include "engines/mt_regenerate.h"
#include "engines/mt_twist_avx2.h"
#include "engines/registration_values.h"
#include "engines/rng_method.h"
#include "qvalea/engines/mersenne.hpp"

namespace qv {
namespace {

// The recurrence's constants: its engine type's.
using Recurrence = qvalea::engines::mersenne_recurrence<uint64_t>;
constexpr int32_t kWords = Recurrence::words;
constexpr double kTwoPow63 = 0x1p63;
constexpr double kTwoPow64 = 0x1p64;

using Mt64State = MtStateOf<uint64_t>;
static_assert(Recurrence::words == sizeof(Mt64State::mt) / sizeof(uint64_t));
constexpr auto as_state = mt_state<uint64_t>;

// ---- Regeneration ----------------------------------------------------------------------------------

// Two words at a time in 128-bit vectors, as in the 32-bit engines.
using Words2 = uint64_t __attribute__((vector_size(16)));

__attribute__((noinline)) void regenerate(Mt64State& s) {
  regenerate_words<Recurrence, Words2>(s.mt);
  s.index = 0;
}

// The regeneration in AVX2, for the raw words of a processor that has it. (The uniform's bulk draws keep
// the SSE2 loop: with the AVX2 one they measured slower on AVX2 processors.)
__attribute__((noinline)) void regenerate_avx2(Mt64State& s) {
  mt64_regenerate_avx2(s.mt);
  s.index = 0;
}

// ---- Draws -----------------------------------------------------------------------------------------

// The tempering of one word: the engine type's.
inline uint64_t temper(uint64_t y) {
  return Recurrence::temper(y);
}

// An index outside 0..311 (negative included) counts as used up. Always inlined into the conversions,
// also in builds that inline less (-O2).
[[gnu::always_inline]] inline uint64_t mt64_next64(void* state) {
  Mt64State& s = as_state(state);
  if (static_cast<uint32_t>(s.index) >= static_cast<uint32_t>(kWords)) regenerate(s);
  return temper(s.mt[s.index++]);
}

// The bulk draws' view of the state: the position in a local, the words where they are.
struct Mt64Cursor {
  Mt64State* s;
  uint32_t index;
  explicit Mt64Cursor(void* state) : s(&as_state(state)), index(static_cast<uint32_t>(s->index)) {}
  void store(void*) const { s->index = static_cast<int32_t>(index); }
};

// mt64_next64 on a cursor.
[[gnu::always_inline]] inline uint64_t cursor_next64(void* cursor) {
  Mt64Cursor& c = *static_cast<Mt64Cursor*>(cursor);
  if (c.index >= static_cast<uint32_t>(kWords)) {
    regenerate(*c.s);
    c.index = 0;
  }
  return temper(c.s->mt[c.index++]);
}

// The tempering of two words at once in SSE2: the engine type's.
inline __m128i temper2(__m128i y) {
  return __m128i(Recurrence::temper(Words2(y)));
}

// u64_redraw of mt64_next64, count values: two words tempered at once while two values are wanted, two
// words are left and both are usable (neither 0 nor rounding to 1.0, which u64_redraw would redraw);
// otherwise one draw of the scalar conversion, which redraws exactly as u64_redraw does.
void mt64_fill_uniform(void* state, double* out, size_t count) {
  Mt64Cursor cursor(state);
  Mt64State& s = *cursor.s;
  size_t done = 0;
  while (done < count) {
    if (cursor.index >= static_cast<uint32_t>(kWords)) {
      regenerate(s);
      cursor.index = 0;
    }
    while (count - done >= 2 && cursor.index <= static_cast<uint32_t>(kWords - 2)) {
      const __m128i y = temper2(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s.mt + cursor.index)));
      const uint64_t x0 = static_cast<uint64_t>(_mm_cvtsi128_si64(y));
      const uint64_t x1 = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(y, y)));
      if (!usable_as_is(x0) || !usable_as_is(x1)) break;
      out[done] = uniform_of(x0);
      out[done + 1] = uniform_of(x1);
      cursor.index += 2;
      done += 2;
    }
    if (done < count) out[done++] = u64_redraw<cursor_next64>(&cursor);
  }
  cursor.store(state);
}

// Raw words: the rest of the regenerated words tempered in one run each, four at a time in AVX2 where
// the processor has it, else two at a time in SSE2.
template <bool Wide>
void fill64_with(void* state, uint64_t* out, size_t count) {
  Mt64State& s = as_state(state);
  uint32_t index = static_cast<uint32_t>(s.index);
  size_t done = 0;
  while (done < count) {
    if (index >= static_cast<uint32_t>(kWords)) {
      if constexpr (Wide) {
        regenerate_avx2(s);
      } else {
        regenerate(s);
      }
      index = 0;
    }
    const size_t run = count - done < kWords - index ? count - done : kWords - index;
    if constexpr (Wide) {
      mt64_temper_avx2(s.mt + index, out + done, run);
    } else {
      size_t i = 0;
      for (; i + 2 <= run; i += 2)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done + i),
                         temper2(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s.mt + index + i))));
      if (i < run) out[done + i] = temper(s.mt[index + i]);
    }
    index += static_cast<uint32_t>(run);
    done += run;
  }
  s.index = static_cast<int32_t>(index);
}

void mt64_fill64(void* state, uint64_t* out, size_t count) {
  if (simd_path() != SimdPath::kBaseline) {
    fill64_with<true>(state, out, count);
  } else {
    fill64_with<false>(state, out, count);
  }
}

// ---- Seeding ---------------------------------------------------------------------------------------

// MT64's seeding is its engine type's (qvalea/engines/mersenne.hpp).
using Mt64 = qvalea::engines::mt64;
static_assert(sizeof(Mt64::state_type) == sizeof(Mt64State));
static_assert(offsetof(Mt64::state_type, index) == offsetof(Mt64State, index));

// ---- Keys ------------------------------------------------------------------------------------------

constexpr auto apply_key = hash_into_state<uint64_t, kMtKeyTag>;
constexpr auto apply_key_offset = hash_into_state<uint64_t, kMtKeyOffsetTag>;

// The 64-bit integer of a whole double in (-2^64, 2^64): from 2^63 up as unsigned, negative values as
// two's complement modulo 2^64 (below -2^63 the sum with 2^64 is exact).
uint64_t whole_to_word(double whole) {
  if (whole >= kTwoPow63) return static_cast<uint64_t>(whole - kTwoPow63) + (uint64_t{1} << 63);
  if (whole >= -kTwoPow63) return static_cast<uint64_t>(static_cast<int64_t>(whole));
  return static_cast<uint64_t>(whole + kTwoPow64);
}

// A NaN or infinite key has no integer part: nothing is applied.
int32_t key_double(void* state, double value) {
  if (is_missing_value(value) || value == 0) return 0;
  const double reduced = std::trunc(std::fmod(value, kTwoPow64));
  if (std::isnan(reduced)) return 0;
  const uint64_t key = whole_to_word(reduced);
  if (key == 0) return 1;
  apply_key(state, key);
  return 1;
}

}  // namespace

void register_mt64(RngMethod* method, uint64_t) {
  begin_registration(method, registration::kMt64);
  install_describe_and_dumps<registration::kMt64>(method);
  method->seed_bytes = mt_seed_bytes;
  method->key32 = native64::key32<apply_key>;
  method->key64 = native64::key64<apply_key>;
  method->key_double = key_double;
  method->key_offset32 = native64::key_offset32<apply_key_offset>;
  method->key_offset64 = native64::key_offset64<apply_key_offset>;
  method->next32 = next32_high_half<mt64_next64>;
  method->next64 = mt64_next64;
  install_conversions64<mt64_next64>(method);
}

// Seeding from an integer, without a zero test; stream set-up installs the seed slots over it.
void seed_state_mt64(void* state, uint64_t seed) {
  seed_state_of<Mt64>(state, seed);
}

const BulkMethod kBulkMt64 = table_of<next32_high_half<mt64_next64>, mt64_next64, u64_redraw<mt64_next64>>(
    fill_through<Mt64Cursor, next32_high_half<cursor_next64>, uint32_t>, mt64_fill64, mt64_fill_uniform);

const StateLayout kStateMt64 = layout_of<Mt64>();

}  // namespace qv
