// Automatic seeds, the hardware instruction's availability test and the seed mapping's range report,
// through the reference host and its fault switches.
#include "stream/auto_seed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engines/conversions.h"
#include "engines/hardware.h"
#include "stream/seed_slots.h"
#include "support/engine_host.h"

namespace {

constexpr char16_t kForcedSeed[] = u"qvbug.RNGSEED";

using AutoSeedTest = HostTest;

TEST_F(AutoSeedTest, ForcedSeedConversions) {
  struct Case {
    double forced;
    uint64_t seed64;
    bool forces32;  // else auto_seed32 ignores it and draws
    uint32_t seed32;
  };
  const Case cases[] = {
      {12345, 12345, true, 12345},
      {0x1p32, 4294967296, false, 0},
      {0x1p32 + 7, 4294967303, true, 7},
      {1.75, 1, true, 1},
      {-5, 0xfffffffffffffffbULL, true, 0xfffffffb},
      {0x1p63, uint64_t{1} << 63, false, 0},
      {std::numeric_limits<double>::quiet_NaN(), uint64_t{1} << 63, false, 0},
  };
  for (const Case& c : cases) {
    host_.set_double(kForcedSeed, c.forced);
    EXPECT_EQ(qv::auto_seed64(), c.seed64) << c.forced;
    const uint32_t seed32 = qv::auto_seed32();
    if (c.forces32) {
      EXPECT_EQ(seed32, c.seed32) << c.forced;
    } else {
      EXPECT_LE(seed32, 2147483646u) << c.forced;
    }
  }
}

TEST_F(AutoSeedTest, ForcedSeedReachesTheEngineSeedingPaths) {
  host_.set_double(kForcedSeed, 777);
  for (double unusable : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(qv::seed_from_double(unusable, 32, 0xffffffff), 777u) << unusable;
    EXPECT_EQ(qv::seed_from_double(unusable, 64, ~uint64_t{0}), 777u) << unusable;
  }
  EXPECT_EQ(qv::seed_from_double(std::numeric_limits<double>::infinity(), 64, ~uint64_t{0}), 777u);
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
  EXPECT_EQ(qv::hw_available(), __builtin_cpu_supports("rdrnd") ? 1 : 0);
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
