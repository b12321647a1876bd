// The PCG engines against pcg-cpp's RXS M XS generators (which output the state before the step where
// these engines output the state after it), and their seeding and key rules with result codes.
#include <gtest/gtest.h>

#include <bit>
#include <ostream>
#include <pcg_random.hpp>
#include <sstream>
#include <string>

#include "support/engine_harness.h"

namespace qvtest {
namespace {

// The multipliers of pcg-cpp's default generators. They feed both the reference and the expected
// first draws, so they must equal the library's own.
constexpr uint64_t kMultiplier64 = 6364136223846793005ULL;
constexpr uint32_t kMultiplier32 = 747796405U;

// A pcg-cpp generator holding exactly this state and increment.
template <class Generator, class Word>
Generator reference_generator(Word multiplier, Word state, Word increment) {
  Generator generator;
  std::stringstream text;
  // pcg-cpp reads multiplier, increment and state in this order. The increment has to be odd,
  // because the library derives it from a stream number and sets the low bit itself.
  text << multiplier << ' ' << increment << ' ' << state;
  text >> generator;
  // The read fails if the multiplier is not the one built into the generator type. Checking here
  // keeps a default-constructed reference from being compared instead.
  EXPECT_FALSE(text.fail());
  return generator;
}

TEST(Pcg64i, LongRunMatchesPcgCpp) {
  // Key k gives the increment 2k + 1: key 0 gives 1, the second key sets high bits, and the last
  // is the largest whose double still fits, giving an increment of all ones.
  for (const uint64_t key : {0ULL, 5ULL << 43, 0x7fffffffffffffffULL}) {
    Engine e(qv::register_pcg64i);
    e.method.seed64(e.state, 0x853c49e6748fea9bULL);
    e.method.key64(e.state, key);
    // A copy taken before any draw, so the reference starts from the state that seeding and keying
    // left.
    const Pcg64View g = e.view<Pcg64View>();
    auto reference =
        reference_generator<pcg_engines::setseq_rxs_m_xs_64_64>(kMultiplier64, g.state, g.increment);
    reference();  // pcg-cpp hands out the permutation of the state before its step
    for (int i = 0; i < 10000; ++i)
      ASSERT_EQ(e.method.next64(e.state), reference()) << "draw " << i;
  }
}

TEST(Pcg32i, LongRunMatchesPcgCpp) {
  // The same three kinds of key for 32 bits; 0x7fffffff gives the increment 0xffffffff.
  for (const uint32_t key : {0U, 5U << 21, 0x7fffffffU}) {
    Engine e(qv::register_pcg32i);
    e.method.seed32(e.state, 0x748fea9bU);
    e.method.key32(e.state, key);
    const Pcg32View g = e.view<Pcg32View>();
    auto reference =
        reference_generator<pcg_engines::setseq_rxs_m_xs_32_32>(kMultiplier32, g.state, g.increment);
    // Drops the output made from the unstepped state, which this engine never returns. Without it
    // the two sequences would be one draw apart.
    reference();
    for (int i = 0; i < 10000; ++i)
      ASSERT_EQ(e.method.next32(e.state), reference()) << "draw " << i;
  }
}

TEST(Pcg64i, FirstDrawPermutesTheSteppedSeedState) {
  Engine e(qv::register_pcg64i);
  EXPECT_EQ(e.method.seed64(e.state, 1), 2);
  // Seeding stores the seed plus the increment: 1 + 1 = 2.
  EXPECT_EQ(e.view<Pcg64View>().state, 2u);
  EXPECT_EQ(e.view<Pcg64View>().increment, 1u);
  // Copied before the first draw, so that the twin can replay the same two steps through next32.
  Engine twin = e;
  const uint64_t first = e.method.next64(e.state);
  // The step takes state 2 to 2 * multiplier + 1, and the output is the permutation of that new
  // value.
  EXPECT_EQ(first, (pcg_detail::rxs_m_xs_mixin<uint64_t, uint64_t>::output(2 * kMultiplier64 + 1)));
  const uint64_t second = e.method.next64(e.state);
  // next32 makes a full 64-bit step and keeps the high half, so two calls match two next64 draws
  // and not the halves of one.
  EXPECT_EQ(twin.method.next32(twin.state), first >> 32);
  EXPECT_EQ(twin.method.next32(twin.state), second >> 32);
}

TEST(Pcg32i, Next64JoinsTwoStepsHighFirst) {
  Engine e(qv::register_pcg32i);
  EXPECT_EQ(e.method.seed32(e.state, 1), 2);
  EXPECT_EQ(e.view<Pcg32View>().state, 2u);
  EXPECT_EQ(e.view<Pcg32View>().increment, 1u);
  Engine twin = e;
  // Held in 64 bits so that the shift by 32 below does not lose it.
  const uint64_t first = e.method.next32(e.state);
  EXPECT_EQ(first, (pcg_detail::rxs_m_xs_mixin<uint32_t, uint32_t>::output(2 * kMultiplier32 + 1)));
  const uint64_t second = e.method.next32(e.state);
  // One next64 call equals two steps, the earlier one in the high half.
  EXPECT_EQ(twin.method.next64(twin.state), first << 32 | second);
}

// ---- Seeding and keys -------------------------------------------------------------------------------

enum class Op { kSeed32, kSeed64, kSeedDouble, kKey32, kKey64, kKeyDouble };

// One seeding or keying call and what it must leave behind. op decides which of the two argument
// fields is read; the double slots read double_argument and the others argument.
struct PcgCase {
  const char* label;
  bool wide;  // PCG64I, else PCG32I
  Op op;
  uint64_t argument;
  double double_argument;
  // 2 when the slot took the value in its own width, 1 when it was converted, 0 when a zero or
  // missing key was ignored.
  int32_t code;
  uint64_t state;  // expected state and increment, starting from seed64(1): state 2, increment 1
  uint64_t increment;
};
// Lets GoogleTest print the label of a failing case in place of the raw bytes of the struct.
void PrintTo(const PcgCase& c, std::ostream* os) {
  *os << c.label;
}

// Keeps the exact bit pattern, which a NaN needs to be recognised as the missing value.
double bits_to_double(uint64_t bits) {
  return std::bit_cast<double>(bits);
}
constexpr uint64_t kMissing = 0xFFFFD10000000000ULL;

// Seeding gives state seed + 1 and increment 1, so 41 gives 42 and all ones wraps to 0. Key k adds
// 2k to the state 2 and sets the increment to 2k + 1: 3 gives 8 and 7. Doubling wraps at the
// engine's width: 0x80000001 doubles to 2 in 32 bits, giving 4 and 3. PCG32I folds a 64-bit seed
// by xor, 5 ^ 3 = 6, state 7, but drops the high half of a 64-bit key.
const PcgCase kPcgCases[] = {
    {"Pcg64Seed64", true, Op::kSeed64, 41, 0, 2, 42, 1},
    {"Pcg64Seed64Wraps", true, Op::kSeed64, ~0ULL, 0, 2, 0, 1},
    {"Pcg64Seed32", true, Op::kSeed32, 0xffffffff, 0, 1, 0x100000000ULL, 1},
    {"Pcg64SeedDouble", true, Op::kSeedDouble, 0, 12345.0, 1, 12346, 1},
    {"Pcg64SeedDoubleMapped", true, Op::kSeedDouble, 0, 1.5, 1, (1ULL << 52) + 1, 1},
    {"Pcg64Key64", true, Op::kKey64, 5ULL << 43, 0, 2, 2 + (10ULL << 43), (10ULL << 43) + 1},
    {"Pcg64Key32WidensBeforeDoubling", true, Op::kKey32, 0xffffffff, 0, 1, 2 + 0x1fffffffeULL,
     0x1ffffffffULL},
    {"Pcg64Key64Zero", true, Op::kKey64, 0, 0, 0, 2, 1},
    {"Pcg64Key32Zero", true, Op::kKey32, 0, 0, 0, 2, 1},
    {"Pcg64KeyDouble", true, Op::kKeyDouble, 0, 3.0, 1, 8, 7},
    {"Pcg64KeyDoubleNegative", true, Op::kKeyDouble, 0, -1.0, 1, 0, ~0ULL},
    {"Pcg64KeyDoubleMissing", true, Op::kKeyDouble, 0, bits_to_double(kMissing), 0, 2, 1},
    {"Pcg64KeyDoubleWholeModulus", true, Op::kKeyDouble, 0, 0x1p64, 1, 2, 1},
    {"Pcg32Seed32", false, Op::kSeed32, 41, 0, 2, 42, 1},
    {"Pcg32Seed32Wraps", false, Op::kSeed32, 0xffffffff, 0, 2, 0, 1},
    {"Pcg32Seed64FoldsHalves", false, Op::kSeed64, 0x0000000500000003ULL, 0, 1, 7, 1},
    {"Pcg32SeedDouble", false, Op::kSeedDouble, 0, 12345.0, 1, 12346, 1},
    {"Pcg32SeedDoubleMapped", false, Op::kSeedDouble, 0, 1.5, 1, 2147483648ULL, 1},
    {"Pcg32Key32", false, Op::kKey32, 5U << 21, 0, 2, 2 + (10U << 21), (10U << 21) + 1},
    {"Pcg32Key32Wraps", false, Op::kKey32, 0x80000001U, 0, 2, 4, 3},
    {"Pcg32Key64HighBitsDropped", false, Op::kKey64, (5ULL << 32) + 3, 0, 1, 8, 7},
    {"Pcg32Key64LowHalfZero", false, Op::kKey64, 5ULL << 32, 0, 1, 2, 1},
    {"Pcg32Key64Zero", false, Op::kKey64, 0, 0, 0, 2, 1},
    {"Pcg32KeyDoubleModulo", false, Op::kKeyDouble, 0, 0x1p32 + 3, 1, 8, 7},
    {"Pcg32KeyDoubleMissing", false, Op::kKeyDouble, 0, bits_to_double(kMissing), 0, 2, 1},
};

int32_t apply(Engine& e, const PcgCase& c) {
  void* s = e.state;
  switch (c.op) {
    case Op::kSeed32:
      return e.method.seed32(s, static_cast<uint32_t>(c.argument));
    case Op::kSeed64:
      return e.method.seed64(s, c.argument);
    case Op::kSeedDouble:
      return e.method.seed_double(s, c.double_argument);
    case Op::kKey32:
      return e.method.key32(s, static_cast<uint32_t>(c.argument));
    case Op::kKey64:
      return e.method.key64(s, c.argument);
    // Leaves the switch for the return below, so every path returns a value without a default
    // label that could hide a new operation.
    case Op::kKeyDouble:
      break;
  }
  return e.method.key_double(s, c.double_argument);
}

class PcgSeedAndKey : public ::testing::TestWithParam<PcgCase> {};

TEST_P(PcgSeedAndKey, SetsStateAndIncrement) {
  const PcgCase& c = GetParam();
  Engine e(c.wide ? qv::register_pcg64i : qv::register_pcg32i);
  // Sets the common starting point of the table, state 2 and increment 1. The ignored keys must
  // leave exactly these values.
  e.method.seed64(e.state, 1);
  EXPECT_EQ(apply(e, c), c.code);
  if (c.wide) {
    EXPECT_EQ(e.view<Pcg64View>().state, c.state);
    EXPECT_EQ(e.view<Pcg64View>().increment, c.increment);
  } else {
    EXPECT_EQ(e.view<Pcg32View>().state, c.state);
    EXPECT_EQ(e.view<Pcg32View>().increment, c.increment);
  }
}

// The label becomes part of the test name, so labels have to be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Rules, PcgSeedAndKey, ::testing::ValuesIn(kPcgCases),
                         [](const auto& info) { return std::string(info.param.label); });

// A second key replaces the increment and adds to the state once more; a later seed resets both.
TEST(Pcg64i, SecondKeyReplacesIncrementAndAddsAgain) {
  Engine e(qv::register_pcg64i);
  e.method.seed64(e.state, 1);
  // Adds 2 * 3, so the state goes from 2 to 8 and the increment is 7.
  e.method.key64(e.state, 3);
  // Adds 2 * 10 on top, giving 28, while the increment becomes 21 with no trace of the first key.
  e.method.key64(e.state, 10);
  EXPECT_EQ(e.view<Pcg64View>().state, 2u + 6u + 20u);
  EXPECT_EQ(e.view<Pcg64View>().increment, 21u);
  e.method.seed64(e.state, 1);
  EXPECT_EQ(e.view<Pcg64View>().increment, 1u);
}

}  // namespace
}  // namespace qvtest
