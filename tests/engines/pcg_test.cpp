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

// One of the two engines by its native word (PCG64I or PCG32I): its multiplier, and a seed and keys spread
// over the key range for the long runs.
struct PcgWidth {
  qv::RegisterFn registration;
  bool wide;
  uint64_t multiplier;
  uint64_t seed;
  uint64_t keys[3];
};
constexpr PcgWidth kPcg64{qv::register_pcg64i,
                          true,
                          6364136223846793005ULL,
                          0x853c49e6748fea9bULL,
                          {0, 5ULL << 43, 0x7fffffffffffffffULL}};
constexpr PcgWidth kPcg32{qv::register_pcg32i, false, 747796405U, 0x748fea9bU, {0, 5U << 21, 0x7fffffffU}};

uint64_t native(Engine& e, const PcgWidth& w) {
  return w.wide ? e.method.next64(e.state) : e.method.next32(e.state);
}

// An engine seeded with `seed` through its native seed slot, and the slot's result code.
Engine seeded(const PcgWidth& w, uint64_t seed, int32_t* code = nullptr) {
  Engine e(w.registration);
  const int32_t result = call_slot(e, w.wide ? SlotCall::kSeed64 : SlotCall::kSeed32, seed, 0);
  if (code != nullptr) *code = result;
  return e;
}

// pcg-cpp's generator of the native word, from the engine's state and increment.
template <class Reference, class View, class Word>
void expect_long_runs_match_pcg_cpp(const PcgWidth& w) {
  for (const uint64_t key : w.keys) {
    Engine e = seeded(w, w.seed);
    call_slot(e, w.wide ? SlotCall::kKey64 : SlotCall::kKey32, key, 0);
    const View g = e.view<View>();
    auto reference = reference_generator<Reference>(static_cast<Word>(w.multiplier), g.state, g.increment);
    reference();  // pcg-cpp hands out the permutation of the state before its step
    for (int i = 0; i < 10000; ++i)
      ASSERT_EQ(native(e, w), reference()) << "key " << key << " draw " << i;
  }
}

TEST(Pcg, LongRunsMatchPcgCpp) {
  expect_long_runs_match_pcg_cpp<pcg_engines::setseq_rxs_m_xs_64_64, Pcg64View, uint64_t>(kPcg64);
  expect_long_runs_match_pcg_cpp<pcg_engines::setseq_rxs_m_xs_32_32, Pcg32View, uint32_t>(kPcg32);
}

// Seed 1 gives state 2 and increment 1, and the first draw permutes the stepped state; returns the
// engine as seeded.
template <class View, class Word>
Engine expect_first_draw_permutes_the_stepped_seed_state(const PcgWidth& w) {
  int32_t code = 0;
  Engine e = seeded(w, 1, &code);
  EXPECT_EQ(code, 2);
  EXPECT_EQ(e.view<View>().state, 2u);
  EXPECT_EQ(e.view<View>().increment, 1u);
  Engine first = e;
  const auto stepped = static_cast<Word>(2 * w.multiplier + 1);
  EXPECT_EQ(native(first, w), (pcg_detail::rxs_m_xs_mixin<Word, Word>::output(stepped)));
  return e;
}

// The other width draws from the same steps: next32 gives each value's high half, next64 joins two
// values high first.
TEST(Pcg, TheOtherWidthDrawsFromTheSameSteps) {
  Engine wide = expect_first_draw_permutes_the_stepped_seed_state<Pcg64View, uint64_t>(kPcg64);
  Engine twin = wide;
  const uint64_t first = wide.method.next64(wide.state);
  const uint64_t second = wide.method.next64(wide.state);
  EXPECT_EQ(twin.method.next32(twin.state), first >> 32);
  EXPECT_EQ(twin.method.next32(twin.state), second >> 32);

  Engine narrow = expect_first_draw_permutes_the_stepped_seed_state<Pcg32View, uint32_t>(kPcg32);
  Engine joined = narrow;
  const uint64_t high = narrow.method.next32(narrow.state);
  const uint64_t low = narrow.method.next32(narrow.state);
  EXPECT_EQ(joined.method.next64(joined.state), high << 32 | low);
}

// ---- Seeding and keys -------------------------------------------------------------------------------

struct PcgCase {
  const char* label;
  bool wide;  // PCG64I, else PCG32I
  SlotCall op;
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

const PcgCase kPcgCases[] = {
    {"Pcg64Seed64", true, SlotCall::kSeed64, 41, 0, 2, 42, 1},
    {"Pcg64Seed64Wraps", true, SlotCall::kSeed64, ~0ULL, 0, 2, 0, 1},
    {"Pcg64Seed32", true, SlotCall::kSeed32, 0xffffffff, 0, 1, 0x100000000ULL, 1},
    {"Pcg64SeedDouble", true, SlotCall::kSeedDouble, 0, 12345.0, 1, 12346, 1},
    {"Pcg64SeedDoubleMapped", true, SlotCall::kSeedDouble, 0, 1.5, 1, (1ULL << 52) + 1, 1},
    {"Pcg64Key64", true, SlotCall::kKey64, 5ULL << 43, 0, 2, 2 + (10ULL << 43), (10ULL << 43) + 1},
    {"Pcg64Key32WidensBeforeDoubling", true, SlotCall::kKey32, 0xffffffff, 0, 1, 2 + 0x1fffffffeULL,
     0x1ffffffffULL},
    {"Pcg64Key64Zero", true, SlotCall::kKey64, 0, 0, 0, 2, 1},
    {"Pcg64Key32Zero", true, SlotCall::kKey32, 0, 0, 0, 2, 1},
    {"Pcg64KeyDouble", true, SlotCall::kKeyDouble, 0, 3.0, 1, 8, 7},
    {"Pcg64KeyDoubleNegative", true, SlotCall::kKeyDouble, 0, -1.0, 1, 0, ~0ULL},
    {"Pcg64KeyDoubleMissing", true, SlotCall::kKeyDouble, 0, bits_to_double(kMissing), 0, 2, 1},
    {"Pcg64KeyDoubleWholeModulus", true, SlotCall::kKeyDouble, 0, 0x1p64, 1, 2, 1},
    {"Pcg32Seed32", false, SlotCall::kSeed32, 41, 0, 2, 42, 1},
    {"Pcg32Seed32Wraps", false, SlotCall::kSeed32, 0xffffffff, 0, 2, 0, 1},
    {"Pcg32Seed64FoldsHalves", false, SlotCall::kSeed64, 0x0000000500000003ULL, 0, 1, 7, 1},
    {"Pcg32SeedDouble", false, SlotCall::kSeedDouble, 0, 12345.0, 1, 12346, 1},
    {"Pcg32SeedDoubleMapped", false, SlotCall::kSeedDouble, 0, 1.5, 1, 2147483648ULL, 1},
    {"Pcg32Key32", false, SlotCall::kKey32, 5U << 21, 0, 2, 2 + (10U << 21), (10U << 21) + 1},
    {"Pcg32Key32Wraps", false, SlotCall::kKey32, 0x80000001U, 0, 2, 4, 3},
    {"Pcg32Key64HighBitsDropped", false, SlotCall::kKey64, (5ULL << 32) + 3, 0, 1, 8, 7},
    {"Pcg32Key64LowHalfZero", false, SlotCall::kKey64, 5ULL << 32, 0, 1, 2, 1},
    {"Pcg32Key64Zero", false, SlotCall::kKey64, 0, 0, 0, 2, 1},
    {"Pcg32KeyDoubleModulo", false, SlotCall::kKeyDouble, 0, 0x1p32 + 3, 1, 8, 7},
    {"Pcg32KeyDoubleMissing", false, SlotCall::kKeyDouble, 0, bits_to_double(kMissing), 0, 2, 1},
};

class PcgSeedAndKey : public ::testing::TestWithParam<PcgCase> {};

TEST_P(PcgSeedAndKey, SetsStateAndIncrement) {
  const PcgCase& c = GetParam();
  Engine e(c.wide ? qv::register_pcg64i : qv::register_pcg32i);
  e.method.seed64(e.state, 1);
  EXPECT_EQ(call_slot(e, c.op, c.argument, c.double_argument), c.code);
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
