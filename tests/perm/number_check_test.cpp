// The number check of the shuffles against the exchange's own rule (a value to point at, a numeric type
// once the bits outside the type mask and the unusable bit are dropped): every length around the
// vector and in-line boundaries, with one entry spoiled in every way at every place. Run on every
// instruction-set path (QVALEA_SIMD), and the AVX2 kernel directly where the processor has it.
#include "perm/number_check.h"

#include <gtest/gtest.h>

#include <vector>

#include "engines/cpu_features.h"

namespace {

struct Spoil {
  const char* what;
  uint8_t type;
  bool null_value;
  bool still_a_number;
};

const Spoil kSpoils[] = {
    {"null value", QV_ARG_NUMERIC, true, false},
    {"unusable", QV_ARG_NUMERIC | QV_ARG_UNUSABLE, false, false},
    {"fixed characters", QV_ARG_FIXED_CHAR, false, false},
    {"varying characters", QV_ARG_VARYING_CHAR, false, false},
    {"type 0", 0, false, false},
    {"two numeric types", QV_ARG_NUMERIC | QV_ARG_NUMERIC_B, false, false},
    {"number with high bits", QV_ARG_NUMERIC_C | 0xc0, false, true},
    {"second number type, high bit", QV_ARG_NUMERIC_B | 0x80, false, true},
};

// count numbers of the three numeric types at value[0 ..] (mark and reserved bytes set, which do not
// count).
std::vector<ArgumentEntry> numbers(int32_t count, double* value) {
  const uint8_t kinds[] = {QV_ARG_NUMERIC, QV_ARG_NUMERIC_B, QV_ARG_NUMERIC_C};
  std::vector<ArgumentEntry> entries(static_cast<size_t>(count));
  for (int32_t v = 0; v < count; ++v) {
    entries[v].type = kinds[v % 3];
    entries[v].mark = 1;
    entries[v].reserved[5] = 0xff;
    entries[v].value = value + v;
  }
  return entries;
}

using Check = bool (*)(const ArgumentEntry*, int32_t);
using Gather = bool (*)(const ArgumentEntry*, int32_t, double**);

// The gathering form's answer, having checked that it wrote every entry's pointer and nothing more.
template <Gather gather>
bool gathered(const ArgumentEntry* entries, int32_t count) {
  std::vector<double*> places(static_cast<size_t>(count) + 1, nullptr);
  double sentinel = 0;
  places[static_cast<size_t>(count)] = &sentinel;
  const bool all = gather(entries, count, places.data());
  for (int32_t v = 0; v < count; ++v)
    EXPECT_EQ(places[v], entries[v].value) << "place " << v << " of " << count;
  EXPECT_EQ(places[static_cast<size_t>(count)], &sentinel);
  return all;
}

void expect_check(Check check, const char* name) {
  std::vector<double> values(71);
  for (int32_t count = 0; count <= 70; ++count) {
    std::vector<ArgumentEntry> entries = numbers(count, values.data());
    ASSERT_TRUE(check(entries.data(), count)) << name << " count " << count;
    for (int32_t at = 0; at < count; ++at) {
      for (const Spoil& spoil : kSpoils) {
        std::vector<ArgumentEntry> spoiled = entries;
        spoiled[at].type = spoil.type;
        if (spoil.null_value) spoiled[at].value = nullptr;
        ASSERT_EQ(check(spoiled.data(), count), spoil.still_a_number)
            << name << " count " << count << " at " << at << ": " << spoil.what;
      }
    }
  }
}

TEST(NumberCheck, AgreesWithTheExchangeRuleOnThisPath) {
  expect_check(qv::all_number_entries, qv::simd_path_name(qv::simd_path()));
  expect_check(gathered<qv::gather_number_entries>, "gathering");
}

TEST(NumberCheck, Avx2KernelsAgreeWithTheExchangeRule) {
  if (qv::best_simd_path() < qv::SimdPath::kAvx2) GTEST_SKIP() << "no AVX2";
  expect_check(qv::all_number_entries_avx2, "avx2");
  expect_check(gathered<qv::gather_number_entries_avx2>, "avx2 gathering");
}

}  // namespace
