// MH3: the state is replaced by its fmix64 at every draw; seeding stores the seed itself and never
// leaves the engine on its fixed point 0.
#include <gtest/gtest.h>

#include <vector>

#include "stream/auto_seed.h"
#include "support/engine_fixture.h"

namespace qvtest {
namespace {

// Seeds through the native 64-bit slot and returns the engine by value, so each caller owns its
// state. Pass a nonzero seed: 0 would be replaced by the automatic seed.
Engine mh3_seeded(uint64_t seed) {
  Engine engine(qv::register_mh3);
  engine.method.seed64(engine.state, seed);
  return engine;
}

// The state word is compared with the draw too, since a draw returns the new state itself.
TEST(Mh3, EachDrawIsTheFinaliserOfTheLastState) {
  Engine engine = mh3_seeded(1);
  uint64_t expected = 1;
  for (int k = 0; k < 100; ++k) {
    expected = fmix64(expected);
    ASSERT_EQ(engine.method.next64(engine.state), expected) << k;
    ASSERT_EQ(engine.word(0), expected);
  }
  // A fresh engine restarts from 1; each next32 takes one whole step and returns its high half.
  Engine again = mh3_seeded(1);
  EXPECT_EQ(again.method.next32(again.state), fmix64(1) >> 32);
  EXPECT_EQ(again.method.next32(again.state), fmix64(fmix64(1)) >> 32);

  Engine other = mh3_seeded(0x1234);
  EXPECT_EQ(other.method.next64(other.state), fmix64(0x1234));
}

TEST(Mh3, SeedingStoresTheSeedItself) {
  // Each row holds the slot, its integer and double arguments, the result code and the stored
  // word. The native 64-bit slot answers 2, the converting ones 1. A fraction is not truncated:
  // 1.5 is stored as 2^52, not 1.
  const StoredSeed cases[] = {
      {SlotCall::kSeed32, 0xdeadbeef, 0, 1, 0xdeadbeef},
      {SlotCall::kSeed64, 0x0123456789abcdefULL, 0, 2, 0x0123456789abcdefULL},
      {SlotCall::kSeedDouble, 0, 12345.0, 1, 12345},
      {SlotCall::kSeedDouble, 0, 1.5, 1, uint64_t{1} << 52},
      {SlotCall::kSeedDouble, 0, 0x1p64 * 0.75, 1, 0xc000000000000000ULL},  // whole, below 2^64: as it is
  };
  expect_stored_seeds(qv::register_mh3, 64, cases);
}

TEST(Mh3, ZeroSeedsTakeTheAutomaticSeed) {
  Engine engine(qv::register_mh3);
  qv::RngMethod& m = engine.method;
  // The checks below compare against this one value, so they need auto_seed64 to repeat it within
  // the process.
  const uint64_t automatic = qv::auto_seed64();
  ASSERT_NE(automatic, 0u);
  EXPECT_EQ(m.seed64(engine.state, 0), 2);
  EXPECT_EQ(engine.word(0), automatic);
  // Seeding with 9 in between makes a slot that leaves the state alone fail the next check.
  m.seed64(engine.state, 9);
  EXPECT_EQ(m.seed32(engine.state, 0), 1);
  EXPECT_EQ(engine.word(0), automatic);
  for (double value : {0.0, -7.0}) {
    m.seed64(engine.state, 9);
    EXPECT_EQ(m.seed_double(engine.state, value), 1);
    EXPECT_EQ(engine.word(0), automatic);
  }
}

TEST(Mh3, BytesFillTheWord) {
  const std::vector<char> bytes = {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19};
  struct Case {
    int length;
    int mode;
    int32_t result;
    uint64_t word;
  };
  // Bytes enter lowest first. With three bytes, mode 0 clears the rest of the word, mode 1 keeps
  // it, and modes 2 and 3 repeat the bytes cyclically: 11 12 13 11 12 13 11 12 reads as
  // 0x1211131211131211. A length of 0 or less changes nothing, and a ninth byte is ignored.
  const Case cases[] = {
      {0, 0, 0, 0x0123456789abcdefULL}, {-1, 2, 0, 0x0123456789abcdefULL}, {3, 0, 4, 0x131211ULL},
      {3, 1, 1, 0x0123456789131211ULL}, {3, 2, 3, 0x1211131211131211ULL},  {3, 3, 3, 0x1211131211131211ULL},
      {8, 0, 2, 0x1817161514131211ULL}, {9, 1, 2, 0x1817161514131211ULL},
  };
  for (const Case& c : cases) {
    Engine engine = mh3_seeded(0x0123456789abcdefULL);
    EXPECT_EQ(engine.method.seed_bytes(engine.state, bytes.data(), c.length, c.mode), c.result)
        << c.length << " " << c.mode;
    EXPECT_EQ(engine.word(0), c.word) << c.length << " " << c.mode;
  }
}

// fmix64(0) = 0: a state of 0 would make every draw 0 and uniform redraw for ever.
TEST(Mh3, AllZeroBytesDoNotPutTheEngineOnZero) {
  const std::vector<char> zeros(8, 0);
  for (int length : {1, 8}) {
    for (int mode : {0, 1, 2}) {
      Engine engine(qv::register_mh3);  // state 0, as registered
      engine.method.seed_bytes(engine.state, zeros.data(), length, mode);
      // This must stay a fatal assertion: it ends the test before uniform could loop on a zero
      // state.
      ASSERT_NE(engine.word(0), 0u);
      const double u = engine.method.uniform(engine.state);
      EXPECT_GT(u, 0.0);
      EXPECT_LT(u, 1.0);
    }
  }
}

}  // namespace
}  // namespace qvtest
