// The values a registration writes into the method record, checked against the expected ones.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "engines/rng_method.h"

namespace qvtest {

struct RegistrationValues {
  const char* name;
  const char* description;
  uint32_t flags;
  int32_t storage;  // what describe returns
  uint64_t state_bytes;
  int32_t state_bits;
  int32_t seed_bits;
  uint64_t max_seed;
  uint64_t max_key;
};

// The EXPECT checks carry on after a mismatch, so one run shows every field that differs.
inline void expect_registration_values(const qv::RngMethod& m, const RegistrationValues& e) {
  EXPECT_EQ(m.name_size, 16);
  EXPECT_EQ(m.description_size, 64);
  EXPECT_STREQ(m.name, e.name);
  EXPECT_STREQ(m.description, e.description);
  // Widens the expected name char by char, which matches only for ASCII names; e.name must not be
  // null, as strlen reads it.
  EXPECT_EQ(std::u16string(m.wide_name), std::u16string(e.name, e.name + std::strlen(e.name)));
  EXPECT_EQ(m.flags, e.flags);
  EXPECT_EQ(m.state_bytes, e.state_bytes);
  EXPECT_EQ(m.state_bits, e.state_bits);
  EXPECT_EQ(m.seed_bits, e.seed_bits);
  EXPECT_EQ(m.max_seed, e.max_seed);
  EXPECT_EQ(m.max_key, e.max_key);
  // ASSERT returns from this void function on null, so the call below is not reached, but the
  // calling test itself goes on.
  ASSERT_NE(m.describe, nullptr);
  EXPECT_EQ(m.describe(), e.storage);
}

}  // namespace qvtest
