// The Threefry engines against Random123's threefry.h: block known answers, long runs of the seeded
// counter/key schedule, seeding, keys and key offsets with their result codes, the draw and counter
// discipline, and seeking.
#include <Random123/threefry.h>
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "engines/jump_ahead.h"
#include "engines/key_hash.h"
#include "support/engine_harness.h"

namespace qvtest {
namespace {

using Words = std::array<uint64_t, 4>;
constexpr uint64_t kMax64 = ~0ULL;

// One Threefry engine: its registration and block shape. The state is counter, key and output of
// width words each, then output_index, each word of word_bits bits.
struct Fry {
  const char* name;
  qv::RegisterFn register_engine;
  int width;
  int word_bits;
};
// GoogleTest finds this overload by argument lookup and prints the name in failure messages;
// without it a parameter would be shown as raw bytes.
void PrintTo(const Fry& f, std::ostream* os) {
  *os << f.name;
}
// These three come before the case tables because the tables copy them, and objects in one source
// file are initialised in order of definition.
const Fry kFry2x64{"FRY2X64", qv::register_fry2x64, 2, 64};
const Fry kFry2x32{"FRY2X32", qv::register_fry2x32, 2, 32};
const Fry kFry4x64{"FRY4X64", qv::register_fry4x64, 4, 64};
const Fry kAllFry[] = {kFry2x64, kFry2x32, kFry4x64};

// The index counts words from the start of the counter, so word 6 of FRY4X64 is key[2]. memcpy
// reads the byte array without breaking aliasing rules, and a 32-bit word comes back
// zero-extended, which lets all engines share one comparison type.
uint64_t word_at(Engine& e, const Fry& f, int i) {
  if (f.word_bits == 64) {
    uint64_t w;
    std::memcpy(&w, e.state + 8 * i, 8);
    return w;
  }
  uint32_t w;
  std::memcpy(&w, e.state + 4 * i, 4);
  return w;
}

// For FRY2X32 the value is cut to its low 32 bits and exactly four bytes are written, so the
// neighbouring word is untouched.
void set_word_at(Engine& e, const Fry& f, int i, uint64_t value) {
  if (f.word_bits == 64) {
    std::memcpy(e.state + 8 * i, &value, 8);
  } else {
    const auto w = static_cast<uint32_t>(value);
    std::memcpy(e.state + 4 * i, &w, 4);
  }
}

// Entries past the engine's width stay zero, so two Words can be compared whole even for the
// two-word engines. Expected values built elsewhere must be padded the same way.
Words words_at(Engine& e, const Fry& f, int first) {
  Words w{};
  for (int i = 0; i < f.width; ++i)
    w[i] = word_at(e, f, first + i);
  return w;
}
Words counter_of(Engine& e, const Fry& f) {
  return words_at(e, f, 0);
}
Words key_of(Engine& e, const Fry& f) {
  return words_at(e, f, f.width);
}
Words output_of(Engine& e, const Fry& f) {
  return words_at(e, f, 2 * f.width);
}
uint64_t index_of(Engine& e, const Fry& f) {
  return word_at(e, f, 3 * f.width);
}

// This bypasses seeding, so a test can place a raw counter and key that no seed would produce. The
// output words are left as they were.
void set_block_inputs(Engine& e, const Fry& f, const Words& counter, const Words& key) {
  for (int i = 0; i < f.width; ++i) {
    set_word_at(e, f, i, counter[i]);
    set_word_at(e, f, f.width + i, key[i]);
  }
  // Index 0 makes the next draw compute a block from the counter and key; any other value would
  // hand out a word already in the buffer.
  set_word_at(e, f, 3 * f.width, 0);
}

// The native draw: next64 of the 64-bit engines, next32 of FRY2X32.
uint64_t native(Engine& e, const Fry& f) {
  return f.word_bits == 64 ? e.method.next64(e.state) : e.method.next32(e.state);
}

// For FRY2X32 the argument is reduced to 32 bits before mixing, so s + 1 with s = 0xffffffff
// becomes 0, where the 64-bit engines would mix 2^32.
uint64_t fmix(const Fry& f, uint64_t value) {
  return f.word_bits == 64 ? qv::fmix64(value) : qv::fmix32(static_cast<uint32_t>(value));
}

// Random123's block function for the engine's shape.
Words reference_block(const Fry& f, const Words& c, const Words& k) {
  if (f.width == 4) {
    r123::Threefry4x64::ctr_type counter = {{c[0], c[1], c[2], c[3]}};
    r123::Threefry4x64::key_type key = {{k[0], k[1], k[2], k[3]}};
    const auto r = r123::Threefry4x64()(counter, key);
    return {r[0], r[1], r[2], r[3]};
  }
  if (f.word_bits == 64) {
    r123::Threefry2x64::ctr_type counter = {{c[0], c[1]}};
    r123::Threefry2x64::key_type key = {{k[0], k[1]}};
    const auto r = r123::Threefry2x64()(counter, key);
    // The zero padding matches what words_at returns for a two-word engine.
    return {r[0], r[1], 0, 0};
  }
  r123::Threefry2x32::ctr_type counter = {{static_cast<uint32_t>(c[0]), static_cast<uint32_t>(c[1])}};
  r123::Threefry2x32::key_type key = {{static_cast<uint32_t>(k[0]), static_cast<uint32_t>(k[1])}};
  const auto r = r123::Threefry2x32()(counter, key);
  return {r[0], r[1], 0, 0};
}

// Random123's counter increment over the engine's counter width, as one little-endian number.
Words reference_next_counter(const Fry& f, const Words& c) {
  if (f.width == 4) {
    r123::Threefry4x64::ctr_type counter = {{c[0], c[1], c[2], c[3]}};
    // incr carries from word to word, so {all ones, 5, 0, 0} becomes {0, 6, 0, 0}, and a counter
    // of all ones becomes zero.
    counter.incr();
    return {counter[0], counter[1], counter[2], counter[3]};
  }
  if (f.word_bits == 64) {
    r123::Threefry2x64::ctr_type counter = {{c[0], c[1]}};
    counter.incr();
    return {counter[0], counter[1], 0, 0};
  }
  r123::Threefry2x32::ctr_type counter = {{static_cast<uint32_t>(c[0]), static_cast<uint32_t>(c[1])}};
  counter.incr();
  return {counter[0], counter[1], 0, 0};
}

// ---- Block known answers ----------------------------------------------------------------------------

struct BlockKat {
  // The label is also the generated test's name, so it must be unique within the table and use
  // only characters GoogleTest accepts in names.
  const char* label;
  Fry engine;
  Words counter;
  Words key;
  Words expected;
};
void PrintTo(const BlockKat& c, std::ostream* os) {
  *os << c.label;
}

constexpr uint64_t kOnes32 = 0xffffffffULL;
const BlockKat kBlockKats[] = {
    {"Fry2x64Zeros", kFry2x64, {0, 0}, {0, 0}, {0xc2b6e3a8c2c69865ULL, 0x6f81ed42f350084dULL}},
    {"Fry2x64Ones",
     kFry2x64,
     {kMax64, kMax64},
     {kMax64, kMax64},
     {0xe02cb7c4d95d277aULL, 0xd06633d0893b8b68ULL}},
    {"Fry2x64Pi",
     kFry2x64,
     {0x243f6a8885a308d3ULL, 0x13198a2e03707344ULL},
     {0xa4093822299f31d0ULL, 0x082efa98ec4e6c89ULL},
     {0x263c7d30bb0f0af1ULL, 0x56be8361d3311526ULL}},
    {"Fry2x32Zeros", kFry2x32, {0, 0}, {0, 0}, {0x6b200159, 0x99ba4efe}},
    {"Fry2x32Ones", kFry2x32, {kOnes32, kOnes32}, {kOnes32, kOnes32}, {0x1cb996fc, 0xbb002be7}},
    {"Fry2x32Pi", kFry2x32, {0x243f6a88, 0x85a308d3}, {0x13198a2e, 0x03707344}, {0xc4923a9c, 0x483df7a0}},
    {"Fry4x64Zeros",
     kFry4x64,
     {0, 0, 0, 0},
     {0, 0, 0, 0},
     {0x09218ebde6c85537ULL, 0x55941f5266d86105ULL, 0x4bd25e16282434dcULL, 0xee29ec846bd2e40bULL}},
    {"Fry4x64Ones",
     kFry4x64,
     {kMax64, kMax64, kMax64, kMax64},
     {kMax64, kMax64, kMax64, kMax64},
     {0x29c24097942bba1bULL, 0x0371bbfb0f6f4e11ULL, 0x3c231ffa33f83a1cULL, 0xcd29113fde32d168ULL}},
    {"Fry4x64Pi",
     kFry4x64,
     {0x243f6a8885a308d3ULL, 0x13198a2e03707344ULL, 0xa4093822299f31d0ULL, 0x082efa98ec4e6c89ULL},
     {0x452821e638d01377ULL, 0xbe5466cf34e90c6cULL, 0xc0ac29b7c97c50ddULL, 0x3f84d5b5b5470917ULL},
     {0xbb893fd42eac50ebULL, 0x7ca8b22905f3443aULL, 0xe204b8dcb4daace7ULL, 0x3e1070a2327bfc09ULL}},
};

class ThreefryBlock : public ::testing::TestWithParam<BlockKat> {};

TEST_P(ThreefryBlock, DrawsTheKnownAnswerBlock) {
  const BlockKat& kat = GetParam();
  // The table is checked against the reference first, so a mistyped row fails here and can be told
  // apart from an engine that draws the wrong block.
  EXPECT_EQ(reference_block(kat.engine, kat.counter, kat.key), kat.expected);
  Engine e(kat.engine.register_engine);
  set_block_inputs(e, kat.engine, kat.counter, kat.key);
  for (int i = 0; i < kat.engine.width; ++i)
    EXPECT_EQ(native(e, kat.engine), kat.expected[i]) << "word " << i;
}

INSTANTIATE_TEST_SUITE_P(KnownAnswers, ThreefryBlock, ::testing::ValuesIn(kBlockKats),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- Long runs of the seeded schedule ---------------------------------------------------------------

class ThreefryEngine : public ::testing::TestWithParam<Fry> {};

// Seed, key offset and key as the stream applies them, then thousands of words against Random123 fed
// the counter and key schedule derived independently here.
TEST_P(ThreefryEngine, LongRunMatchesRandom123) {
  const Fry& f = GetParam();
  // The second seed has a non-zero high half, so FRY2X32 has to fold it, and the third makes s + 1
  // wrap in 32 bits.
  for (const uint64_t seed : {1ULL, 0x9e3779b97f4a7c15ULL, 0xffffffffULL}) {
    // Both values are non-zero and fit in 32 bits, so FRY2X32 loses nothing when its 64-bit slots
    // keep only the low half.
    const uint64_t key = 0x5bd1e995ULL, offset = 0x2545f491ULL;
    Engine e(f.register_engine);
    // Seeding must come first because it rewrites the key and counter, which would wipe out an
    // earlier key or offset. The offset and the key go to different words, so their order does not
    // affect the result.
    e.method.seed64(e.state, seed);
    e.method.key_offset64(e.state, offset);
    e.method.key64(e.state, key);

    // FRY2X32 XORs the two halves of a 64-bit seed: 0x9e3779b97f4a7c15 gives 0x9e3779b9 ^
    // 0x7f4a7c15 = 0xe17d05ac. The 64-bit engines use the seed as it is.
    const uint64_t s = f.word_bits == 64 ? seed : (seed ^ (seed >> 32)) & 0xffffffffULL;
    // The first block after seeding is number 1, not 0.
    Words counter{1, 0, 0, 0};
    Words k{s, fmix(f, s + 1), 0, 0};
    if (f.width == 4) {
      // The four-word engine takes the offset into key[2], so its counter stays at {1, 0, 0, 0}.
      k = {s, qv::fmix64(s + 1), qv::fmix64(s + 2) ^ qv::fmix64(offset), qv::fmix64(s + 3)};
    } else {
      // With only two key words, the offset goes into the upper counter word instead. Seeding left
      // that word at zero, so a plain assignment is enough.
      counter[1] = fmix(f, offset);
    }
    // The stream key enters key[1] for every shape, on top of the value derived from the seed.
    k[1] ^= fmix(f, key);

    for (int block = 0; block < 1500; ++block) {
      const Words expected = reference_block(f, counter, k);
      for (int i = 0; i < f.width; ++i) {
        ASSERT_EQ(native(e, f), expected[i]) << "seed " << seed << " block " << block << " word " << i;
      }
      counter = reference_next_counter(f, counter);
    }
  }
}

// The counter moves on only once the last word of its block has been taken; the all-ones counter
// wraps to zero.
TEST_P(ThreefryEngine, CounterCarriesAcrossWords) {
  const Fry& f = GetParam();
  const uint64_t top = f.word_bits == 64 ? kMax64 : 0xffffffffULL;
  // Each start forces a different carry. On FRY4X64 they lead to {0, 6, 0, 0}, {0, 0, 4, 0} and
  // all zeros; on the two-word engines the last two both wrap to zero.
  const Words starts[] = {{top, 5, 0, 0}, {top, top, 3, 0}, {top, top, top, top}};
  for (Words start : starts) {
    // Words the engine does not have are cleared, since counter_of returns them as zero and the
    // comparisons below cover all four.
    for (int i = f.width; i < 4; ++i)
      start[i] = 0;
    Engine e(f.register_engine);
    const Words key{7, 8, 9, 10};
    set_block_inputs(e, f, start, key);
    for (int i = 0; i < f.width; ++i) {
      EXPECT_EQ(native(e, f), reference_block(f, start, key)[i]);
      // While words of the block remain, the counter still names the block being handed out; after
      // the last word it must already have moved, which is checked after the loop.
      if (i + 1 < f.width) {
        EXPECT_EQ(counter_of(e, f), start);
      }
    }
    const Words next = counter_of(e, f);
    EXPECT_EQ(next, reference_next_counter(f, start));
    EXPECT_EQ(index_of(e, f), 0u);
    // One more draw shows that the carried counter is really used for the next block and not
    // merely stored.
    EXPECT_EQ(native(e, f), reference_block(f, next, key)[0]);
  }
}

// ---- Seeding ----------------------------------------------------------------------------------------

// One call of a seed, key or key-offset slot and what it should leave.
struct SlotCase {
  const char* label;
  Fry engine;
  SlotCall op;
  // Rows for the integer slots use this field and leave double_argument at 0; rows for the double
  // slots do the reverse.
  uint64_t argument;
  double double_argument;
  // The expected code is 2 when the slot has the engine's own word width, 1 for the other width or
  // a double, and 0 for a key that counts as absent. A zero key offset still returns 2 or 1.
  int32_t code;
  // A seed: the value s the key is derived from. A key or offset: the value whose finaliser enters the
  // target word, 0 for no change.
  uint64_t value;
};
void PrintTo(const SlotCase& c, std::ostream* os) {
  *os << c.label;
}

// The case's engine, fresh.
class ThreefrySlot : public ::testing::TestWithParam<SlotCase> {
 protected:
  // The members are initialised in declaration order, and each needs the one before: f refers into
  // c, and e is built from f. Reordering them would read an unset reference.
  const SlotCase& c = GetParam();
  const Fry& f = c.engine;
  Engine e{f.register_engine};
};

// A 32-bit seed given to a 64-bit engine is widened before 1 is added, so 0xffffffff leads to
// 2^32, while FRY2X32 wraps to 0. The folded seed 0x0000000500000003 becomes 5 ^ 3 = 6. A
// fractional seed is not truncated: 1.5 must give 2^52 on FRY2X64 and 2147483647 on FRY2X32.
const SlotCase kSeedCases[] = {
    {"Fry2x64Seed64", kFry2x64, SlotCall::kSeed64, 1, 0, 2, 1},
    {"Fry2x64Seed64AllOnes", kFry2x64, SlotCall::kSeed64, kMax64, 0, 2, kMax64},
    {"Fry2x64Seed32WidensBeforeAdding", kFry2x64, SlotCall::kSeed32, 0xffffffff, 0, 1, 0xffffffff},
    {"Fry2x64SeedDoubleWhole", kFry2x64, SlotCall::kSeedDouble, 0, 12345.0, 1, 12345},
    {"Fry2x64SeedDoubleLarge", kFry2x64, SlotCall::kSeedDouble, 0, 0x1p60, 1, 1ULL << 60},
    {"Fry2x64SeedDoubleMapped", kFry2x64, SlotCall::kSeedDouble, 0, 1.5, 1, 1ULL << 52},
    {"Fry2x32Seed32", kFry2x32, SlotCall::kSeed32, 1, 0, 2, 1},
    {"Fry2x32Seed32AllOnesWraps", kFry2x32, SlotCall::kSeed32, 0xffffffff, 0, 2, 0xffffffff},
    {"Fry2x32Seed64FoldsHalves", kFry2x32, SlotCall::kSeed64, 0x0000000500000003ULL, 0, 1, 6},
    {"Fry2x32SeedDoubleWhole", kFry2x32, SlotCall::kSeedDouble, 0, 12345.0, 1, 12345},
    {"Fry2x32SeedDoubleMapped", kFry2x32, SlotCall::kSeedDouble, 0, 1.5, 1, 2147483647},
    {"Fry4x64Seed64", kFry4x64, SlotCall::kSeed64, 1, 0, 2, 1},
    {"Fry4x64Seed32WidensBeforeAdding", kFry4x64, SlotCall::kSeed32, 0xffffffff, 0, 1, 0xffffffff},
    {"Fry4x64SeedDoubleWhole", kFry4x64, SlotCall::kSeedDouble, 0, 12345.0, 1, 12345},
};

class ThreefrySeed : public ThreefrySlot {};

// Key (s, fmix(s + 1), ...), block 1 next, empty buffer, whatever the state held before.
TEST_P(ThreefrySeed, DerivesKeyAndRestartsAtBlockOne) {
  // Filling the counter, key, output and index with junk proves that seeding sets every one of
  // them. The length is 3 * width words plus one: 56 bytes for FRY2X64, 28 for FRY2X32 and 104 for
  // FRY4X64.
  std::memset(e.state, 0x5a, 3 * f.width * f.word_bits / 8 + f.word_bits / 8);
  EXPECT_EQ(call_slot(e, c.op, c.argument, c.double_argument), c.code);
  const uint64_t seed = c.value;
  Words key{seed, fmix(f, seed + 1), 0, 0};
  if (f.width == 4) key = {seed, qv::fmix64(seed + 1), qv::fmix64(seed + 2), qv::fmix64(seed + 3)};
  EXPECT_EQ(key_of(e, f), key);
  EXPECT_EQ(counter_of(e, f), (Words{1, 0, 0, 0}));
  // The old output must be cleared too, so equal seeds leave equal states whatever was drawn
  // before.
  EXPECT_EQ(output_of(e, f), (Words{}));
  EXPECT_EQ(index_of(e, f), 0u);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ThreefrySeed, ::testing::ValuesIn(kSeedCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- Keys and key offsets ---------------------------------------------------------------------------

double bits_to_double(uint64_t bits) {
  // Both patterns passed here are NaNs whose payload bits matter to the case, so they are built
  // from bits, not taken from a library constant.
  return std::bit_cast<double>(bits);
}

// A double key is truncated toward zero and reduced modulo the word size: 5.9 gives 5, 2^64 + 8192
// gives 8192, and -1.0 gives all ones. Absence is decided before that reduction, so -0.5 and 2^64
// return 1 although they reduce to 0 and change nothing, whereas 0, -0.0 and the NaNs return 0.
// Infinity and values below -2^63 give 2^63.
const SlotCase kKeyCases[] = {
    {"Fry2x64Key32", kFry2x64, SlotCall::kKey32, 5, 0, 1, 5},
    {"Fry2x64Key64", kFry2x64, SlotCall::kKey64, 5, 0, 2, 5},
    {"Fry2x64Key64Zero", kFry2x64, SlotCall::kKey64, 0, 0, 0, 0},
    {"Fry2x64Key32Zero", kFry2x64, SlotCall::kKey32, 0, 0, 0, 0},
    {"Fry2x64KeyDouble", kFry2x64, SlotCall::kKeyDouble, 0, 5.9, 1, 5},
    {"Fry2x64KeyDoubleZero", kFry2x64, SlotCall::kKeyDouble, 0, -0.0, 0, 0},
    {"Fry2x64KeyDoubleMissing", kFry2x64, SlotCall::kKeyDouble, 0, bits_to_double(0xFFFFD10000000000ULL), 0,
     0},
    {"Fry2x64KeyDoubleMissingFamily", kFry2x64, SlotCall::kKeyDouble, 0,
     bits_to_double(0xFFFF000000000001ULL), 0, 0},
    {"Fry2x64KeyDoubleNegative", kFry2x64, SlotCall::kKeyDouble, 0, -1.0, 1, kMax64},
    {"Fry2x64KeyDoubleBelowOne", kFry2x64, SlotCall::kKeyDouble, 0, -0.5, 1, 0},
    {"Fry2x64KeyDoubleUpperHalf", kFry2x64, SlotCall::kKeyDouble, 0, 0x1p63 + 4096, 1, (1ULL << 63) + 4096},
    {"Fry2x64KeyDoubleModulo", kFry2x64, SlotCall::kKeyDouble, 0, 0x1p64 + 8192, 1, 8192},
    {"Fry2x64KeyDoubleWholeModulus", kFry2x64, SlotCall::kKeyDouble, 0, 0x1p64, 1, 0},
    {"Fry2x64KeyDoubleBelowMinus2To63", kFry2x64, SlotCall::kKeyDouble, 0, -(0x1p63 + 2048), 1, 1ULL << 63},
    {"Fry2x64KeyDoubleInfinite", kFry2x64, SlotCall::kKeyDouble, 0, HUGE_VAL, 1, 1ULL << 63},
    {"Fry2x32Key32", kFry2x32, SlotCall::kKey32, 5, 0, 2, 5},
    {"Fry2x32Key64", kFry2x32, SlotCall::kKey64, 5, 0, 1, 5},
    {"Fry2x32Key64HighBitsDropped", kFry2x32, SlotCall::kKey64, (5ULL << 32) | 3, 0, 1, 3},
    {"Fry2x32Key64LowHalfZero", kFry2x32, SlotCall::kKey64, 5ULL << 32, 0, 1, 0},
    {"Fry2x32Key64Zero", kFry2x32, SlotCall::kKey64, 0, 0, 0, 0},
    {"Fry2x32KeyDoubleModulo", kFry2x32, SlotCall::kKeyDouble, 0, 0x1p32 + 7, 1, 7},
    {"Fry2x32KeyDoubleNegative", kFry2x32, SlotCall::kKeyDouble, 0, -1.0, 1, 0xffffffff},
    {"Fry2x32KeyDoubleWholeModulus", kFry2x32, SlotCall::kKeyDouble, 0, 0x1p40, 1, 0},
    {"Fry2x32KeyDoubleMissing", kFry2x32, SlotCall::kKeyDouble, 0, bits_to_double(0xFFFFD10000000000ULL), 0,
     0},
    {"Fry4x64Key32", kFry4x64, SlotCall::kKey32, 5, 0, 1, 5},
    {"Fry4x64Key64", kFry4x64, SlotCall::kKey64, 5, 0, 2, 5},
    {"Fry4x64Key64Zero", kFry4x64, SlotCall::kKey64, 0, 0, 0, 0},
    {"Fry4x64KeyDouble", kFry4x64, SlotCall::kKeyDouble, 0, 5.0, 1, 5},
    {"Fry2x64Offset64", kFry2x64, SlotCall::kOffset64, 7, 0, 2, 7},
    {"Fry2x64Offset32", kFry2x64, SlotCall::kOffset32, 7, 0, 1, 7},
    {"Fry2x64Offset64Zero", kFry2x64, SlotCall::kOffset64, 0, 0, 2, 0},
    {"Fry2x64Offset32Zero", kFry2x64, SlotCall::kOffset32, 0, 0, 1, 0},
    {"Fry2x32Offset32", kFry2x32, SlotCall::kOffset32, 7, 0, 2, 7},
    {"Fry2x32Offset64", kFry2x32, SlotCall::kOffset64, 7, 0, 1, 7},
    {"Fry2x32Offset64HighBitsDropped", kFry2x32, SlotCall::kOffset64, (7ULL << 32) | 9, 0, 1, 9},
    {"Fry2x32Offset64LowHalfZero", kFry2x32, SlotCall::kOffset64, 7ULL << 32, 0, 1, 0},
    {"Fry2x32Offset32Zero", kFry2x32, SlotCall::kOffset32, 0, 0, 2, 0},
    {"Fry4x64Offset64", kFry4x64, SlotCall::kOffset64, 7, 0, 2, 7},
    {"Fry4x64Offset32", kFry4x64, SlotCall::kOffset32, 7, 0, 1, 7},
    {"Fry4x64Offset64Zero", kFry4x64, SlotCall::kOffset64, 0, 0, 2, 0},
};

class ThreefryKey : public ThreefrySlot {};

// A key XORs fmix(k) into key[1]; a key offset replaces counter[1] (two-word engines) or XORs into
// key[2] (FRY4X64). Nothing else moves, so a buffered word is still handed out.
TEST_P(ThreefryKey, ChangesOnlyItsTargetWord) {
  e.method.seed64(e.state, 99);
  native(e, f);  // one word taken: a block is buffered
  // As word numbers, 6 is key[2] of FRY4X64 (4 + 2), 1 is counter[1], and width + 1 is key[1].
  const int target =
      c.op == SlotCall::kOffset32 || c.op == SlotCall::kOffset64 ? (f.width == 4 ? 6 : 1) : f.width + 1;
  // Seeding leaves zero in this word, where replacing and XORing give the same result; a non-zero
  // value tells the two apart.
  if (target == 1) set_word_at(e, f, 1, 0x1234);  // the offset replaces what was there
  Engine before = e;

  EXPECT_EQ(call_slot(e, c.op, c.argument, c.double_argument), c.code);
  uint64_t expected = word_at(before, f, target);
  // A value of 0 expects the old word to stay, even for a replacing offset: counter[1] must still
  // hold 0x1234.
  if (c.value != 0) expected = target == 1 ? fmix(f, c.value) : expected ^ fmix(f, c.value);
  EXPECT_EQ(word_at(e, f, target), expected);
  // Once the target is put back, a comparison of the whole state exposes a change to any other
  // byte, including the buffered output and the index.
  set_word_at(e, f, target, word_at(before, f, target));
  EXPECT_EQ(std::memcmp(e.state, before.state, sizeof e.state), 0) << "another word changed";
}

INSTANTIATE_TEST_SUITE_P(KeysAndOffsets, ThreefryKey, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_P(ThreefryEngine, SameKeyTwiceRestoresTheKey) {
  const Fry& f = GetParam();
  Engine e(f.register_engine);
  e.method.seed64(e.state, 3);
  const Words seeded = key_of(e, f);
  e.method.key64(e.state, 0xabcdef);
  // This check keeps the test honest: a key slot that did nothing would also pass the final
  // comparison. Applying the same key again cancels the first XOR.
  EXPECT_NE(key_of(e, f), seeded);
  e.method.key64(e.state, 0xabcdef);
  EXPECT_EQ(key_of(e, f), seeded);
}

// ---- Draws of the other width -----------------------------------------------------------------------

TEST(Fry2x64Draws, FirstDrawsAfterSeedingWalkBlocksOneAndTwo) {
  Engine e(qv::register_fry2x64);
  e.method.seed64(e.state, 1);
  // Seed 1 gives the key words s = 1 and fmix64(s + 1) = fmix64(2).
  const Words key{1, qv::fmix64(2)};
  const Words block1 = reference_block(kFry2x64, {1, 0}, key);
  const Words block2 = reference_block(kFry2x64, {2, 0}, key);
  EXPECT_EQ(e.method.next64(e.state), block1[0]);
  EXPECT_EQ(e.method.next64(e.state), block1[1]);
  EXPECT_EQ(e.method.next64(e.state), block2[0]);
  // A key applied now leaves the buffered word; block 3 is the first under the new key.
  e.method.key64(e.state, 5);
  EXPECT_EQ(key_of(e, kFry2x64)[1], qv::fmix64(2) ^ qv::fmix64(5));
  EXPECT_EQ(e.method.next64(e.state), block2[1]);
  // The key is read back from the state at this point, so the reference for block 3 includes the
  // key applied in the middle of block 2.
  EXPECT_EQ(e.method.next64(e.state), reference_block(kFry2x64, {3, 0}, key_of(e, kFry2x64))[0]);
}

// next32 of a 64-bit engine takes the high half of one whole native word.
TEST(ThreefryDraws, Next32OfA64BitEngineTakesTheHighHalfOfAWord) {
  for (const Fry& f : {kFry2x64, kFry4x64}) {
    Engine e(f.register_engine);
    e.method.seed64(e.state, 11);
    const Words block = reference_block(f, {1, 0, 0, 0}, key_of(e, f));
    for (int i = 0; i < f.width; ++i)
      EXPECT_EQ(e.method.next32(e.state), block[i] >> 32) << f.name;
    // The counter reaches 2 after just width calls, which shows that the low half of each word is
    // dropped and not saved for the next next32.
    EXPECT_EQ(counter_of(e, f), (Words{2, 0, 0, 0}));
    EXPECT_EQ(e.method.next32(e.state), reference_block(f, {2, 0, 0, 0}, key_of(e, f))[0] >> 32);
  }
}

// next64 of FRY2X32 joins two native words, high first, across a block boundary when index is 1.
TEST(Fry2x32Draws, Next64JoinsTwoWordsAcrossBlocks) {
  Engine e(qv::register_fry2x32);
  e.method.seed32(e.state, 1);
  const Words key = key_of(e, kFry2x32);
  const Words block1 = reference_block(kFry2x32, {1, 0}, key);
  const Words block2 = reference_block(kFry2x32, {2, 0}, key);
  EXPECT_EQ(e.method.next32(e.state), block1[0]);
  // The earlier next32 left one word in block 1, so this draw has to finish that block and open
  // the next. Words holds each 32-bit value in 64 bits, so the shift loses nothing.
  EXPECT_EQ(e.method.next64(e.state), block1[1] << 32 | block2[0]);
  // Index 1 confirms that only one word of block 2 was used.
  EXPECT_EQ(index_of(e, kFry2x32), 1u);
}

// ---- Seeking ----------------------------------------------------------------------------------------

void seek(Engine& e, const Fry& f, uint64_t position) {
  // Seeking goes through the slot of the engine's own width; for FRY2X32 the position is cut to 32
  // bits, so callers stay within that range.
  if (f.word_bits == 64) {
    e.method.seek64(e.state, position);
  } else {
    e.method.seek32(e.state, static_cast<uint32_t>(position));
  }
}

// Position p is native word p since seeding: block 1 + p / W (the first block after seeding is block 1),
// word p mod W. Counter words other than the first keep their values, and the output index stays inside
// the buffer.
TEST_P(ThreefryEngine, SeekPositionsOnWordsOfTheBlockStream) {
  const Fry& f = GetParam();
  Engine e(f.register_engine);
  e.method.seed64(e.state, 21);
  e.method.key_offset64(e.state, 4);
  e.method.key64(e.state, 6);
  // The counter and key are captured after the offset and key are applied, so the references built
  // from them carry both.
  const Words base = counter_of(e, f);
  const Words key = key_of(e, f);
  auto block_at = [&](uint64_t first_word) {
    Words counter = base;
    counter[0] = first_word;
    return reference_block(f, counter, key);
  };

  const uint64_t top = f.word_bits == 64 ? kMax64 : 0xffffffffULL;
  std::vector<uint64_t> positions;
  for (uint64_t p = 0; p < 3 * static_cast<uint64_t>(f.width); ++p)
    positions.push_back(p);
  // The highest positions check that adding 1 to the block number does not overflow: for FRY2X64
  // the top position is block 2^63, word 1, and for FRY4X64 it is block 2^62, word 3.
  positions.push_back(top);
  positions.push_back(top - 1);
  for (const uint64_t p : positions) {
    seek(e, f, p);
    // With four words per block, position 5 is block 1 + 5 / 4 = 2, word 1.
    const uint64_t block = 1 + p / f.width, word = p % f.width;
    EXPECT_EQ(index_of(e, f), word) << "position " << p;
    Words expected_counter = base;
    expected_counter[0] = block;
    EXPECT_EQ(counter_of(e, f), expected_counter) << "position " << p;
    EXPECT_EQ(native(e, f), block_at(block)[word]) << "position " << p;
    // A second draw shows that the buffer was filled by the seek: after the last word of a block
    // it must come from the following block, otherwise from the same one.
    const Words next_block =
        word + 1 < static_cast<uint64_t>(f.width) ? block_at(block) : block_at(block + 1);
    EXPECT_EQ(native(e, f), next_block[(word + 1) % f.width]) << "after position " << p;
  }
}

// Seeking to p gives what the p-th draw after seeding gives (counted from 0), on a keyed stream with a
// key offset; skipping n words equals n draws, from any output index, across a counter carry.
TEST_P(ThreefryEngine, SeekAndSkipMatchDrawing) {
  const Fry& f = GetParam();
  Engine drawn(f.register_engine), moved(f.register_engine);
  for (Engine* e : {&drawn, &moved}) {
    e->method.seed64(e->state, 77);
    e->method.key_offset64(e->state, 3);
    e->method.key64(e->state, 9);
  }
  // The 40 recorded words cover the furthest position used below, which is 39 for the seeks and 5
  // + 30 = 35 for the skips.
  std::vector<uint64_t> words;
  for (int i = 0; i < 40; ++i)
    words.push_back(native(drawn, f));
  for (uint64_t p : {0, 1, 2, 3, 4, 5, 7, 8, 19, 39}) {
    seek(moved, f, p);
    EXPECT_EQ(native(moved, f), words[p]) << "seek " << p;
  }
  // Each pair is the number of words drawn first and the number skipped. They include an empty
  // skip, skips that start in the middle of a block and skips that cross several blocks.
  const uint64_t skips[][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {1, 4}, {3, 5}, {2, 13}, {5, 30}};
  for (const auto& [before, n] : skips) {
    // Seeking to 0 rewinds the same engine and keeps its key and offset, so every pair starts from
    // the same stream.
    seek(moved, f, 0);
    for (uint64_t i = 0; i < before; ++i)
      native(moved, f);
    ASSERT_TRUE(qv::skip_native_words(moved.method, moved.state, n));
    EXPECT_EQ(native(moved, f), words[before + n]) << before << " then " << n;
  }
}

// A skip past the top of the first counter word carries into the next one, as drawing does.
TEST_P(ThreefryEngine, SkipCarriesAcrossCounterWords) {
  const Fry& f = GetParam();
  Engine e(f.register_engine);
  e.method.seed64(e.state, 5);
  e.method.key_offset64(e.state, 3);
  const Words base = counter_of(e, f);
  const Words key = key_of(e, f);
  // The mask is 128 bits wide so that it can be applied to the wide block number without narrowing
  // it first.
  const unsigned __int128 word_mask = f.word_bits == 64 ? kMax64 : 0xffffffffULL;
  const uint64_t top = f.word_bits == 64 ? kMax64 : 0xffffffffULL;
  seek(e, f, top);
  ASSERT_TRUE(qv::skip_native_words(e.method, e.state, kMax64));
  // Native word number (1 + top / W) * W + top % W + 2^64 - 1, counted from block 0.
  const unsigned __int128 position =
      static_cast<unsigned __int128>(1 + top / f.width) * f.width + top % f.width + kMax64;
  // For FRY2X64 the position is 2^64 + 1 + 2^64 - 1 = 2^65, so the block is 2^64: word 0 of the
  // counter becomes 0 and 1 is carried. For FRY2X32 the block is 2^63 + 2^31, which leaves 2^31 in
  // the first word and adds 2^31 to the second.
  const unsigned __int128 block = position / f.width;
  Words expected = base;
  expected[0] = static_cast<uint64_t>(block & word_mask);
  // The part of the block number above the first word is added to what the counter already held,
  // since a two-word engine keeps its key offset there; the mask wraps the sum to the engine's
  // word size.
  expected[1] = static_cast<uint64_t>((base[1] + (block >> f.word_bits)) & word_mask);
  EXPECT_EQ(counter_of(e, f), expected);
  EXPECT_EQ(native(e, f), reference_block(f, expected, key)[static_cast<size_t>(position % f.width)]);
}

// This single instantiation runs every TEST_P of ThreefryEngine for all three engines, including
// those defined between the other suites, so a new engine only has to be added to kAllFry.
INSTANTIATE_TEST_SUITE_P(Engines, ThreefryEngine, ::testing::ValuesIn(kAllFry),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qvtest
