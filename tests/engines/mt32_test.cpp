// The Mersenne Twister engines MT1998, MT32, MTHYBRID and MT64: known answers against the standard
// library's twisters, seeding, keys, byte-string seeding, the conversion slots and the descriptor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <random>
#include <sstream>
#include <vector>

#include "core/host_context.h"
#include "engines/key_hash.h"
#include "engines/rng_method.h"
#include "host/reference_host.h"
#include "stream/seed_slots.h"
#include "support/engine_fixture.h"

namespace {

using qv::RegisterFn;
using qv::RngMethod;

// The engines' state layouts.
struct Mt32State {
  // 624 words of 4 bytes fill the first 2496 bytes, so the index sits at byte offset 2496 and the
  // layout ends at 2500.
  uint32_t mt[624];
  // Position of the next word to draw. 0 draws mt[0] and leaves 1; 624 means that all words are
  // used up and the next draw regenerates them first.
  int32_t index;
};
struct Mt64State {
  // 312 words of 8 bytes also take 2496 bytes, so the index has the same offset as in the 32-bit
  // layout and the byte-string tests can treat both alike.
  uint64_t mt[312];
  // Counts 64-bit words, so the used-up position is 312. The 8-byte alignment of the words pads
  // the layout to 2504 bytes.
  int32_t index;
};

// The tests' engine wrapper with the twisters' layouts at hand.
struct Engine : qvtest::Engine {
  using qvtest::Engine::Engine;
  // Valid only for an engine registered as MT1998, MT32 or MTHYBRID; the 64-bit engine needs
  // mt64(), since the word size and the range of the index differ.
  Mt32State& mt32() { return view<Mt32State>(); }
  Mt64State& mt64() { return view<Mt64State>(); }
  // The default of 2504 covers the larger layout with its index. For the 32-bit engines it takes
  // in 4 bytes past their 2500, so comparing two engines also needs those bytes to agree.
  std::vector<unsigned char> bytes(int count = 2504) const { return qvtest::Engine::bytes(count); }
};

// A standard-library twister that continues from the given words (next draw regenerates).
template <class Twister, class Word, size_t N>
Twister twister_from_words(const Word (&words)[N]) {
  // The text form of a standard twister is its state words in decimal, separated by spaces, which
  // is the portable way to load a state that no seed produces.
  std::stringstream text;
  for (Word w : words)
    text << w << ' ';
  // libstdc++ stores its read position after the words. Position N says that every word is used,
  // which matches an engine whose index is 624 or 312.
  text << N;
  Twister twister;
  text >> twister;
  return twister;
}

// The word whose tempering gives y.
uint32_t untemper(uint32_t y) {
  // Tempering ends with this step, so it is undone first. It is its own inverse: a second shift by
  // 18 would move the bits 36 places, out of the word.
  y ^= y >> 18;
  // Also its own inverse. The lowest set bit of the mask is bit 17, and another shift by 15 takes
  // it to bit 32, so nothing is left to correct.
  y ^= (y << 15) & 0xefc60000;
  uint32_t x = y;
  // The shift by 7 overlaps itself, so the inverse is found from the low end. The low 7 bits of x
  // are right at the start and each round settles 7 more: 14, 21, 28, then all 32 after the
  // fourth. The fifth changes nothing.
  for (int round = 0; round < 5; ++round)
    x = y ^ ((x << 7) & 0x9d2c5680);
  y = x;
  // The same idea from the top for the shift by 11: 11 bits are right at the start, 22 after one
  // round and all 32 after two.
  for (int round = 0; round < 3; ++round)
    x = y ^ (x >> 11);
  return x;
}

// ---- Known answers ------------------------------------------------------------------------------

TEST(MersenneKnownAnswers, Mt32Seeded5489IsTheStandardMt19937) {
  Engine engine(qv::register_mt32);
  // 5489 is also the default seed of std::mt19937. The reference is seeded on its own, so this
  // checks the 2002 initialisation as well as the recurrence.
  engine.method.seed32(engine.state, 5489);
  std::mt19937 reference(5489);
  // 100000 draws pass through 161 blocks of 624 words, so errors at the seam between blocks would
  // show.
  for (int i = 0; i < 100000; ++i)
    ASSERT_EQ(engine.method.next32(engine.state), reference()) << "output " << i;
  // Both generators continue from where the loop above stopped, so this also shows that uniform
  // takes one 32-bit output per call. Scaling by 2^-32 is exact in a double, which allows EQ.
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(engine.method.uniform(engine.state), reference() * 0x1p-32) << "uniform " << i;
  }
}

TEST(MersenneKnownAnswers, Mt1998Seeded4357GivesThe1998Sequence) {
  Engine engine(qv::register_mt1998);
  engine.method.seed32(engine.state, 4357);
  // std::mt19937 offers only the 2002 initialisation, so the reference gets the engine's own
  // words. They must be copied before the first draw, because that draw regenerates them in place.
  std::mt19937 reference = twister_from_words<std::mt19937>(engine.mt32().mt);
  // The reference starts from the engine's words and would share any error in the seeding. These
  // literal values are what ties the 1998 initialisation down.
  const uint32_t published[4] = {3510405877u, 4290933890u, 2191955339u, 564929546u};
  for (uint32_t expected : published) {
    const uint32_t got = engine.method.next32(engine.state);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(got, reference());
  }
  for (int i = 0; i < 100000; ++i)
    ASSERT_EQ(engine.method.next32(engine.state), reference()) << "output " << i;
}

TEST(MersenneKnownAnswers, Mt64Seeded5489IsTheStandardMt19937_64) {
  Engine engine(qv::register_mt64);
  engine.method.seed64(engine.state, 5489);
  std::mt19937_64 reference(5489);
  // The reference's first output is held back because next32 below uses up a whole 64-bit output
  // and returns its high half. The loop then begins at the second output on both sides.
  const uint64_t first = reference();
  EXPECT_EQ(engine.method.next32(engine.state), static_cast<uint32_t>(first >> 32));
  for (int i = 0; i < 100000; ++i)
    ASSERT_EQ(engine.method.next64(engine.state), reference()) << "output " << i;
}

// The unrolled regeneration must equal the sequential one from any state, not only seeded ones.
TEST(MersenneKnownAnswers, RegenerationOfArbitraryStatesMatchesTheStandardTwisters) {
  // A fixed seed makes the arbitrary states the same on every run. That matters for the 32-bit
  // engine, which skips a zero output where the reference would return it.
  std::mt19937_64 fill(99);
  for (int trial = 0; trial < 8; ++trial) {
    Engine narrow(qv::register_mt32);
    for (uint32_t& w : narrow.mt32().mt)
      w = static_cast<uint32_t>(fill());
    // Marks the words as used up, so that the first draw regenerates them. Without it the engine
    // would start at another position than the reference, which is loaded as fully used.
    narrow.mt32().index = 624;
    std::mt19937 reference32 = twister_from_words<std::mt19937>(narrow.mt32().mt);
    // 2000 draws need four regenerations, before draws 0, 624, 1248 and 1872. The later ones work
    // on words the engine made itself.
    for (int i = 0; i < 2000; ++i)
      ASSERT_EQ(narrow.method.next32(narrow.state), reference32()) << trial;

    Engine wide(qv::register_mt64);
    for (uint64_t& w : wide.mt64().mt)
      w = fill();
    wide.mt64().index = 312;
    std::mt19937_64 reference64 = twister_from_words<std::mt19937_64>(wide.mt64().mt);
    // 1000 draws again need four regenerations, as a block holds 312 words here.
    for (int i = 0; i < 1000; ++i)
      ASSERT_EQ(wide.method.next64(wide.state), reference64()) << trial;
  }
}

// ---- Seeding ------------------------------------------------------------------------------------

TEST(MersenneSeeding, HybridChoosesTheInitialisationByTheLow13Bits) {
  struct Case {
    uint32_t seed;
    RegisterFn same_as;
  };
  // A seed with a nonzero remainder modulo 8192 takes the 1998 form, a multiple of 8192 the 2002
  // form. 5489 and 8193 leave 5489 and 1; 8192 and 3 * 8192 = 24576 leave 0.
  const Case cases[] = {{5489, qv::register_mt1998},
                        {8192, qv::register_mt32},
                        {8193, qv::register_mt1998},
                        {3u << 13, qv::register_mt32}};
  for (const Case& c : cases) {
    Engine hybrid(qv::register_mthybrid);
    Engine other(c.same_as);
    hybrid.method.seed32(hybrid.state, c.seed);
    other.method.seed32(other.state, c.seed);
    // Comparing the raw bytes covers the words and the index together, with no draw in between.
    EXPECT_EQ(hybrid.bytes(), other.bytes()) << "seed " << c.seed;
  }
}

// Pairs a double with the integer seed it must be equivalent to. Seed is uint32_t or uint64_t, to
// fit the integer slot that the case is compared with.
template <class Seed>
struct DoubleSeedCase {
  double value;
  Seed seed;
};

// Each double seed leaves the state that its integer seed leaves through the integer slot given.
template <class Seed, class SeedFn>
void expect_double_seeds_as(RegisterFn registration, SeedFn RngMethod::*integer_seed,
                            std::initializer_list<DoubleSeedCase<Seed>> cases) {
  for (const DoubleSeedCase<Seed>& c : cases) {
    Engine from_double(registration);
    Engine from_integer(registration);
    // Code 1 marks a seed that was converted on the way in. The slot of the engine's own width
    // answers 2 instead, as the wrapper tests check.
    EXPECT_EQ(from_double.method.seed_double(from_double.state, c.value), 1);
    (from_integer.method.*integer_seed)(from_integer.state, c.seed);
    EXPECT_EQ(from_double.bytes(), from_integer.bytes()) << c.value;
  }
}

TEST(MersenneSeeding, WrappersFoldAndConvertTheSeed) {
  for (RegisterFn registration : {qv::register_mt1998, qv::register_mt32, qv::register_mthybrid}) {
    Engine folded(registration);
    Engine direct(registration);
    // A 64-bit seed is folded by xor of its halves: 5 ^ 7 = 2. The state must therefore equal that
    // of seed32(2), while the result code 1 tells that the seed was converted.
    EXPECT_EQ(folded.method.seed64(folded.state, (uint64_t{5} << 32) | 7), 1);
    EXPECT_EQ(direct.method.seed32(direct.state, 2), 2);
    EXPECT_EQ(folded.bytes(), direct.bytes());
    // Seeding leaves all words marked as used, so the first draw regenerates before it returns
    // anything.
    EXPECT_EQ(folded.mt32().index, 624);
    // Whole numbers up to 4294967295 pass unchanged. 1.5 is not whole and 2^40 does not fit in 32
    // bits; they map to 2147483647 and 1. The seed type is spelled out because it cannot be
    // deduced from nested braces.
    expect_double_seeds_as<uint32_t>(
        registration, &RngMethod::seed32,
        {{12345.0, 12345}, {1.5, 2147483647}, {4294967295.0, 4294967295u}, {0x1p40, 1}});
  }
}

TEST(MersenneSeeding, Mt64WrappersAndDoubles) {
  Engine narrow(qv::register_mt64);
  Engine wide(qv::register_mt64);
  // The codes swap roles for the 64-bit engine: seed32 is the converting wrapper with code 1 and
  // seed64 the native slot with code 2. A 32-bit seed is widened, so both leave the same state.
  EXPECT_EQ(narrow.method.seed32(narrow.state, 5489), 1);
  EXPECT_EQ(wide.method.seed64(wide.state, 5489), 2);
  EXPECT_EQ(narrow.bytes(), wide.bytes());
  EXPECT_EQ(wide.mt64().index, 312);
  // 18446744073709549568 is 2^64 - 2048, the largest double below 2^64, and still passes
  // unchanged. 2^64 itself is out of range and maps to 1.
  expect_double_seeds_as<uint64_t>(qv::register_mt64, &RngMethod::seed64,
                                   {{0x1p63, uint64_t{1} << 63},
                                    {18446744073709549568.0, 0xfffffffffffff800ULL},
                                    {0x1p64, 1},
                                    {12345.0, 12345}});
}

// A zero seed through any wrapper takes the automatic seed, here forced through the host's store.
TEST(MersenneSeeding, ZeroSeedTakesTheAutomaticSeed) {
  // Must stay in scope while the engines are seeded, since the automatic seed is looked up through
  // the host it installs.
  qvtest::InstalledHost installed;
  installed.host.set_double(u"qvbug.RNGSEED", 777);
  // The missing value is a NaN told by its exact bits, so it is built by copying the pattern and
  // not by arithmetic.
  const double missing = [] {
    const uint64_t bits = 0xffffd10000000000ULL;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }();
  for (RegisterFn registration :
       {qv::register_mt1998, qv::register_mt32, qv::register_mthybrid, qv::register_mt64}) {
    Engine forced(registration);
    // One slot serves all four engines: the high half of 777 is zero, so the 32-bit engines fold
    // it to 0 ^ 777 = 777.
    forced.method.seed64(forced.state, 777);
    using Seeding = int32_t (*)(const RngMethod& m, void* state);
    // Lambdas without captures convert to plain function pointers, which lets the four slots share
    // one table. The negative double counts as a request for the automatic seed, like zero.
    const Seeding seedings[] = {
        [](const RngMethod& m, void* state) { return m.seed32(state, 0); },
        [](const RngMethod& m, void* state) { return m.seed64(state, 0); },
        [](const RngMethod& m, void* state) { return m.seed_double(state, 0.0); },
        [](const RngMethod& m, void* state) { return m.seed_double(state, -2.0); },
    };
    for (Seeding seeding : seedings) {
      // A fresh engine for each path, so that a slot which did nothing could not pass on the state
      // left by the one before.
      Engine automatic(registration);
      seeding(automatic.method, automatic.state);
      EXPECT_EQ(automatic.bytes(), forced.bytes()) << forced.method.name;
    }
    // Kept out of the table because a lambda using the local value would need a capture and would
    // no longer convert to a function pointer.
    Engine from_missing(registration);
    from_missing.method.seed_double(from_missing.state, missing);
    EXPECT_EQ(from_missing.bytes(), forced.bytes()) << forced.method.name;
  }
}

// The 1998 initialisation of the word 0 would be the all-zero state; MT1998 takes the 2002 form for it,
// which is std::mt19937 seeded with 0.
TEST(MersenneSeeding, Mt1998NeverStartsFromTheZeroState) {
  Engine engine(qv::register_mt1998);
  // The seed as a whole is not zero, so the automatic seed stays out of it; only the folding gives
  // 5 ^ 5 = 0. This is how the word 0 reaches the initialisation.
  engine.method.seed64(engine.state, 0x0000000500000005ULL);
  std::mt19937 reference(0);
  for (int i = 0; i < 2000; ++i)
    ASSERT_EQ(engine.method.next32(engine.state), reference());
}

// States with no recurrence bits left (only reachable by writing the state directly) still draw.
TEST(MersenneSeeding, ZeroStatesDoNotHang) {
  Engine narrow(qv::register_mt32);
  // Only the index is written, so the test relies on the wrapper's storage starting as zeros. The
  // plain recurrence turns zeros into zeros, and a draw that skips zero outputs would then search
  // without end.
  narrow.mt32().index = 624;
  EXPECT_NE(narrow.method.next32(narrow.state), 0u);
  Engine wide(qv::register_mt64);
  wide.mt64().index = 312;
  const double u = wide.method.uniform(wide.state);
  // The open interval must hold even here, where a plain conversion of a zero output would give
  // exactly 0.
  EXPECT_GT(u, 0.0);
  EXPECT_LT(u, 1.0);
}

// ---- Draws and conversions -----------------------------------------------------------------------

TEST(MersenneDraws, Next64JoinsTwoOutputsHighFirst) {
  Engine joined(qv::register_mt32);
  Engine single(qv::register_mt32);
  joined.method.seed32(joined.state, 77);
  single.method.seed32(single.state, 77);
  // Held in 64 bits so that the shift by 32 below keeps the whole word.
  const uint64_t high = single.method.next32(single.state);
  const uint64_t low = single.method.next32(single.state);
  EXPECT_EQ(joined.method.next64(joined.state), high << 32 | low);
}

TEST(MersenneDraws, ConversionSlotsOfChosenOutputs) {
  struct Case {
    const char* slot;
    // A pointer to the slot member, so that one loop can call each conversion on the engine's own
    // method table.
    qv::UniformFn RngMethod::*convert;
    // The 32-bit output the conversion is to see, that is, the word after tempering.
    uint32_t output;
    double expected;
  };
  // With x the output, the redraw, scaled and co forms give x * 2^-32, mid gives (x + 0.5) * 2^-32
  // and oc (x + 1) * 2^-32. The cc cases show an odd x rounded up: 3 counts as 4, and 0xffffffff
  // as 2^32, which gives exactly 1. The native form uses a factor just below 2^-32. All expected
  // values are compared exactly.
  const Case cases[] = {
      {"uniform", &RngMethod::uniform, 3, 3 * 0x1p-32},
      {"u32_redraw", &RngMethod::u32_redraw, 0xffffffff, 1 - 0x1p-32},
      {"uniform_scaled", &RngMethod::uniform_scaled, 1, 0x1p-32},
      {"u32_co", &RngMethod::u32_co, 2, 0x1p-31},
      {"u32_cc odd", &RngMethod::u32_cc, 3, 4 * 0x1p-32},
      {"u32_cc top", &RngMethod::u32_cc, 0xffffffff, 1.0},
      {"u32_mid", &RngMethod::u32_mid, 1, 1.5 * 0x1p-32},
      {"u32_oc", &RngMethod::u32_oc, 0xffffffff, 1.0},
      {"uniform_native32", &RngMethod::uniform_native32, 0xffffffff, 0xffffffff * 0x1.fffffffffffffp-33},
  };
  for (const Case& c : cases) {
    Engine engine(qv::register_mthybrid);
    // Tempering turns this word back into the chosen output, and index 0 makes it the next one
    // drawn, with no regeneration that would overwrite it.
    engine.mt32().mt[0] = untemper(c.output);
    engine.mt32().index = 0;
    EXPECT_EQ((engine.method.*c.convert)(engine.state), c.expected) << c.slot;
    // Each conversion must use exactly one word for these outputs.
    EXPECT_EQ(engine.mt32().index, 1) << c.slot;
  }
}

TEST(MersenneDraws, ZeroOutputIsSkipped) {
  Engine engine(qv::register_mt32);
  // Tempering maps 0 to 0, so this word stands for a zero output. It is passed over, the next word
  // gives 9, and the index moves by two, from 5 to 7.
  engine.mt32().mt[5] = 0;
  engine.mt32().mt[6] = untemper(9);
  engine.mt32().index = 5;
  EXPECT_EQ(engine.method.next32(engine.state), 9u);
  EXPECT_EQ(engine.mt32().index, 7);
}

// ---- Keys ---------------------------------------------------------------------------------------

template <class Word, size_t N>
void hash_words(Word (&words)[N], uint64_t tag, uint64_t key) {
  // Independent model of keying: each word is replaced by the hash of its position, a tag and the
  // key, with the old word as the hash's seed. The words do not depend on each other.
  for (size_t i = 0; i < N; ++i) {
    // The casts cut the key to the word size. For a 32-bit engine the key 2^32 therefore enters as
    // 0.
    const Word block[3] = {static_cast<Word>(i), static_cast<Word>(tag), static_cast<Word>(key)};
    // The lengths differ in unit: 12 is the size of the 32-bit block in bytes, 3 is the number of
    // words in the 64-bit block. Only the branch that fits the word type is compiled.
    if constexpr (sizeof(Word) == 4) {
      words[i] = qv::key_hash32(block, 12, words[i]);
    } else {
      words[i] = qv::key_hash64(block, 3, words[i]);
    }
  }
}

// One call on a key slot with its expected effect. If hashes is false the state must stay
// untouched, and tag and key are not used.
struct KeyCase {
  const char* call;
  int32_t (*apply)(const RngMethod& method, void* state);
  // 0 means that no key was applied, 2 that the slot took the key in its own width, 1 that the key
  // was converted first.
  int32_t result;
  bool hashes;
  // 15 for the key slots and 255 for the key_offset slots, so the same key gives different states
  // through the two families.
  uint64_t tag;
  uint64_t key;
};

template <class State>
void check_key_cases(RegisterFn registration, const std::vector<KeyCase>& cases) {
  for (const KeyCase& c : cases) {
    Engine engine(registration);
    engine.method.seed32(engine.state, 4242);
    auto& state = *reinterpret_cast<State*>(engine.state);
    // A position in the middle of the block. If keying reset the index to 0 or to the end, the
    // comparison below would catch it.
    state.index = 17;
    // Copied after the index is set and before the call, since the call changes the words in
    // place.
    State expected = state;
    if (c.hashes) hash_words(expected.mt, c.tag, c.key);
    EXPECT_EQ(c.apply(engine.method, engine.state), c.result) << c.call;
    // Compares index and words at once: keying may change the words but must not move the
    // position.
    EXPECT_EQ(std::memcmp(&state, &expected, sizeof state), 0) << c.call;
  }
}

// At namespace scope so that the lambdas in the key tables can use it without a capture.
const double kMissing = [] {
  const uint64_t bits = 0xffffd10000000000ULL;
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}();
// An ordinary NaN with other bits than the missing value. As a key it is ignored in the same way.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Doubles lose their fraction and are reduced modulo 2^32: 2^32 + 5.75 gives 5, and -1 gives
// 0xffffffff. A key that becomes 0 only by reduction returns 1 but hashes nothing. The offset
// slots differ: key_offset64 tests the full 64 bits for zero, so 2^32 is still hashed, with key 0,
// and an offset of 0 returns the slot's usual code and not 0.
TEST(MersenneKeys, ThirtyTwoBitKeySlots) {
  // clang-format off
  check_key_cases<Mt32State>(qv::register_mthybrid, {
      {"key32(0)", [](const RngMethod& m, void* s) { return m.key32(s, 0); }, 0, false, 0, 0},
      {"key32(5)", [](const RngMethod& m, void* s) { return m.key32(s, 5); }, 2, true, 15, 5},
      {"key64(0)", [](const RngMethod& m, void* s) { return m.key64(s, 0); }, 0, false, 0, 0},
      {"key64(2^32)", [](const RngMethod& m, void* s) { return m.key64(s, uint64_t{1} << 32); }, 1, false, 0, 0},
      {"key64(2^32+5)", [](const RngMethod& m, void* s) { return m.key64(s, (uint64_t{1} << 32) + 5); }, 1, true, 15, 5},
      {"key_double(missing)", [](const RngMethod& m, void* s) { return m.key_double(s, kMissing); }, 0, false, 0, 0},
      {"key_double(0)", [](const RngMethod& m, void* s) { return m.key_double(s, 0.0); }, 0, false, 0, 0},
      {"key_double(NaN)", [](const RngMethod& m, void* s) { return m.key_double(s, kNaN); }, 0, false, 0, 0},
      {"key_double(2^32)", [](const RngMethod& m, void* s) { return m.key_double(s, 0x1p32); }, 1, false, 0, 0},
      {"key_double(2^32+5.75)", [](const RngMethod& m, void* s) { return m.key_double(s, 0x1p32 + 5.75); }, 1, true, 15, 5},
      {"key_double(-1)", [](const RngMethod& m, void* s) { return m.key_double(s, -1.0); }, 1, true, 15, 0xffffffff},
      {"key_offset32(0)", [](const RngMethod& m, void* s) { return m.key_offset32(s, 0); }, 2, false, 0, 0},
      {"key_offset32(5)", [](const RngMethod& m, void* s) { return m.key_offset32(s, 5); }, 2, true, 255, 5},
      {"key_offset64(0)", [](const RngMethod& m, void* s) { return m.key_offset64(s, 0); }, 1, false, 0, 0},
      {"key_offset64(2^32)", [](const RngMethod& m, void* s) { return m.key_offset64(s, uint64_t{1} << 32); }, 1, true, 255, 0},
      {"key_offset64(5)", [](const RngMethod& m, void* s) { return m.key_offset64(s, 5); }, 1, true, 255, 5},
  });
  // clang-format on
}

// Here the 64-bit slots return 2 and the 32-bit ones 1. Doubles are reduced modulo 2^64: -2^63 -
// 4096 becomes 2^63 - 4096, and 2^64 + 4096 becomes 4096. The offsets of 4096 are used because
// doubles of this size can hold them exactly. Infinity is ignored like a missing value.
TEST(MersenneKeys, Mt64KeySlots) {
  // clang-format off
  check_key_cases<Mt64State>(qv::register_mt64, {
      {"key32(0)", [](const RngMethod& m, void* s) { return m.key32(s, 0); }, 0, false, 0, 0},
      {"key32(5)", [](const RngMethod& m, void* s) { return m.key32(s, 5); }, 1, true, 15, 5},
      {"key64(0)", [](const RngMethod& m, void* s) { return m.key64(s, 0); }, 0, false, 0, 0},
      {"key64(2^40)", [](const RngMethod& m, void* s) { return m.key64(s, uint64_t{1} << 40); }, 2, true, 15, uint64_t{1} << 40},
      {"key_double(missing)", [](const RngMethod& m, void* s) { return m.key_double(s, kMissing); }, 0, false, 0, 0},
      {"key_double(inf)", [](const RngMethod& m, void* s) { return m.key_double(s, INFINITY); }, 0, false, 0, 0},
      {"key_double(2^64)", [](const RngMethod& m, void* s) { return m.key_double(s, 0x1p64); }, 1, false, 0, 0},
      {"key_double(-1)", [](const RngMethod& m, void* s) { return m.key_double(s, -1.0); }, 1, true, 15, ~uint64_t{0}},
      {"key_double(2^63)", [](const RngMethod& m, void* s) { return m.key_double(s, 0x1p63); }, 1, true, 15, uint64_t{1} << 63},
      {"key_double(-2^63-4096)", [](const RngMethod& m, void* s) { return m.key_double(s, -0x1p63 - 4096); }, 1, true, 15, (uint64_t{1} << 63) - 4096},
      {"key_double(2^64+4096)", [](const RngMethod& m, void* s) { return m.key_double(s, 0x1p64 + 4096); }, 1, true, 15, 4096},
      {"key_offset32(0)", [](const RngMethod& m, void* s) { return m.key_offset32(s, 0); }, 1, false, 0, 0},
      {"key_offset32(7)", [](const RngMethod& m, void* s) { return m.key_offset32(s, 7); }, 1, true, 255, 7},
      {"key_offset64(0)", [](const RngMethod& m, void* s) { return m.key_offset64(s, 0); }, 2, false, 0, 0},
      {"key_offset64(7)", [](const RngMethod& m, void* s) { return m.key_offset64(s, 7); }, 2, true, 255, 7},
  });
  // clang-format on
}

// ---- Byte-string seeding ---------------------------------------------------------------------------

std::vector<uint64_t> words64(const Engine& engine) {
  std::vector<uint64_t> words(312);
  // 2496 bytes are the generator words alone, without the index. The 32-bit engines are read as
  // pairs of words.
  std::memcpy(words.data(), engine.state, 2496);
  return words;
}

TEST(MersenneSeedBytes, ShortStringExtendsByTheFinaliserChain) {
  const char source[3] = {0x11, 0x12, 0x13};
  for (RegisterFn registration : {qv::register_mt32, qv::register_mt64}) {
    Engine engine(registration);
    engine.method.seed32(engine.state, 1);
    // A marker in the first byte of the index, set after seeding. It must survive seed_bytes,
    // which writes the generator bytes only.
    engine.state[2496] = 0x2a;  // the position word that follows the generator bytes
    EXPECT_EQ(engine.method.seed_bytes(engine.state, source, 3, 0), 4);
    const std::vector<uint64_t> words = words64(engine);
    // The three bytes fill the low end of the first 64-bit word in little-endian order and the
    // rest of that word is zero.
    EXPECT_EQ(words[0], 0x131211u);
    // With one word given, each later word is the finaliser applied to the word just before it, in
    // the 32-bit engine as well.
    for (int j = 1; j < 312; ++j)
      ASSERT_EQ(words[j], qv::fmix64(words[j - 1])) << j;
    EXPECT_EQ(engine.state[2496], 0x2a);
  }
}

TEST(MersenneSeedBytes, ModesAndLengths) {
  // Longer than the 2496 generator bytes, so that the last case can show a source being cut.
  std::vector<char> source(3000);
  for (size_t i = 0; i < source.size(); ++i)
    source[i] = static_cast<char>(i * 7 + 1);
  struct Case {
    int32_t length;
    int32_t mode;
    int32_t result;
  };
  // No length or a negative one changes nothing (0). In mode 1 a short source overwrites only the
  // front (1), in modes 2 and 3 it is repeated (3), and in mode 0 it is extended by the finaliser
  // chain (4). From 2496 bytes on, the source fills the whole state (2), here shown in modes 0 and
  // 1.
  const Case cases[] = {{0, 0, 0}, {-4, 0, 0}, {3, 1, 1},    {3, 2, 3},
                        {7, 3, 3}, {20, 0, 4}, {2496, 0, 2}, {3000, 1, 2}};
  for (const Case& c : cases) {
    Engine engine(qv::register_mt64);
    engine.method.seed64(engine.state, 99);
    // Starts as the seeded state, so the bytes a mode leaves alone are checked too.
    std::vector<unsigned char> expected(engine.state, engine.state + 2496);
    if (c.result == 2) std::memcpy(expected.data(), source.data(), 2496);
    if (c.result == 1) std::memcpy(expected.data(), source.data(), c.length);
    if (c.result == 3) {
      for (size_t i = 0; i < 2496; ++i)
        expected[i] = static_cast<unsigned char>(source[i % c.length]);
    }
    if (c.result == 4) {  // 20 bytes: words 0 and 1 given, then word j + 2 = fmix64(word j)
      std::vector<uint64_t> words(312);
      // Only whole words are taken from a source of 8 bytes or more in this case: 16 of the 20
      // bytes count and the last 4 are left out.
      std::memcpy(words.data(), source.data(), 16);
      for (int j = 0; j + 2 < 312; ++j)
        words[j + 2] = qv::fmix64(words[j]);
      std::memcpy(expected.data(), words.data(), 2496);
    }
    EXPECT_EQ(engine.method.seed_bytes(engine.state, source.data(), c.length, c.mode), c.result)
        << c.length << "/" << c.mode;
    EXPECT_EQ(std::vector<unsigned char>(engine.state, engine.state + 2496), expected)
        << c.length << "/" << c.mode;
    // The position is still the one that seed64 left, so the next draw regenerates from the new
    // bytes.
    EXPECT_EQ(engine.mt64().index, 312);
  }
}

// ---- Descriptor ------------------------------------------------------------------------------------

TEST(MersenneDescriptor, RecordsOfTheFourEngines) {
  struct Case {
    RegisterFn registration;
    const char* name;
    const char* description;
    uint32_t flags;
    // Bytes of the whole layout: 624 * 4 + 4 = 2500, or 312 * 8 + 4 with 4 bytes of padding =
    // 2504.
    int32_t storage;
    int32_t seed_bits;
    uint64_t max_seed;
  };
  const Case cases[] = {
      {qv::register_mt1998, "MT1998", "1998 32-bit Mersenne Twister", 0x28af, 2500, 32, 0xffffffff},
      {qv::register_mt32, "MT32", "2002 32-bit Mersenne Twister", 0x28af, 2500, 32, 0xffffffff},
      {qv::register_mthybrid, "MTHYBRID", "Hybrid 1998/2002 32-bit Mersenne Twister", 0x28af, 2500, 32,
       0xffffffff},
      {qv::register_mt64, "MT64", "64-bit Mersenne Twister", 0x1157, 2504, 64, ~uint64_t{0}},
  };
  for (const Case& c : cases) {
    const RngMethod& m = Engine(c.registration).method;
    EXPECT_STREQ(m.name, c.name);
    // The names are plain ASCII, so widening them character by character gives the expected UTF-16
    // text.
    EXPECT_EQ(std::u16string(m.wide_name), std::u16string(c.name, c.name + std::strlen(c.name)));
    EXPECT_STREQ(m.description, c.description);
    EXPECT_EQ(m.flags, c.flags) << c.name;
    // Generator bytes without the index, the same for all four engines: 624 * 4 = 312 * 8 = 2496,
    // or 19968 bits.
    EXPECT_EQ(m.state_bytes, 2496u);
    EXPECT_EQ(m.state_bits, 19968);
    EXPECT_EQ(m.seed_bits, c.seed_bits);
    EXPECT_EQ(m.max_seed, c.max_seed);
    EXPECT_EQ(m.max_key, c.max_seed);
    EXPECT_EQ(m.describe(), c.storage);
    // These engines offer no jump ahead, so callers must expect null seek slots.
    EXPECT_EQ(m.seek32, nullptr);
    EXPECT_EQ(m.seek64, nullptr);
    for (auto slot : {m.dump32 != nullptr, m.dump64 != nullptr, m.seed_bytes != nullptr,
                      m.seed_double != nullptr, m.next32 != nullptr, m.next64 != nullptr}) {
      EXPECT_TRUE(slot) << c.name;
    }
    const bool narrow = c.seed_bits == 32;
    // The general slots must be the very functions of the engine's width, so comparing the
    // pointers is enough.
    EXPECT_EQ(m.uniform, narrow ? m.u32_redraw : m.u64_redraw) << c.name;
    EXPECT_EQ(m.uniform_scaled, narrow ? m.u32_co : m.u64_cc) << c.name;
    // Some conversions exist for one output width only and are null for the other: these checks
    // fix which ones.
    EXPECT_EQ(m.uniform_native32 != nullptr, narrow) << c.name;
    EXPECT_EQ(m.u53_odd != nullptr, !narrow) << c.name;
    EXPECT_EQ(m.uniform_full != nullptr, !narrow) << c.name;
    EXPECT_EQ(m.u32_cc != nullptr, narrow) << c.name;
  }
}

}  // namespace
