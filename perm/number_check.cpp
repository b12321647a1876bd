// The number checks of long runs: AVX2 where the process's path allows it, else the table loop.
#include "perm/number_check.h"

#include "engines/cpu_features.h"

namespace qv {

bool all_number_entries_wide(const ArgumentEntry* entries, int32_t count) {
  if (simd_path() != SimdPath::kBaseline) return all_number_entries_avx2(entries, count);
  return all_number_entries_scalar(entries, count);
}

bool gather_number_entries(const ArgumentEntry* entries, int32_t count, double** places) {
  if (simd_path() != SimdPath::kBaseline) return gather_number_entries_avx2(entries, count, places);
  bool all = true;
  for (int32_t v = 0; v < count; ++v) {
    all &= is_number_entry(entries[v]);
    places[v] = static_cast<double*>(entries[v].value);
  }
  return all;
}

}  // namespace qv
