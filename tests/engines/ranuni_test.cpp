// RANUNI: x = 397204094 x mod (2^31 - 1); its conversions divide by the modulus so that they cover
// (0,1) although x stays below 2^31.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "stream/auto_seed.h"
#include "support/engine_fixture.h"

namespace qvtest {
namespace {

// 2^31 - 1 is exact in a double, so the expected quotients can be compared for equality.
constexpr double kModulus = 2147483647.0;

// The seed is stored unreduced; the modulus is applied by the first draw. Seed 0 would select the
// automatic seed instead.
Engine ranuni_seeded(uint32_t seed) {
  Engine engine(qv::register_ranuni);
  engine.method.seed32(engine.state, seed);
  return engine;
}

// The engine is taken by value, so drawing here does not advance the caller's copy.
std::vector<uint32_t> values(Engine engine, int count) {
  std::vector<uint32_t> result;
  for (int k = 0; k < count; ++k)
    result.push_back(engine.method.next32(engine.state));
  return result;
}

TEST(Ranuni, FollowsTheCongruence) {
  Engine engine = ranuni_seeded(1);
  uint64_t expected = 1;
  for (int k = 0; k < 10000; ++k) {
    // The product cannot overflow: the value is below 2^31 and the multiplier below 2^29.
    expected = expected * 397204094 % 2147483647;
    ASSERT_EQ(engine.method.next32(engine.state), expected) << k;
  }
  EXPECT_EQ(values(ranuni_seeded(1), 1)[0], 397204094u);
  // Seeds that agree modulo 2^31 - 1 give one sequence.
  EXPECT_EQ(values(ranuni_seeded(4294967295u), 200), values(ranuni_seeded(1), 200));
}

TEST(Ranuni, NativeUniformAndNext64) {
  Engine engine = ranuni_seeded(1);
  EXPECT_EQ(engine.method.uniform_native32(engine.state), 397204094 / kModulus);
  Engine pair = ranuni_seeded(1);
  const auto first_two = values(ranuni_seeded(1), 2);
  // next64 takes two steps and joins them high first, which leaves the second value as the state.
  EXPECT_EQ(pair.method.next64(pair.state), (uint64_t{first_two[0]} << 32) | first_two[1]);
  EXPECT_EQ(pair.word32(0), first_two[1]);
}

TEST(Ranuni, UniformIsTheValueOverTheModulus) {
  Engine engine = ranuni_seeded(1);
  const auto expected = values(ranuni_seeded(1), 1000);
  double highest = 0;
  for (uint32_t x : expected) {
    const double u = engine.method.uniform(engine.state);
    ASSERT_EQ(u, x / kModulus);
    highest = std::max(highest, u);
  }
  // Dividing by 2^32 instead would keep every result below 0.5.
  EXPECT_GT(highest, 0.99);
}

// The seed whose first value is y: y times the inverse of the multiplier modulo 2^31 - 1.
uint32_t seed_before(uint64_t y) {
  // The modulus is prime, so by Fermat the inverse is the multiplier to the power modulus - 2,
  // computed by repeated squaring. Every factor stays below 2^31, so products fit in 64 bits. For
  // y from 1 to 2^31 - 2 the resulting seed is never 0 and so never selects the automatic seed.
  uint64_t inverse = 1;
  for (uint64_t base = 397204094, e = 2147483647 - 2; e > 0; e >>= 1, base = base * base % 2147483647) {
    if (e & 1) inverse = inverse * base % 2147483647;
  }
  return static_cast<uint32_t>(y * inverse % 2147483647);
}

// Each conversion at the largest value 2^31 - 2 and at 1: the ends its name includes are reached, the
// ends it excludes are kept.
TEST(Ranuni, ConversionsAtTheEndsOfTheValues) {
  struct Case {
    const char* name;
    qv::UniformFn qv::RngMethod::*slot;
    double at_largest;
    double at_one;
  };
  // For a value x, u32_mid gives (x + 0.5) / modulus and u32_oc gives (x + 1) / modulus, so 2^31 -
  // 2 reaches exactly 1. u32_cc divides by 2^31 - 2 instead, which also maps the largest value to
  // 1.
  const Case cases[] = {
      {"uniform", &qv::RngMethod::uniform, 2147483646 / kModulus, 1 / kModulus},
      {"u32_redraw", &qv::RngMethod::u32_redraw, 2147483646 / kModulus, 1 / kModulus},
      {"u32_mid", &qv::RngMethod::u32_mid, 2147483646.5 / kModulus, 1.5 / kModulus},
      {"u32_oc", &qv::RngMethod::u32_oc, 1.0, 2 / kModulus},
      {"u32_co", &qv::RngMethod::u32_co, 2147483646 / kModulus, 1 / kModulus},
      {"u32_cc", &qv::RngMethod::u32_cc, 1.0, 1 / 2147483646.0},
      {"uniform_scaled", &qv::RngMethod::uniform_scaled, 2147483646 / kModulus, 1 / kModulus},
  };
  // Checks seed_before itself first, so that a failure below points at a conversion and not at the
  // seeds.
  ASSERT_EQ(values(ranuni_seeded(seed_before(2147483646)), 1)[0], 2147483646u);
  ASSERT_EQ(values(ranuni_seeded(seed_before(1)), 1)[0], 1u);
  for (const Case& c : cases) {
    // Each conversion needs new engines because its draw advances the state.
    Engine largest = ranuni_seeded(seed_before(2147483646));
    Engine one = ranuni_seeded(seed_before(1));
    EXPECT_EQ((largest.method.*c.slot)(largest.state), c.at_largest) << c.name;
    EXPECT_EQ((one.method.*c.slot)(one.state), c.at_one) << c.name;
  }
}

TEST(Ranuni, SeedingPaths) {
  // 0xfedcba98 exceeds the modulus and is still stored as it is. A 64-bit seed uses both halves:
  // high 1 and low 2 give 3.
  const StoredSeed cases[] = {
      {SlotCall::kSeed32, 0xfedcba98u, 0, 2, 0xfedcba98u},
      {SlotCall::kSeed64, 0x0000000100000002ULL, 0, 1, 3},
      {SlotCall::kSeedDouble, 0, 4294967295.0, 1, 4294967295u},
      {SlotCall::kSeedDouble, 0, 1.5, 1, 2147483647u},
  };
  expect_stored_seeds(qv::register_ranuni, 32, cases);

  Engine engine(qv::register_ranuni);
  qv::RngMethod& m = engine.method;

  const uint32_t automatic = qv::auto_seed32();
  ASSERT_NE(automatic, 0u);
  for (int path = 0; path < 4; ++path) {
    // Starting from 9 shows that each path really replaces the state, whether the seed is zero or
    // negative.
    m.seed32(engine.state, 9);
    if (path == 0) m.seed32(engine.state, 0);
    if (path == 1) m.seed64(engine.state, 0);
    if (path == 2) m.seed_double(engine.state, 0.0);
    if (path == 3) m.seed_double(engine.state, -1.0);
    EXPECT_EQ(engine.word32(0), automatic) << path;
  }

  const std::vector<char> bytes(8, 1);
  // None of the next four calls may touch the state: empty bytes and keys answer 0, and eight
  // bytes in mode 2 are refused with -1. The final check for 9 covers them all.
  m.seed32(engine.state, 9);
  EXPECT_EQ(m.seed_bytes(engine.state, bytes.data(), 0, 0), 0);
  EXPECT_EQ(m.seed_bytes(engine.state, bytes.data(), 8, 2), -1);
  EXPECT_EQ(m.key64(engine.state, 5), 0);
  EXPECT_EQ(m.key_double(engine.state, 5.0), 0);
  EXPECT_EQ(engine.word32(0), 9u);
}

// A seed that is a multiple of the modulus leaves x at 0 for ever; uniform stays inside (0,1).
TEST(Ranuni, StuckAtZero) {
  // These are the modulus and its double, the only nonzero multiples that fit in 32 bits. Being
  // nonzero, they are not replaced by the automatic seed.
  for (uint32_t seed : {2147483647u, 4294967294u}) {
    Engine engine = ranuni_seeded(seed);
    EXPECT_EQ(values(engine, 5), std::vector<uint32_t>(5, 0));
    // Redrawing could never leave 0, so uniform returns the value for x = 1 here, while u32_co
    // below returns 0.
    EXPECT_EQ(engine.method.uniform(engine.state), 1.0 / kModulus);
    EXPECT_EQ(engine.method.uniform_native32(engine.state), 0.0);
    EXPECT_EQ(engine.method.u32_co(engine.state), 0.0);
    EXPECT_EQ(engine.method.u32_mid(engine.state), 0.5 / kModulus);
    EXPECT_EQ(engine.word32(0), 0u);
  }
}

}  // namespace
}  // namespace qvtest
