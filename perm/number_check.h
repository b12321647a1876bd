// Whether argument entries hold exchangeable numbers: a value to point at and a numeric type byte (bits
// outside the type mask and the unusable bit do not change the type). The shuffles run this check over
// every value of every call, since the host may change the argument types between calls; long runs
// take an AVX2 kernel where the processor has it (engines/cpu_features.h), with the same answer.
#pragma once

#include <cstdint>

#include "abi/qvalea_abi.h"

namespace qv {

// Type bytes (unusable bit included) of exchangeable numbers.
struct NumberTypeTable {
  bool numeric[256] = {};
  constexpr NumberTypeTable() {
    numeric[QV_ARG_NUMERIC] = numeric[QV_ARG_NUMERIC_B] = numeric[QV_ARG_NUMERIC_C] = true;
    for (int type = 0; type < 256; ++type)
      numeric[type] = numeric[type & (QV_ARG_TYPE_MASK | QV_ARG_UNUSABLE)];
  }
};
inline constexpr NumberTypeTable kNumberTypes;

inline bool is_number_entry(const ArgumentEntry& entry) {
  return (entry.value != nullptr) & kNumberTypes.numeric[entry.type];
}

// The check one entry at a time.
inline bool all_number_entries_scalar(const ArgumentEntry* entries, int32_t count) {
  bool all = true;
  for (int32_t v = 0; v < count; ++v)
    all &= is_number_entry(entries[v]);
  return all;
}

// Runs shorter than this are checked in line: a call of a few values is mostly its fixed cost.
inline constexpr int32_t kWideNumberCheckFrom = 32;

// The check of entries[0 .. count - 1] on the process's instruction-set path.
bool all_number_entries_wide(const ArgumentEntry* entries, int32_t count);
// The same in AVX2; only on processors that have it.
bool all_number_entries_avx2(const ArgumentEntry* entries, int32_t count);

// The check of entries[0 .. count - 1] that also writes each entry's value pointer to places[v], on
// the process's instruction-set path; the AVX2 form only on processors that have it.
bool gather_number_entries(const ArgumentEntry* entries, int32_t count, double** places);
bool gather_number_entries_avx2(const ArgumentEntry* entries, int32_t count, double** places);

// True when every one of entries[0 .. count - 1] is an exchangeable number (count <= 0: true).
[[gnu::always_inline]] inline bool all_number_entries(const ArgumentEntry* entries, int32_t count) {
  if (count >= kWideNumberCheckFrom) return all_number_entries_wide(entries, count);
  return all_number_entries_scalar(entries, count);
}

}  // namespace qv
