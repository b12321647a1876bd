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

// count numbers of the three numeric types (mark and reserved bytes set, which do not count).
std::vector<ArgumentEntry> numbers(int32_t count, double* value) {
  const uint8_t kinds[] = {QV_ARG_NUMERIC, QV_ARG_NUMERIC_B, QV_ARG_NUMERIC_C};
  std::vector<ArgumentEntry> entries(static_cast<size_t>(count));
  for (int32_t v = 0; v < count; ++v) {
    entries[v].type = kinds[v % 3];
    entries[v].mark = 1;
    entries[v].reserved[5] = 0xff;
    entries[v].value = value;
  }
  return entries;
}

void expect_check(bool (*check)(const ArgumentEntry*, int32_t), const char* name) {
  double value = 1;
  for (int32_t count = 0; count <= 70; ++count) {
    std::vector<ArgumentEntry> entries = numbers(count, &value);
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
}

TEST(NumberCheck, Avx2KernelAgreesWithTheExchangeRule) {
  if (qv::best_simd_path() < qv::SimdPath::kAvx2) GTEST_SKIP() << "no AVX2";
  expect_check(qv::all_number_entries_avx2, "avx2");
}

}  // namespace
