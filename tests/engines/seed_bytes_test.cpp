// seed_bytes of every engine with a source that is not there.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engines/engine_table.h"
#include "engines/rng_method.h"
#include "stream/seed_slots.h"
#include "support/hosted_test.h"

namespace {

using qvtest::HostedTest;

// A null source writes nothing, like an empty one: the state keeps every byte and the result is 0
// (-1 from the two engines that take no bytes at all).
TEST_F(HostedTest, NullSourceLeavesEveryEngineAsItWas) {
  for (const qv::EngineEntry& engine : qv::kEngineTable) {
    const std::string name = engine.values->name;
    const int32_t result = name == "XORGENS" || name == "RANUNI" ? -1 : 0;  // they take no bytes
    qv::RngMethod method;
    qv::register_with_seeding(&method, engine.register_engine, 0);
    alignas(16) unsigned char state[2512] = {};
    method.seed64(state, 12345);
    unsigned char seeded[sizeof state];
    std::memcpy(seeded, state, sizeof state);
    for (int32_t mode : {0, 1, 2}) {
      EXPECT_EQ(method.seed_bytes(state, nullptr, 3, mode), result) << name << " mode " << mode;
      EXPECT_EQ(std::memcmp(state, seeded, sizeof state), 0) << name << " mode " << mode;
    }
  }
}

}  // namespace
