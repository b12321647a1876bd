// The number check in AVX2, four entries per vector pair: their type words side by side, their value
// pointers side by side. A masked type byte t (0 .. 63) is a number's when bit 1 of kTypeBits >> t is
// set, which one variable shift per lane tells; a null pointer compares equal to zero. Compiled with
// -mavx2.
#include <immintrin.h>

#include <cstddef>

#include "perm/number_check.h"

namespace qv {
namespace {

static_assert(sizeof(ArgumentEntry) == 16 && offsetof(ArgumentEntry, type) == 0 &&
                  offsetof(ArgumentEntry, value) == 8,
              "the kernel reads an entry as a type word and a pointer");

constexpr uint64_t kTypeMask = QV_ARG_TYPE_MASK | QV_ARG_UNUSABLE;
constexpr uint64_t kTypeBits =
    (uint64_t{2} << QV_ARG_NUMERIC) | (uint64_t{2} << QV_ARG_NUMERIC_B) | (uint64_t{2} << QV_ARG_NUMERIC_C);
static_assert(kTypeMask <= 63, "every masked type byte is a shift within 64 bits");

// Folds four entries into the running type bits (and) and null flags (or); returns their value
// pointers in the order [0, 2, 1, 3].
inline __m256i check_four(const ArgumentEntry* entries, __m256i& types_ok, __m256i& nulls) {
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(entries));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(entries + 2));
  const __m256i types = _mm256_and_si256(_mm256_unpacklo_epi64(low, high), _mm256_set1_epi64x(kTypeMask));
  const __m256i pointers = _mm256_unpackhi_epi64(low, high);
  types_ok = _mm256_and_si256(types_ok, _mm256_srlv_epi64(_mm256_set1_epi64x(kTypeBits), types));
  nulls = _mm256_or_si256(nulls, _mm256_cmpeq_epi64(pointers, _mm256_setzero_si256()));
  return pointers;
}

// True when no lane of the running flags found a fault.
inline bool no_fault(__m256i types_ok, __m256i nulls) {
  const __m256i faults = _mm256_or_si256(_mm256_andnot_si256(types_ok, _mm256_set1_epi64x(2)), nulls);
  return _mm256_testz_si256(faults, faults) != 0;
}

}  // namespace

bool all_number_entries_avx2(const ArgumentEntry* entries, int32_t count) {
  __m256i types_ok = _mm256_set1_epi64x(-1);
  __m256i nulls = _mm256_setzero_si256();
  __m256i types_ok2 = types_ok;
  __m256i nulls2 = nulls;
  int32_t v = 0;
  for (; v + 8 <= count; v += 8) {
    check_four(entries + v, types_ok, nulls);
    check_four(entries + v + 4, types_ok2, nulls2);
  }
  if (v + 4 <= count) {
    check_four(entries + v, types_ok, nulls);
    v += 4;
  }
  const bool all = no_fault(_mm256_and_si256(types_ok, types_ok2), _mm256_or_si256(nulls, nulls2));
  return all_number_entries_scalar(entries + v, count - v) && all;
}

bool gather_number_entries_avx2(const ArgumentEntry* entries, int32_t count, double** places) {
  __m256i types_ok = _mm256_set1_epi64x(-1);
  __m256i nulls = _mm256_setzero_si256();
  int32_t v = 0;
  for (; v + 4 <= count; v += 4) {
    const __m256i pointers = check_four(entries + v, types_ok, nulls);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(places + v), _mm256_permute4x64_epi64(pointers, 0xd8));
  }
  bool all = no_fault(types_ok, nulls);
  for (; v < count; ++v) {
    all &= is_number_entry(entries[v]);
    places[v] = static_cast<double*>(entries[v].value);
  }
  return all;
}

}  // namespace qv
