// The Mersenne Twisters in AVX2: the engines' regeneration (engines/mt_regenerate.h) over 256-bit
// vectors, and the tempering of MT32 eight and MT64 four words at a time. Compiled with -mavx2: nothing here
// has a name that code of another instruction set could share, and the steps shared with the engine types are
// always inlined.
#include "engines/mt_twist_avx2.h"

#include <immintrin.h>

#include "engines/mt_regenerate.h"
#include "qvalea/engines/mersenne.hpp"

namespace qv {
namespace {

using U32x8 = uint32_t __attribute__((vector_size(32)));
using U64x4 = uint64_t __attribute__((vector_size(32)));
using Recurrence32 = qvalea::engines::mersenne_recurrence<uint32_t>;
using Recurrence64 = qvalea::engines::mersenne_recurrence<uint64_t>;

}  // namespace

void mt32_regenerate_avx2(uint32_t* mt) {
  regenerate_words<Recurrence32, U32x8>(mt);
}

void mt64_regenerate_avx2(uint64_t* mt) {
  regenerate_words<Recurrence64, U64x4>(mt);
}

size_t mt32_temper_nonzero_avx2(const uint32_t* mt, uint32_t* out, size_t count) {
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i y =
        __m256i(Recurrence32::temper(U32x8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(mt + i)))));
    if (!_mm256_testz_si256(_mm256_cmpeq_epi32(y, _mm256_setzero_si256()), _mm256_set1_epi32(-1))) break;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), y);
  }
  return i;
}

void mt64_temper_avx2(const uint64_t* mt, uint64_t* out, size_t count) {
  size_t i = 0;
  for (; i + 4 <= count; i += 4)
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(out + i),
        __m256i(Recurrence64::temper(U64x4(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(mt + i))))));
  for (; i < count; ++i)
    out[i] = Recurrence64::temper(mt[i]);
}

}  // namespace qv
