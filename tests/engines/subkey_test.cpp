// SUBKEY32 and SUBKEY64: outputs s - k, s - 2k, ...; seeding writes only s, keying only k; with key 0
// the stream's uniform still returns.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "stream/auto_seed.h"
#include "support/engine_fixture.h"

namespace qvtest {
namespace {

// Value s and key k of either engine.
struct Subkey : Engine {
  // The seed goes in through seed64, which replaces 0 by the automatic seed and folds a wide seed
  // on SUBKEY32. A test that needs the value 0 must therefore write it with seed_bytes. Key 0 is
  // not passed on, since key64 ignores it; the key then stays at its initial 0.
  explicit Subkey(qv::RegisterFn registration, uint64_t seed = 10, uint64_t key = 0) : Engine(registration) {
    method.seed64(state, seed);
    if (key != 0) method.key64(state, key);
  }
  bool wide() const { return method.seed_bits == 64; }
  // The state is two words of the engine's own width, the value first and the key second.
  uint64_t s() const { return wide() ? word(0) : word32(0); }
  uint64_t k() const { return wide() ? word(1) : word32(1); }
};

TEST(Subkey, Subkey64CountsDownByTheKey) {
  Subkey engine(qv::register_subkey64, 10, 3);
  // The key is subtracted before the value is given out, so the seed 10 itself does not appear.
  // The fourth step wraps modulo 2^64: 1 - 3 gives 2^64 - 2.
  for (uint64_t expected : {7ULL, 4ULL, 1ULL, 0xfffffffffffffffeULL}) {
    EXPECT_EQ(engine.method.next64(engine.state), expected);
  }
  EXPECT_EQ(engine.method.next32(engine.state), 0xffffffffu);  // s = 2^64 - 5, high half
}

TEST(Subkey, Subkey32JoinsTwoStepsIntoNext64) {
  Subkey engine(qv::register_subkey32);
  EXPECT_EQ(engine.method.key32(engine.state, 3), 2);
  // The first step, 10 - 3 = 7, becomes the high half and the second, 4, the low half. Afterwards
  // the value is 4, so the next steps give 1 and then 2^32 - 2.
  EXPECT_EQ(engine.method.next64(engine.state), (uint64_t{7} << 32) | 4);
  EXPECT_EQ(engine.s(), 4u);
  EXPECT_EQ(engine.method.next32(engine.state), 1u);
  EXPECT_EQ(engine.method.next32(engine.state), 0xfffffffeu);
}

struct SeedCase {
  const char* slot;
  qv::RegisterFn registration;
  uint64_t value;
  // 2 when the argument has the engine's own width, 1 when it was converted from the other width.
  int32_t result;
  uint64_t s;
};

// Seeding writes s only; the key stays.
TEST(Subkey, SeedingWritesOnlyTheValue) {
  // SUBKEY32 folds a 64-bit seed by exclusive or of its halves: 1 ^ 2 = 3, and 1 ^ 1 = 0. The
  // folded 0 is stored as it is; only an argument of 0 asks for the automatic seed.
  const SeedCase cases[] = {
      {"seed32", qv::register_subkey32, 0x89abcdef, 2, 0x89abcdef},
      {"seed64", qv::register_subkey32, 0x0000000100000002ULL, 1, 3},
      {"seed64", qv::register_subkey32, 0x0000000100000001ULL, 1, 0},
      {"seed32", qv::register_subkey64, 0x89abcdef, 1, 0x89abcdef},
      {"seed64", qv::register_subkey64, 0x0000000100000002ULL, 2, 0x0000000100000002ULL},
  };
  for (const SeedCase& c : cases) {
    // Start value 1 and key 5 differ from every expected s, so neither a missed write nor a
    // changed key can pass unnoticed.
    Subkey engine(c.registration, 1, 5);
    SCOPED_TRACE(std::string(engine.method.name) + " " + c.slot);
    const int32_t result = std::string(c.slot) == "seed32"
                               ? engine.method.seed32(engine.state, static_cast<uint32_t>(c.value))
                               : engine.method.seed64(engine.state, c.value);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(engine.s(), c.s);
    EXPECT_EQ(engine.k(), 5u);
  }
}

TEST(Subkey, ZeroAndDoubleSeeds) {
  Subkey narrow(qv::register_subkey32, 1, 5);
  Subkey wide(qv::register_subkey64, 1, 5);
  // Read once and compared with later seedings, so the test relies on the automatic seeds staying
  // the same between calls.
  const uint64_t automatic32 = qv::auto_seed32();
  const uint64_t automatic64 = qv::auto_seed64();
  narrow.method.seed32(narrow.state, 0);
  EXPECT_EQ(narrow.s(), automatic32);
  // Moves the value away from the automatic seed first; otherwise the next check would pass even
  // if seeding with 0 did nothing.
  narrow.method.seed64(narrow.state, 1);
  narrow.method.seed64(narrow.state, 0);
  EXPECT_EQ(narrow.s(), automatic32);
  wide.method.seed32(wide.state, 0);
  EXPECT_EQ(wide.s(), automatic64);
  wide.method.seed64(wide.state, 1);
  wide.method.seed64(wide.state, 0);
  EXPECT_EQ(wide.s(), automatic64);

  EXPECT_EQ(narrow.method.seed_double(narrow.state, 4294967295.0), 1);
  EXPECT_EQ(narrow.s(), 0xffffffffu);
  // 0.75 lies halfway between 0.5 and 1, the bounds of a mantissa, so it maps to half of 2^32 - 1,
  // which is 2147483647.5, cut to 2147483647.
  EXPECT_EQ(narrow.method.seed_double(narrow.state, 1.5), 1);  // mantissa 0.75 mapped below 2^32 - 1
  EXPECT_EQ(narrow.s(), 2147483647u);
  // A negative seed gives the automatic seed, just as 0 does, but the result is still 1.
  EXPECT_EQ(narrow.method.seed_double(narrow.state, -2.0), 1);
  EXPECT_EQ(narrow.s(), automatic32);
  EXPECT_EQ(wide.method.seed_double(wide.state, 0x1p63), 1);
  EXPECT_EQ(wide.s(), uint64_t{1} << 63);
  EXPECT_EQ(wide.method.seed_double(wide.state, 0.0), 1);
  EXPECT_EQ(wide.s(), automatic64);
  EXPECT_EQ(narrow.k(), 5u);
  EXPECT_EQ(wide.k(), 5u);
}

struct KeyCase {
  qv::RegisterFn registration;
  const char* slot;
  double value;  // key32 and key64 take it as an integer
  int32_t result;
  uint64_t k;
};

// The key set before each case. No row expects 5 as a newly written key, so finding it means that
// nothing was written.
constexpr uint64_t kUntouched = 5;

// Keying writes k only (or nothing, result 0); the value stays.
TEST(Subkey, KeysAndTheirResults) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  // This bit pattern is itself a NaN, yet it must leave the key alone with result 0, while an
  // ordinary NaN is converted and gives 1. Only the bits tell them apart, hence the memcpy.
  uint64_t missing_bits = 0xffffd10000000000ULL;
  double missing;
  std::memcpy(&missing, &missing_bits, sizeof missing);
  // A wide key on SUBKEY32 keeps its low half and is not folded like a seed: 0x100000009 gives 9,
  // not 8. Doubles are cut to an integer and reduced to the key's width, so 4294967298.5 gives 2,
  // and 0.5 writes a 0 where 0.0 writes nothing. The offsets of 4096 are large enough to survive
  // rounding, as doubles are 2048 apart above 2^63 and 4096 apart above 2^64.
  const KeyCase cases[] = {
      {qv::register_subkey32, "key32", 0, 0, kUntouched},
      {qv::register_subkey32, "key32", 7, 2, 7},
      {qv::register_subkey32, "key64", 0, 0, kUntouched},
      {qv::register_subkey32, "key64", 0x100000000ULL, 1, 0},
      {qv::register_subkey32, "key64", 0x100000009ULL, 1, 9},
      {qv::register_subkey64, "key32", 0, 0, kUntouched},
      {qv::register_subkey64, "key32", 7, 1, 7},
      {qv::register_subkey64, "key64", 0, 0, kUntouched},
      {qv::register_subkey64, "key64", 0x100000000ULL, 2, 0x100000000ULL},
      {qv::register_subkey32, "key_double", 0.0, 0, kUntouched},
      {qv::register_subkey32, "key_double", missing, 0, kUntouched},
      {qv::register_subkey32, "key_double", -1.0, 1, 0xffffffffu},
      {qv::register_subkey32, "key_double", 4294967298.5, 1, 2},
      {qv::register_subkey32, "key_double", 0.5, 1, 0},
      {qv::register_subkey32, "key_double", nan, 1, 0},
      {qv::register_subkey32, "key_double", infinity, 1, 0},
      {qv::register_subkey64, "key_double", 0.0, 0, kUntouched},
      {qv::register_subkey64, "key_double", missing, 0, kUntouched},
      {qv::register_subkey64, "key_double", -1.0, 1, 0xffffffffffffffffULL},
      {qv::register_subkey64, "key_double", 0x1p63 + 4096, 1, 0x8000000000001000ULL},
      {qv::register_subkey64, "key_double", -0x1p63 - 4096, 1, 0x8000000000000000ULL},
      {qv::register_subkey64, "key_double", 0x1p64 + 0x1p12, 1, 0x1000},
      {qv::register_subkey64, "key_double", nan, 1, 0x8000000000000000ULL},
  };
  for (const KeyCase& c : cases) {
    Subkey engine(c.registration, 10, kUntouched);
    SCOPED_TRACE(std::string(engine.method.name) + " " + c.slot + " " + std::to_string(c.value));
    const std::string slot = c.slot;
    int32_t result;
    if (slot == "key32") {
      result = engine.method.key32(engine.state, static_cast<uint32_t>(c.value));
    } else if (slot == "key64") {
      // Converting a negative or too large double to an unsigned integer is undefined in C++, so
      // such values belong only in key_double rows.
      result = engine.method.key64(engine.state, static_cast<uint64_t>(c.value));
    } else {
      result = engine.method.key_double(engine.state, c.value);
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(engine.k(), c.k);
    EXPECT_EQ(engine.s(), 10u);
  }
}

TEST(Subkey, BytesFillOnlyTheValue) {
  const std::vector<char> bytes = {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19};
  struct Case {
    qv::RegisterFn registration;
    int length;
    // For a source shorter than the value, mode 0 clears the remaining bytes (result 4), mode 1
    // keeps them (result 1), and modes 2 and 3 repeat the source (result 3). Three bytes repeated
    // into four are 11 12 13 11, read as 0x11131211. A longer source is cut, with result 2, and a
    // length of 0 or less writes nothing.
    int mode;
    int32_t result;
    uint64_t s;
  };
  // Value before each fill: 0x0123456789abcdef (SUBKEY32: 0x89abcdef).
  const Case cases[] = {
      {qv::register_subkey32, 0, 0, 0, 0x89abcdef},
      {qv::register_subkey32, 2, 0, 4, 0x1211},
      {qv::register_subkey32, 2, 1, 1, 0x89ab1211},
      {qv::register_subkey32, 3, 2, 3, 0x11131211},
      {qv::register_subkey32, 5, 0, 2, 0x14131211},
      {qv::register_subkey64, -2, 1, 0, 0x0123456789abcdefULL},
      {qv::register_subkey64, 3, 0, 4, 0x131211},
      {qv::register_subkey64, 3, 1, 1, 0x0123456789131211ULL},
      {qv::register_subkey64, 3, 3, 3, 0x1211131211131211ULL},
      {qv::register_subkey64, 9, 0, 2, 0x1817161514131211ULL},
  };
  for (const Case& c : cases) {
    Subkey engine(c.registration, 0x0123456789abcdefULL, kUntouched);
    // The constructor's seed64 folded the two halves to 0x88888888, so the low half is set again
    // here.
    if (!engine.wide()) engine.method.seed32(engine.state, 0x89abcdef);
    SCOPED_TRACE(std::string(engine.method.name) + " " + std::to_string(c.length) + " " +
                 std::to_string(c.mode));
    EXPECT_EQ(engine.method.seed_bytes(engine.state, bytes.data(), c.length, c.mode), c.result);
    EXPECT_EQ(engine.s(), c.s);
    EXPECT_EQ(engine.k(), kUntouched);
  }
}

// With key 0 the value never changes: every conversion gives the same value on every call.
TEST(Subkey, KeyZeroRepeatsEveryConversion) {
  for (qv::RegisterFn registration : {qv::register_subkey32, qv::register_subkey64}) {
    Subkey engine(registration, 0x76543210fedcba98ULL);
    qv::RngMethod& m = engine.method;
    for (auto slot : {m.uniform, m.uniform_scaled, m.u32_redraw, m.u32_mid, m.u32_oc, m.u32_co, m.u32_cc,
                      m.u53_redraw, m.u53_odd, m.u53_oc, m.u53_co, m.u53_cc, m.u64_redraw, m.u64_odd,
                      m.u64_oc, m.u64_co, m.u64_cc, m.uniform_full}) {
      // Each engine fills only the conversions of its own output width; the others are null.
      if (slot == nullptr) continue;
      const double first = slot(engine.state);
      EXPECT_EQ(slot(engine.state), first);
      EXPECT_EQ(slot(engine.state), first);
    }
  }
}

// Key 0 on a value that no redraw can use: uniform gives up and returns a value inside (0,1).
TEST(Subkey, UniformReturnsOnAStuckValue) {
  struct Case {
    qv::RegisterFn registration;
    uint64_t value;
    double expected;
  };
  // Doubles just below 2^64 are 2048 apart, so 2^64 - 1024 is a tie that rounds up to 2^64 and
  // would scale to 1.0. It is the smallest value that does so.
  const Case cases[] = {
      {qv::register_subkey32, 0, kTwoPowMinus32},
      {qv::register_subkey64, 0, kTwoPowMinus64},
      {qv::register_subkey64, 0xfffffffffffffc00ULL, kLargestBelowOne},
      {qv::register_subkey64, 0xffffffffffffffffULL, kLargestBelowOne},
  };
  for (const Case& c : cases) {
    Subkey engine(c.registration, 1);
    // Bytes store any value as it is, including the 0 that seed64 would replace by the automatic
    // seed.
    if (engine.wide()) {
      engine.method.seed_bytes(engine.state, reinterpret_cast<const char*>(&c.value), 8, 0);
    } else {
      engine.method.seed_bytes(engine.state, reinterpret_cast<const char*>(&c.value), 4, 0);
    }
    ASSERT_EQ(engine.s(), c.value);
    EXPECT_EQ(engine.method.uniform(engine.state), c.expected) << engine.method.name << " " << c.value;
  }
}

// The bound never cuts a sequence short: key 1 from value 1 gives 0 and then the 1024 values that round
// to 1.0 before the first usable one, 2^64 - 1025; key -1 runs through the same 1025 values upwards.
TEST(Subkey, UniformWaitsOutTheLongestRunOfUnusableValues) {
  for (uint64_t key : {uint64_t{1}, ~uint64_t{0}}) {
    // The start value is not drawn itself, because the key is subtracted first. Subtracting 2^64 -
    // 1 is the same as adding 1.
    Subkey engine(qv::register_subkey64, key == 1 ? 1 : 0xfffffffffffffbffULL, key);
    const uint64_t usable = key == 1 ? 0xfffffffffffffbffULL : 1;
    EXPECT_EQ(engine.method.uniform(engine.state), static_cast<double>(usable) * kTwoPowMinus64);
    // The returned number alone proves little: 2^64 - 1025 scales to the largest double below one
    // and 1 to 2^-64, the same results that giving up yields. The state shows that the loop really
    // stopped at the usable value.
    EXPECT_EQ(engine.s(), usable);
  }
}

TEST(Subkey, Subkey32RedrawsAZeroValue) {
  Subkey engine(qv::register_subkey32, 3, 3);  // next value 0, then 2^32 - 3
  EXPECT_EQ(engine.method.uniform(engine.state), 0xfffffffdu * kTwoPowMinus32);
}

}  // namespace
}  // namespace qvtest
