// seed_bytes of every engine with a source that is not there.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

#include "engines/engine_table.h"
#include "engines/rng_method.h"
#include "stream/seed_slots.h"
#include "support/hosted_test.h"

namespace {

using qvtest::HostedTest;

// A null source writes nothing, like an empty one: the state keeps every byte and the result is 0
// (-1 from the two engines that take no bytes at all).
TEST_F(HostedTest, NullSourceLeavesEveryEngineAsItWas) {
  struct Engine {
    const char* name;
    qv::RegisterFn registration;
    int32_t result;
  };
  const Engine engines[] = {
      {"XOR64", qv::register_xor64, 0},       {"XOR128", qv::register_xor128, 0},
      {"XOR1024", qv::register_xor1024, 0},   {"XOR4096", qv::register_xor4096, 0},
      {"XORGENS", qv::register_xorgens, -1},  {"FRY2X64", qv::register_fry2x64, 0},
      {"FRY2X32", qv::register_fry2x32, 0},   {"FRY4X64", qv::register_fry4x64, 0},
      {"RDRAND", qv::register_rdrand, 0},     {"SUBKEY32", qv::register_subkey32, 0},
      {"SUBKEY64", qv::register_subkey64, 0}, {"RANUNI", qv::register_ranuni, -1},
      {"PCG64I", qv::register_pcg64i, 0},     {"PCG32I", qv::register_pcg32i, 0},
      {"MH3", qv::register_mh3, 0},           {"MT64", qv::register_mt64, 0},
      {"MT1998", qv::register_mt1998, 0},     {"MT32", qv::register_mt32, 0},
      {"MTHYBRID", qv::register_mthybrid, 0},
  };
  ASSERT_EQ(std::size(engines), static_cast<size_t>(qv::kEngineCount))
      << "an engine of the table is missing here";
  for (const Engine& e : engines) {
    qv::RngMethod method;
    qv::register_with_seeding(&method, e.registration, 0);
    alignas(16) unsigned char state[2512] = {};
    method.seed64(state, 12345);
    unsigned char seeded[sizeof state];
    std::memcpy(seeded, state, sizeof state);
    for (int32_t mode : {0, 1, 2}) {
      EXPECT_EQ(method.seed_bytes(state, nullptr, 3, mode), e.result) << e.name << " mode " << mode;
      EXPECT_EQ(std::memcmp(state, seeded, sizeof state), 0) << e.name << " mode " << mode;
    }
  }
}

}  // namespace
