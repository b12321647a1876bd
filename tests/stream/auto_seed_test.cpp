// Automatic seeds, the hardware instruction's availability test and the seed mapping's range report,
// through the reference host and its fault switches.
#include "stream/auto_seed.h"

#include <cpuid.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engines/conversions.h"
#include "engines/hardware.h"
#include "stream/seed_slots.h"
#include "support/hosted_test.h"

namespace {

constexpr char16_t kForcedSeed[] = u"qvbug.RNGSEED";

// The processor's own answer, asked of cpuid leaf 1 directly (GCC and Clang both have <cpuid.h>).
bool processor_has_rdrand() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_RDRND) != 0;
}

using AutoSeedTest = qvtest::HostedTest;

// Every non-zero forced value forces: one that truncates to a usable seed is used as truncated, any other
// (a fraction below 1, beyond the integer range, NaN, an infinity, low 32 bits of zero for a 32-bit seed)
// is mapped like a stream's seed, with warning 0x8c7fe818. The hardware and the clock are never asked.
TEST_F(AutoSeedTest, ForcedSeedConversions) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double forced;
    uint64_t seed64;
    bool mapped64;
    uint32_t seed32;
    bool mapped32;
  };
  // The mapped values: mantissa 0.5 (powers of two, infinity) gives 1; the quiet NaN's fraction bits
  // give mantissa 0.75, so floor(0.5 * (c - 2) + 1) with c = 2^53 or 2^32 - 1.
  const Case cases[] = {
      {12345, 12345, false, 12345, false},
      {0x1p32, 4294967296, false, 1, true},
      {0x1p32 + 7, 4294967303, false, 7, false},
      {1.75, 1, false, 1, false},
      {0.5, 1, true, 1, true},
      {-0.25, 1, true, 1, true},
      {-5, 0xfffffffffffffffbULL, false, 0xfffffffb, false},
      {0x1p63, uint64_t{1} << 63, false, 1, true},
      {0x1p64, 1, true, 1, true},
      {1e300, 4442546935753528, true, 2118371455, true},
      {kInf, 1, true, 1, true},
      {-kInf, 1, true, 1, true},
      {nan, uint64_t{1} << 52, true, 2147483647, true},
      {-nan, uint64_t{1} << 52, true, 2147483647, true},
  };
  show_all_messages();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.forced);
    host_.set_double(kForcedSeed, c.forced);
    sink_.clear();
    EXPECT_EQ(qv::auto_seed64(), c.seed64);
    EXPECT_EQ(sink_.codes(), c.mapped64 ? std::vector<uint32_t>{0x8c7fe818} : std::vector<uint32_t>{});
    sink_.clear();
    EXPECT_EQ(qv::auto_seed32(), c.seed32);
    EXPECT_EQ(sink_.codes(), c.mapped32 ? std::vector<uint32_t>{0x8c7fe818} : std::vector<uint32_t>{});
  }
}

TEST_F(AutoSeedTest, ForcedSeedReachesTheEngineSeedingPaths) {
  host_.set_double(kForcedSeed, 777);
  for (double unusable : {0.0, -1.0}) {
    EXPECT_EQ(qv::seed_from_double(unusable, 32, 0xffffffff), 777u) << unusable;
    EXPECT_EQ(qv::seed_from_double(unusable, 64, ~uint64_t{0}), 777u) << unusable;
  }
  // NaN and infinity name fixed seeds through the mapping, not the automatic one.
  EXPECT_EQ(qv::seed_from_double(std::numeric_limits<double>::infinity(), 64, ~uint64_t{0}), 1u);
  EXPECT_EQ(qv::seed_from_double(std::numeric_limits<double>::quiet_NaN(), 32, 0xffffffff), 2147483647u);
}

TEST_F(AutoSeedTest, ClockSeedsWithoutHardware) {
  host_.faults().no_hardware_rng = true;
  std::vector<uint64_t> seeds;
  for (int i = 0; i < 3; ++i)
    seeds.push_back(qv::auto_seed64());
  for (uint64_t seed : seeds)
    EXPECT_LT(seed, uint64_t{1} << 53);
  EXPECT_NE(seeds[0], seeds[1]);
  EXPECT_NE(seeds[1], seeds[2]);
  for (int i = 0; i < 3; ++i)
    EXPECT_LE(qv::auto_seed32(), 2147483646u);
}

// A clock that never ticks ends the spin after its bounded number of readings; the seed then comes from
// the frozen reading alone and repeats.
TEST_F(AutoSeedTest, FrozenClockEndsTheSpin) {
  host_.faults().no_hardware_rng = true;
  host_.faults().clock_never_ticks = true;
  EXPECT_EQ(qv::auto_seed64(), qv::auto_seed64());
  EXPECT_EQ(qv::auto_seed32(), qv::auto_seed32());
}

TEST_F(AutoSeedTest, HardwareAvailabilityFollowsTheProcessorRecord) {
  EXPECT_EQ(qv::hw_available(), processor_has_rdrand() ? 1 : 0);
  struct Case {
    const char* fault;
    std::atomic<bool> qvhost::Faults::*flag;
  };
  const Case cases[] = {{"no hardware generator", &qvhost::Faults::no_hardware_rng},
                        {"invalid processor record", &qvhost::Faults::invalid_processor},
                        {"no processor record", &qvhost::Faults::no_processor_record}};
  for (const Case& c : cases) {
    host_.faults().*c.flag = true;
    EXPECT_EQ(qv::hw_available(), 0) << c.fault;
    host_.faults().*c.flag = false;
  }
  qv::host_context = nullptr;
  EXPECT_EQ(qv::hw_available(), 0);
}

TEST_F(AutoSeedTest, HardwareDrawsVary) {
  if (qv::hw_available() != 1) GTEST_SKIP() << "processor without the hardware generator";
  EXPECT_NE(qv::hw_draw64(), qv::hw_draw64());
  EXPECT_NE(qv::hw_draw32(), qv::hw_draw32());
  EXPECT_LT(qv::auto_seed64(), uint64_t{1} << 53);
  EXPECT_LE(qv::auto_seed32(), 2147483646u);
}

// A limit below 2 lets the mapping leave the range 1..limit; the guard reports it with its arguments.
TEST_F(AutoSeedTest, MappingOutsideTheRangeIsReported) {
  EXPECT_EQ(qv::map_seed(5, 1), 0);
  EXPECT_EQ(sink_.codes(), std::vector<uint32_t>{0x8c7fe819});
  EXPECT_EQ(qvhost::utf8(sink_.messages().at(0).text),
            "Mapping the seed 5 into the range 1 to 1 gave 0, which lies outside it.");
}

}  // namespace
