// The AVX2 regenerations and tempering against the standard library's Mersenne Twisters, where the
// processor has AVX2 (the engines over them are tested again with the path forced, see bulk_test).
#include "engines/mt_twist_avx2.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engines/cpu_features.h"

namespace {

bool have_avx2() {
  return qv::best_simd_path() >= qv::SimdPath::kAvx2;
}

uint32_t temper32(uint32_t y) {
  y ^= y >> 11;
  y ^= (y << 7) & 0x9d2c5680u;
  y ^= (y << 15) & 0xefc60000u;
  return y ^ (y >> 18);
}

TEST(MtTwistAvx2, RegenerationsGiveTheStandardSequences) {
  if (!have_avx2()) GTEST_SKIP() << "no AVX2";
  std::vector<uint32_t> mt32(624);
  mt32[0] = 5489;
  for (uint32_t i = 1; i < 624; ++i)
    mt32[i] = 1812433253u * (mt32[i - 1] ^ (mt32[i - 1] >> 30)) + i;
  std::mt19937 reference32(5489);
  std::vector<uint64_t> mt64(312);
  mt64[0] = 5489;
  for (uint64_t i = 1; i < 312; ++i)
    mt64[i] = 6364136223846793005ULL * (mt64[i - 1] ^ (mt64[i - 1] >> 62)) + i;
  std::mt19937_64 reference64(5489);
  std::vector<uint64_t> tempered(312);
  for (int round = 0; round < 4; ++round) {
    qv::mt32_regenerate_avx2(mt32.data());
    for (int i = 0; i < 624; ++i)
      ASSERT_EQ(temper32(mt32[i]), reference32()) << "round " << round << " word " << i;
    qv::mt64_regenerate_avx2(mt64.data());
    // Runs of every length mod 4 from every start, as the bulk draws take them.
    for (size_t at = 0, run = 1; at < 312; at += run, run = run % 7 + 1) {
      const size_t length = at + run <= 312 ? run : 312 - at;
      qv::mt64_temper_avx2(mt64.data() + at, tempered.data() + at, length);
    }
    for (int i = 0; i < 312; ++i)
      ASSERT_EQ(tempered[i], reference64()) << "round " << round << " word " << i;
  }
}

// MT32's runs of eight stop before a run that holds a word tempering to 0 (state word 0 does) and
// before fewer than eight words; what they wrote is the scalar tempering.
TEST(MtTwistAvx2, Mt32TemperingStopsBeforeAZeroOutput) {
  if (!have_avx2()) GTEST_SKIP() << "no AVX2";
  std::vector<uint32_t> mt(40);
  for (uint32_t i = 0; i < mt.size(); ++i)
    mt[i] = 0x9e3779b9u * (i + 1);
  mt[21] = 0;
  struct Case {
    size_t start, count, written;
  };
  for (const Case& c : {Case{0, 40, 16}, Case{0, 15, 8}, Case{0, 7, 0}, Case{14, 26, 0}, Case{22, 18, 16}}) {
    std::vector<uint32_t> out(40, 7);
    ASSERT_EQ(qv::mt32_temper_nonzero_avx2(mt.data() + c.start, out.data(), c.count), c.written)
        << "start " << c.start << " count " << c.count;
    for (size_t i = 0; i < 40; ++i)
      ASSERT_EQ(out[i], i < c.written ? temper32(mt[c.start + i]) : 7u)
          << "start " << c.start << " word " << i;
  }
}

TEST(MtTwistAvx2, AllZeroStatesAreMendedAsTheEnginesMendThem) {
  if (!have_avx2()) GTEST_SKIP() << "no AVX2";
  std::vector<uint32_t> mt32(624, 0);
  qv::mt32_regenerate_avx2(mt32.data());
  EXPECT_EQ(mt32[0], 0x80000000u);
  std::vector<uint64_t> mt64(312, 0);
  qv::mt64_regenerate_avx2(mt64.data());
  EXPECT_EQ(mt64[0], uint64_t{1} << 63);
  for (int i = 1; i < 312; ++i)
    ASSERT_EQ(mt64[i], 0u);
}

}  // namespace
