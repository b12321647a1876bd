// Seed mapping, the integer seed that the common seed_double rule takes from a double, and the integer
// seed slots of every seeded engine.
#include "stream/seed_slots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "engines/conversions.h"
#include "engines/engine_table.h"
#include "stream/auto_seed.h"
#include "support/engine_fixture.h"

namespace {

double from_bits(uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

constexpr uint64_t kMax32 = 0xffffffff;
constexpr uint64_t kMax64 = ~uint64_t{0};
const double kMissing = from_bits(0xffffd10000000000ULL);

TEST(SeedMapping, Table) {
  struct Case {
    double x;
    uint64_t limit;
    double mapped;
  };
  const Case cases[] = {
      {12345, kMax32, 12345},
      {1.5, kMax32, 2147483647},             // mantissa 0.75
      {0x1p40, kMax32, 1},                   // mantissa 0.5
      {4294967295.0, kMax32, 4294967295.0},  // the limit itself
      {4294967296.0, kMax32, 1},             // just above the limit
      {3e9, 2147483647, 852516351},
      {12345.5, kMax64, 4566821545967616},  // not whole: the limit is capped at 2^53
      {18446744073709549568.0, kMax64, 18446744073709549568.0},
      {0x1p64, kMax64, 1},
      {-3, kMax32, 0},
      {0, kMax64, 0},
      {kMissing, kMax32, 0},
      {-std::numeric_limits<double>::infinity(), kMax32, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(qv::map_seed(c.x, c.limit), c.mapped) << std::hexfloat << c.x;
  // NaN and infinity have no mantissa: their fraction bits stand in (the quiet NaN's give 0.75).
  EXPECT_EQ(qv::map_seed(std::numeric_limits<double>::quiet_NaN(), kMax32), 2147483647);
  EXPECT_EQ(qv::map_seed(std::numeric_limits<double>::infinity(), kMax64), 1);
}

TEST(SeedFromDouble, MappedSeedsConvertToTheSeedWidth) {
  struct Case {
    double x;
    int32_t seed_bits;
    uint64_t max_seed;
    uint64_t seed;
  };
  const Case cases[] = {
      {12345, 32, kMax32, 12345},
      {1.5, 32, kMax32, 2147483647},
      {0x1p63, 64, kMax64, uint64_t{1} << 63},
      {18446744073709549568.0, 64, kMax64, 0xfffffffffffff800ULL},
      {0x1p64, 64, kMax64, 1},
      {7.25, 64, kMax64, 7318349394477055},  // mantissa 0.90625, limit capped at 2^53
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qv::seed_from_double(c.x, c.seed_bits, c.max_seed), c.seed) << std::hexfloat << c.x;
  }
}

// A seed slot gives the engine's integer seeding the value it was given: a 32-bit value widened, a
// 64-bit value as it is for an engine with a 64-bit seed and its halves folded together for one with a
// 32-bit seed. Halves that fold to 0 seed 0: the value given was not 0, so no automatic seed stands in.
TEST(SeedSlots, GiveTheEngineTheValueGivenOrItsFoldedHalves) {
  for (int32_t row = 0; row < qv::kSeededEngineCount; ++row) {
    const qv::EngineEntry& engine = qv::kEngineTable[row];
    const bool wide = engine.values->seed_bits > 32;
    const struct {
      const char* label;
      bool slot64;
      uint64_t value;
      uint64_t seed;
    } cases[] = {
        {"seed32", false, 0x9e3779b9, 0x9e3779b9},
        {"seed64", true, 0x0000000500000007, wide ? 0x0000000500000007u : 2u},
        {"seed64 of equal halves", true, 0x1234567812345678, wide ? 0x1234567812345678u : 0u},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.label) + " on row " + std::to_string(row));
      qvtest::Engine slot(engine.register_engine);
      const int32_t code = c.slot64 ? slot.method.seed64(slot.state, c.value)
                                    : slot.method.seed32(slot.state, static_cast<uint32_t>(c.value));
      EXPECT_EQ(code, c.slot64 == wide ? 2 : 1);
      alignas(16) unsigned char seeded[qv::kStateAreaBytes]{};
      engine.seed_state(seeded, c.seed);
      EXPECT_EQ(std::memcmp(slot.state, seeded, sizeof seeded), 0);
    }
  }
}

}  // namespace
