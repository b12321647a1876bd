// The 32-bit Mersenne Twister (MT19937) behind MT1998, MT32 and MTHYBRID, which differ only in how a
// seed word becomes the initial state, and the byte-string seeding shared with MT64.
#include "engines/mt32.h"

#include <emmintrin.h>

#include <cmath>
#include <cstddef>
#include <cstring>

#include "engines/bulk.h"
#include "engines/conversions.h"
#include "engines/cpu_features.h"
#include "engines/engine_core.h"
#include "engines/engine_table.h"
#include "engines/engine_type.h"
#include "engines/key_hash.h"
#include "engines/key_slots.h"
#include "engines/mt_regenerate.h"
#include "engines/mt_twist_avx2.h"
#include "engines/registration_values.h"
#include "engines/rng_method.h"
#include "qvalea/engines/mersenne.hpp"

namespace qv {
namespace {

// The recurrence's constants: its engine type's.
using Recurrence = qvalea::engines::mersenne_recurrence<uint32_t>;
constexpr int32_t kWords = Recurrence::words;
// The largest double below 2^-32 (bit pattern 0x3DEFFFFFFFFFFFFF).
constexpr double kNative32Scale = 0x1.fffffffffffffp-33;

using Mt32State = MtStateOf<uint32_t>;
static_assert(Recurrence::words == sizeof(Mt32State::mt) / sizeof(uint32_t));
constexpr auto as_state = mt_state<uint32_t>;

// ---- Regeneration ----------------------------------------------------------------------------------

// Four words at a time in 128-bit vectors (baseline SSE2 on x86-64), or eight in AVX2.
using Words4 = uint32_t __attribute__((vector_size(16)));

__attribute__((noinline)) void regenerate(Mt32State& s) {
  if (simd_path() != SimdPath::kBaseline) {
    mt32_regenerate_avx2(s.mt);
  } else {
    regenerate_words<Recurrence, Words4>(s.mt);
  }
  s.index = 0;
}

// ---- Draws -----------------------------------------------------------------------------------------

// The tempering of one word: the engine type's.
inline uint32_t temper(uint32_t y) {
  return Recurrence::temper(y);
}

// Never returns 0: a zero output is skipped. An index outside 0..623 (negative included) counts as used
// up. Always inlined into the conversions, also in builds that inline less (-O2).
[[gnu::always_inline]] inline uint32_t mt_next32(void* state) {
  Mt32State& s = as_state(state);
  for (;;) {
    if (static_cast<uint32_t>(s.index) >= static_cast<uint32_t>(kWords)) regenerate(s);
    const uint32_t y = temper(s.mt[s.index++]);
    if (y != 0) [[likely]]
      return y;
  }
}

double uniform_native32(void* state) {
  return mt_next32(state) * kNative32Scale;
}

// ---- Bulk draws --------------------------------------------------------------------------------------

// The tempering of four words at once in SSE2 (part of the x86-64 baseline): the engine type's.
inline __m128i temper4(__m128i y) {
  return __m128i(Recurrence::temper(Words4(y)));
}

// count outputs of mt_next32 handed to sink: first, for a wide sink, as many runs of eight as its
// AVX2 tempering takes; then four tempered words at a time while four outputs are
// wanted, four words are left and none of them tempers to 0; one at a time otherwise, skipping a zero
// exactly as mt_next32 does. The position lives in a local for the run.
template <class Sink>
[[gnu::always_inline]] inline void mt_run(void* state, size_t count, Sink& sink) {
  Mt32State& s = as_state(state);
  uint32_t index = static_cast<uint32_t>(s.index);
  size_t done = 0;
  while (done < count) {
    if (index >= static_cast<uint32_t>(kWords)) {
      regenerate(s);
      index = 0;
    }
    if constexpr (Sink::kWide) {
      const size_t left = static_cast<size_t>(kWords) - index;
      if (count - done >= 8 && left >= 8) {
        const size_t taken = sink.put_wide(done, s.mt + index, count - done < left ? count - done : left);
        index += static_cast<uint32_t>(taken);
        done += taken;
      }
    }
    while (count - done >= 4 && index <= static_cast<uint32_t>(kWords - 4)) {
      const __m128i y = temper4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s.mt + index)));
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(y, _mm_setzero_si128())) != 0) break;
      sink.put4(done, y);
      index += 4;
      done += 4;
    }
    if (done < count && index < static_cast<uint32_t>(kWords)) {
      const uint32_t y = temper(s.mt[index++]);
      if (y != 0) sink.put1(done++, y);
    }
  }
  s.index = static_cast<int32_t>(index);
}

struct WordSink {
  static constexpr bool kWide = false;
  uint32_t* out;
  void put4(size_t at, __m128i y) const { _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), y); }
  void put1(size_t at, uint32_t y) const { out[at] = y; }
};

// The words of the AVX2 path: eight at a time from the state, where none tempers to 0.
struct WideWordSink : WordSink {
  static constexpr bool kWide = true;
  size_t put_wide(size_t at, const uint32_t* mt, size_t most) const {
    return mt32_temper_nonzero_avx2(mt, out + at, most);
  }
};

// u32_redraw of an output that is never 0 is u * 2^-32. In SSE2 the words convert as signed integers:
// (u - 2^31) * 2^-32 + 0.5, every step exact, so the bits equal the scalar conversion's.
struct UniformSink {
  static constexpr bool kWide = false;
  double* out;
  void put4(size_t at, __m128i y) const {
    const __m128i centred = _mm_xor_si128(y, _mm_set1_epi32(static_cast<int>(0x80000000)));
    const __m128d scale = _mm_set1_pd(kTwoPowMinus32);
    const __m128d half = _mm_set1_pd(0.5);
    const __m128d low = _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(centred), scale), half);
    const __m128d high = _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(centred, 8)), scale), half);
    _mm_storeu_pd(out + at, low);
    _mm_storeu_pd(out + at + 2, high);
  }
  void put1(size_t at, uint32_t y) const { out[at] = y * kTwoPowMinus32; }
};

}  // namespace

void mt32_fill_words(void* state, uint32_t* out, size_t count) {
  if (simd_path() != SimdPath::kBaseline) {
    WideWordSink sink{{out}};
    mt_run(state, count, sink);
    return;
  }
  WordSink sink{out};
  mt_run(state, count, sink);
}

namespace {

constexpr auto mt_fill32 = mt32_fill_words;

void mt_fill_uniform(void* state, double* out, size_t count) {
  UniformSink sink{out};
  mt_run(state, count, sink);
}

// next64 is two outputs, the first the high half: words in pieces through a local buffer.
void mt_fill64(void* state, uint64_t* out, size_t count) {
  constexpr size_t kPiece = 128;
  uint32_t words[2 * kPiece];
  for (size_t at = 0; at < count; at += kPiece) {
    const size_t piece = count - at < kPiece ? count - at : kPiece;
    mt_fill32(state, words, 2 * piece);
    for (size_t i = 0; i < piece; ++i)
      out[at + i] = static_cast<uint64_t>(words[2 * i]) << 32 | words[2 * i + 1];
  }
}

// ---- Initialisations -------------------------------------------------------------------------------

// The seeding of each engine is its engine type's (qvalea/engines/mersenne.hpp).
using Mt1998 = qvalea::engines::mt1998;
using Mt32 = qvalea::engines::mt32;
using Mthybrid = qvalea::engines::mthybrid;
static_assert(sizeof(Mt32::state_type) == sizeof(Mt32State));
static_assert(offsetof(Mt32::state_type, index) == offsetof(Mt32State, index));

// ---- Keys ------------------------------------------------------------------------------------------

constexpr auto apply_key = hash_into_state<uint32_t, kMtKeyTag>;
constexpr auto apply_key_offset = hash_into_state<uint32_t, kMtKeyOffsetTag>;

// A NaN or infinite key has no integer part: nothing is applied.
int32_t key_double(void* state, double value) {
  if (!std::isfinite(value)) return 0;
  return native32::key_double<apply_key>(state, value);
}

// A non-zero offset whose low half is zero still hashes, with the key 0.
int32_t key_offset64(void* state, uint64_t value) {
  if (value != 0) apply_key_offset(state, static_cast<uint32_t>(value));
  return 1;
}

// ---- Registration ----------------------------------------------------------------------------------

template <const EngineRegistration& Values>
void register_mt32_engine(RngMethod* method) {
  begin_registration(method, Values);
  install_describe_and_dumps<Values>(method);
  method->seed_bytes = mt_seed_bytes;
  method->key32 = native32::key32<apply_key>;
  method->key64 = native32::key64<apply_key>;
  method->key_double = key_double;
  method->key_offset32 = native32::key_offset32<apply_key_offset>;
  method->key_offset64 = key_offset64;
  method->next32 = mt_next32;
  method->next64 = next64_two_draws<mt_next32>;
  install_conversions32<mt_next32>(method);
  method->uniform_native32 = uniform_native32;
}

// ---- Byte-string seeding -----------------------------------------------------------------------------

constexpr int32_t kStateWords64 = kMtStateBytes / 8;

uint64_t load_word64(const unsigned char* bytes, int32_t j) {
  uint64_t word;
  std::memcpy(&word, bytes + 8 * j, sizeof word);
  return word;
}

void store_word64(unsigned char* bytes, int32_t j, uint64_t word) {
  std::memcpy(bytes + 8 * j, &word, sizeof word);
}

}  // namespace

int32_t mt_seed_bytes(void* state, const char* bytes, int32_t length, int32_t mode) {
  if (length < 1 || bytes == nullptr) return 0;
  auto* target = static_cast<unsigned char*>(state);
  if (length >= kMtStateBytes) {
    std::memcpy(target, bytes, kMtStateBytes);
    return 2;
  }
  if ((mode & 2) != 0) {
    for (int32_t at = 0; at < kMtStateBytes; at += length) {
      const int32_t piece = length < kMtStateBytes - at ? length : kMtStateBytes - at;
      std::memcpy(target + at, bytes, piece);
    }
    return 3;
  }
  std::memcpy(target, bytes, length);
  if ((mode & 1) != 0) return 1;
  if (length < 8) std::memset(target + length, 0, 8 - length);
  const int32_t first_mixed = length < 8 ? 1 : length >> 3;
  for (int32_t j = 0; j <= kStateWords64 - 1 - first_mixed; ++j) {
    store_word64(target, first_mixed + j, fmix64(load_word64(target, j)));
  }
  return 4;
}

QV_DEFINE_ENGINE_ROUTINES(mt1998, register_mt32_engine<registration::kMt1998>, Mt1998)
QV_DEFINE_ENGINE_ROUTINES(mt32, register_mt32_engine<registration::kMt32>, Mt32)
QV_DEFINE_ENGINE_ROUTINES(mthybrid, register_mt32_engine<registration::kMthybrid>, Mthybrid)

// The uniform is u32_redraw over outputs that are never 0, so it is each output times 2^-32.
const BulkMethod kBulkMt32 = table_of<mt_next32, next64_two_draws<mt_next32>, u32_redraw<mt_next32>>(
    mt_fill32, mt_fill64, mt_fill_uniform, mt_fill32);

const StateLayout kStateMt32 = layout_of<Mt32>();

}  // namespace qv
