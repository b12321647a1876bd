// The xorshift engines against the published algorithms (xorshift64*, xorshift128+, xorshift1024*,
// xorshift4096*, xorgens4096 with 64-bit words), written here in their published form; their
// seeding paths and byte fills.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "stream/auto_seed.h"
#include "support/engine_fixture.h"

namespace qvtest {
namespace {

// ---- Published algorithms ------------------------------------------------------------------------

struct Xorshift64Star {
  uint64_t x;
  uint64_t next() {
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    // Only the output is multiplied; x keeps the plain shifted value. From x = 1 both right shifts
    // give 0, so x becomes 2^25 + 1 and the output is that times the multiplier.
    return x * 2685821657736338717ULL;
  }
};

struct Xorshift128Plus {
  uint64_t s[2];
  uint64_t next() {
    uint64_t s1 = s[0];
    const uint64_t s0 = s[1];
    s[0] = s0;
    s1 ^= s1 << 23;
    // s0 already sits in s[0], so the output is the sum of the two new state words; s[1] is stored
    // before s0 is added.
    return (s[1] = (s1 ^ s0 ^ (s1 >> 17) ^ (s0 >> 26))) + s0;
  }
};

// N must be a power of two, because the index wraps with & (N - 1): for N = 16, p = 15 goes to (15
// + 1) & 15 = 0.
template <int N, int A, int B, int C, uint64_t M>
struct XorshiftStar {
  uint64_t s[N];
  int p = 0;
  uint64_t next() {
    const uint64_t s0 = s[p];
    uint64_t s1 = s[p = (p + 1) & (N - 1)];
    s1 ^= s1 << A;
    // The assignment stands inside the parentheses so that s[p] keeps the word without the factor
    // M; storing the product would change later outputs.
    return (s[p] = s1 ^ s0 ^ (s1 >> B) ^ (s0 >> C)) * M;
  }
};
using Xorshift1024Star = XorshiftStar<16, 31, 11, 30, 1181783497276652981ULL>;
using Xorshift4096Star = XorshiftStar<64, 25, 3, 49, 8372773778140471301ULL>;

// Brent's xorgens4096 for 64-bit words: r = 64, s = 53, shifts a..d = 33, 26, 27, 29.
struct Xorgens4096 {
  static constexpr uint64_t weyl = 0x61c8864680b583ebULL;
  uint64_t x[64];
  uint64_t w;
  int i;

  explicit Xorgens4096(uint64_t seed) {
    uint64_t v = seed, t;
    for (int k = 64; k > 0; k--) {
      v ^= v << 10;
      v ^= v >> 15;
      v ^= v << 4;
      v ^= v >> 13;
    }
    // w starts from the mixed v and grows by weyl for each word, so it leaves the loop 64
    // increments further on, and next() carries on from there.
    for (w = v, i = 0; i < 64; i++) {
      v ^= v << 10;
      v ^= v >> 15;
      v ^= v << 4;
      v ^= v >> 13;
      x[i] = v + (w += weyl);
    }
    // The 4 * 64 = 256 dropped steps update x but not w, so next() cannot be called here instead.
    // Going round the ring four times from 63, i ends at 63 again.
    for (i = 63, t = 4 * 64; t > 0; t--) {
      uint64_t a = x[i = (i + 1) & 63];
      a ^= a << 33;
      a ^= a >> 26;
      uint64_t b = x[(i + (64 - 53)) & 63];
      b ^= b << 27;
      b ^= b >> 29;
      x[i] = a ^ b;
    }
  }

  uint64_t next() {
    uint64_t t = x[i = (i + 1) & 63];
    // The word 64 - 53 = 11 places ahead on the ring is the one written 53 steps ago: at i = 0
    // this reads x[11].
    uint64_t v = x[(i + (64 - 53)) & 63];
    t ^= t << 33;
    t ^= t >> 26;
    v ^= v << 27;
    v ^= v >> 29;
    v = (x[i] = t ^ v);
    w += weyl;
    return v + (w ^ (w >> 27));
  }
};

// Both sides are advanced, so a later comparison goes on from there. At the first mismatch
// ASSERT_EQ leaves this helper, which must therefore return void, but not the calling test.
template <class Reference>
void expect_same_outputs(Engine& engine, Reference& reference, int count) {
  for (int k = 0; k < count; ++k)
    ASSERT_EQ(engine.method.next64(engine.state), reference.next()) << "output " << k;
}

// ---- Known answers -----------------------------------------------------------------------------

TEST(Xorshift, Xor64FollowsXorshift64Star) {
  Engine engine(qv::register_xor64);
  engine.method.seed64(engine.state, 1);
  EXPECT_EQ(engine.word(0), 1u);
  // A copy gives the single known answer, so engine still stands at its first output when the run
  // of 1000 begins.
  Engine first = engine;
  EXPECT_EQ(first.method.next64(first.state), ((uint64_t{1} << 25) + 1) * 0x2545f4914f6cdd1dULL);
  Xorshift64Star reference{1};
  expect_same_outputs(engine, reference, 1000);
}

TEST(Xorshift, Xor128FollowsXorshift128Plus) {
  Engine engine(qv::register_xor128);
  engine.method.seed64(engine.state, 1);
  EXPECT_EQ(engine.word(0), 1u);
  EXPECT_EQ(engine.word(1), fmix64(2));
  Xorshift128Plus reference{{1, fmix64(2)}};
  expect_same_outputs(engine, reference, 1000);
}

// Words must be the array length of Reference. Word 0 takes the seed unmixed and word k takes
// fmix64(seed + k). The state is compared before the outputs, so that a seeding error shows apart
// from a stepping error.
template <class Reference, int Words>
void expect_word_array_engine(qv::RegisterFn registration, uint64_t seed) {
  Engine engine(registration);
  engine.method.seed64(engine.state, seed);
  Reference reference;
  reference.s[0] = seed;
  for (int k = 1; k < Words; ++k)
    reference.s[k] = fmix64(seed + k);
  for (int k = 0; k < Words; ++k)
    ASSERT_EQ(engine.word(k), reference.s[k]) << "word " << k;
  // The index follows straight after the words, at byte 8 * 16 = 128 or 8 * 64 = 512.
  EXPECT_EQ(engine.int_at(8 * Words), 0);
  expect_same_outputs(engine, reference, 5 * Words);
}

TEST(Xorshift, Xor1024FollowsXorshift1024Star) {
  expect_word_array_engine<Xorshift1024Star, 16>(qv::register_xor1024, 1);
  expect_word_array_engine<Xorshift1024Star, 16>(qv::register_xor1024, 0xfedcba9876543210ULL);
}

TEST(Xorshift, Xor4096FollowsXorshift4096Star) {
  expect_word_array_engine<Xorshift4096Star, 64>(qv::register_xor4096, 1);
  expect_word_array_engine<Xorshift4096Star, 64>(qv::register_xor4096, 0xfedcba9876543210ULL);
}

TEST(Xorshift, XorgensFollowsXorgens4096) {
  for (uint64_t seed : {uint64_t{1}, uint64_t{0xfedcba9876543210ULL}}) {
    Engine engine(qv::register_xorgens);
    engine.method.seed64(engine.state, seed);
    Xorgens4096 reference(seed);
    // The x words fill words 0 to 63, the Weyl word is word 64, and the index follows at byte 8 *
    // 65 = 520.
    EXPECT_EQ(engine.int_at(8 * 65), 63);  // the first step updates x[0]
    EXPECT_EQ(engine.word(64), reference.w);
    expect_same_outputs(engine, reference, 1000);
  }
}

// ---- Seeding paths -------------------------------------------------------------------------------

const qv::RegisterFn kXorshiftEngines[] = {qv::register_xor64, qv::register_xor128, qv::register_xor1024,
                                           qv::register_xor4096, qv::register_xorgens};

// The engine comes by value, so the draws advance a copy and the caller's state stays where it
// was. The seeding tests rely on this.
std::vector<uint64_t> outputs(Engine engine, int count) {
  std::vector<uint64_t> values;
  for (int k = 0; k < count; ++k)
    values.push_back(engine.method.next64(engine.state));
  return values;
}

Engine seeded64(qv::RegisterFn registration, uint64_t seed) {
  Engine engine(registration);
  engine.method.seed64(engine.state, seed);
  return engine;
}

TEST(Xorshift, EverySeedingPathReachesTheIntegerSeeding) {
  for (qv::RegisterFn registration : kXorshiftEngines) {
    Engine engine(registration);
    qv::RngMethod& m = engine.method;
    SCOPED_TRACE(m.name);
    // Seventy outputs go once round even a ring of 64 words, so a wrong word anywhere in it takes
    // part.
    const auto five = outputs(seeded64(registration, 5), 70);

    EXPECT_EQ(m.seed32(engine.state, 5), 1);
    EXPECT_EQ(outputs(engine, 70), five);
    EXPECT_EQ(m.seed_double(engine.state, 5.0), 1);
    EXPECT_EQ(outputs(engine, 70), five);
    // 1.5 is no whole number: mapped from its mantissa 0.75 to 0.5 x (2^53 - 2) + 1 = 2^52.
    EXPECT_EQ(m.seed_double(engine.state, 1.5), 1);
    EXPECT_EQ(outputs(engine, 70), outputs(seeded64(registration, uint64_t{1} << 52), 70));
    // A seed of 2^63 and more arrives whole.
    EXPECT_EQ(m.seed_double(engine.state, 0x1p63), 1);
    EXPECT_EQ(outputs(engine, 70), outputs(seeded64(registration, uint64_t{1} << 63), 70));

    // 0, zero and negative doubles and the missing value all take the automatic seed.
    const auto automatic = outputs(seeded64(registration, qv::auto_seed64()), 70);
    // seed64 answers a zero seed with 2 where seed32 and seed_double answer 1; the stream is the
    // same.
    EXPECT_EQ(m.seed64(engine.state, 0), 2);
    EXPECT_EQ(outputs(engine, 70), automatic);
    EXPECT_EQ(m.seed32(engine.state, 0), 1);
    EXPECT_EQ(outputs(engine, 70), automatic);
    // These bits form a NaN: the exponent is all ones and the mantissa is not zero. memcpy keeps
    // the exact pattern. A NaN fails ordered comparisons, so 0.0 and -1.0 do not cover this case.
    uint64_t missing_bits = 0xffffd10000000000ULL;
    double missing;
    std::memcpy(&missing, &missing_bits, sizeof missing);
    for (double value : {0.0, -1.0, missing}) {
      EXPECT_EQ(m.seed_double(engine.state, value), 1);
      EXPECT_EQ(outputs(engine, 70), automatic) << value;
    }
  }
}

// Reseeding replaces the whole state, index and Weyl word included.
TEST(Xorshift, ReseedingRestartsTheSequence) {
  for (qv::RegisterFn registration : kXorshiftEngines) {
    Engine engine = seeded64(registration, 99);
    SCOPED_TRACE(engine.method.name);
    const auto fresh = outputs(engine, 130);
    // After 37 steps a ring index is part of the way round (37 mod 16 = 5 for 16 words), so a
    // reseed that kept it would give another sequence.
    for (int k = 0; k < 37; ++k)
      engine.method.next64(engine.state);
    engine.method.seed64(engine.state, 99);
    EXPECT_EQ(outputs(engine, 130), fresh);
  }
}

// The integer seeding never leaves the generator words all zero, even where seed + k wraps to 0.
TEST(Xorshift, IntegerSeedingNeverGivesAnAllZeroState) {
  for (qv::RegisterFn registration : kXorshiftEngines) {
    // Where word k is made from seed + k, the seed ~0 wraps to 0 at k = 1 and ~0 - 3 wraps at k =
    // 4.
    for (uint64_t seed : {uint64_t{1}, ~uint64_t{0}, ~uint64_t{0} - 3}) {
      Engine engine = seeded64(registration, seed);
      SCOPED_TRACE(engine.method.name);
      const int words = static_cast<int>(engine.method.describe() / 8);
      bool any = false;
      for (int k = 0; k < words; ++k)
        any = any || engine.word(k) != 0;
      EXPECT_TRUE(any) << seed;
    }
  }
}

// ---- Byte fills ----------------------------------------------------------------------------------

std::vector<char> byte_string(int length, int first = 0x11) {
  // At least one byte is allocated, so that data() points to storage even for a length of 0 or
  // less.
  std::vector<char> bytes(static_cast<size_t>(std::max(length, 1)));
  for (int k = 0; k < length; ++k)
    bytes[k] = static_cast<char>(first + k);
  return bytes;
}

uint64_t little_endian(const std::vector<char>& bytes, int from, int count) {
  uint64_t word = 0;
  // Going from the last byte down leaves bytes[from] lowest: 0x11, 0x12, 0x13 give 0x131211. The
  // unsigned cast keeps a byte of 0x80 or more from sign-extending over the higher bits.
  for (int k = count - 1; k >= 0; --k)
    word = (word << 8) | static_cast<unsigned char>(bytes[from + k]);
  return word;
}

class Xor1024Bytes : public testing::Test {
 protected:
  // Five steps move the index off 0, so the tests can tell a fill that keeps the index from one
  // that resets it.
  void SetUp() override {
    engine.method.seed64(engine.state, 7);
    for (int k = 0; k < 5; ++k)
      engine.method.next64(engine.state);  // index 5
    before = engine;
  }
  int32_t fill(const std::vector<char>& bytes, int length, int mode) {
    return engine.method.seed_bytes(engine.state, bytes.data(), length, mode);
  }
  Engine engine{qv::register_xor1024};
  Engine before{qv::register_xor1024};
};

TEST_F(Xor1024Bytes, NoBytesChangeNothing) {
  const auto bytes = byte_string(8);
  for (int length : {0, -4}) {
    for (int mode : {0, 1, 2, 3}) {
      EXPECT_EQ(fill(bytes, length, mode), 0);
      EXPECT_EQ(engine.bytes(136), before.bytes(136));
    }
  }
}

TEST_F(Xor1024Bytes, EnoughBytesFillEveryWordInAnyMode) {
  for (int length : {128, 200}) {
    for (int mode : {0, 1, 2, 3}) {
      // mode also sets the first byte, so each round writes different bytes and a fill that did
      // nothing would show. Of 200 bytes, the first 128 are used.
      const auto bytes = byte_string(length, mode);
      EXPECT_EQ(fill(bytes, length, mode), 2);
      for (int k = 0; k < 16; ++k)
        EXPECT_EQ(engine.word(k), little_endian(bytes, 8 * k, 8));
      EXPECT_EQ(engine.int_at(128), 5);
    }
  }
}

TEST_F(Xor1024Bytes, RepeatModeRepeatsTheBytes) {
  const auto bytes = byte_string(3);
  for (int mode : {2, 3}) {
    EXPECT_EQ(fill(bytes, 3, mode), 3);
    const auto state = engine.bytes(128);
    for (int k = 0; k < 128; ++k)
      ASSERT_EQ(state[k], 0x11 + k % 3) << k;
    EXPECT_EQ(engine.int_at(128), 5);
  }
}

TEST_F(Xor1024Bytes, OverwriteModeWritesOnlyTheBytesGiven) {
  const auto bytes = byte_string(12);
  EXPECT_EQ(fill(bytes, 12, 1), 1);
  auto expected = before.bytes(136);
  // Bytes 0 to 11 replace word 0 and the low half of word 1; the rest must match the snapshot,
  // index included.
  for (int k = 0; k < 12; ++k)
    expected[k] = static_cast<unsigned char>(bytes[k]);
  EXPECT_EQ(engine.bytes(136), expected);
}

TEST_F(Xor1024Bytes, ShortBytesStartAFinaliserChain) {
  const auto bytes = byte_string(3);
  EXPECT_EQ(fill(bytes, 3, 0), 4);
  EXPECT_EQ(engine.word(0), 0x131211u);
  for (int k = 1; k < 16; ++k)
    EXPECT_EQ(engine.word(k), fmix64(engine.word(k - 1)));
  EXPECT_EQ(engine.int_at(128), 5);
}

// With 20 bytes, m = 2: words 0 and 1 are copied and every later word is the finaliser of the word two
// before it; the four bytes beyond 16 are overwritten.
TEST_F(Xor1024Bytes, LongerBytesChainEveryMthWord) {
  const auto bytes = byte_string(20);
  EXPECT_EQ(fill(bytes, 20, 0), 4);
  EXPECT_EQ(engine.word(0), little_endian(bytes, 0, 8));
  EXPECT_EQ(engine.word(1), little_endian(bytes, 8, 8));
  for (int k = 2; k < 16; ++k)
    EXPECT_EQ(engine.word(k), fmix64(engine.word(k - 2)));
}

// All-zero bytes would put the engine on zero for ever; a fixed non-zero word takes the place of the
// first one and uniform still returns.
TEST(Xorshift, AllZeroBytesDoNotStopTheEngine) {
  const std::vector<char> zeros(512, 0);
  struct Case {
    qv::RegisterFn registration;
    int words;
  };
  for (const Case& c : {Case{qv::register_xor64, 1}, Case{qv::register_xor128, 2},
                        Case{qv::register_xor1024, 16}, Case{qv::register_xor4096, 64}}) {
    for (int mode : {0, 1, 2}) {
      for (int length : {3, 8 * c.words}) {
        Engine engine(c.registration);
        SCOPED_TRACE(engine.method.name);
        engine.method.seed_bytes(engine.state, zeros.data(), length, mode);
        bool any = false;
        for (int k = 0; k < c.words; ++k)
          any = any || engine.word(k) != 0;
        ASSERT_TRUE(any) << "mode " << mode << " length " << length;
        const double u = engine.method.uniform(engine.state);
        EXPECT_GT(u, 0.0);
        EXPECT_LT(u, 1.0);
      }
    }
  }
}

TEST(Xorshift, SmallEnginesFillTheirWords) {
  Engine xor64(qv::register_xor64);
  const auto bytes = byte_string(16);
  // Five bytes give 0x1514131211 with the upper bytes 0. The result is 4 although there is no
  // second word to chain; nine bytes are more than enough and give 2.
  EXPECT_EQ(xor64.method.seed_bytes(xor64.state, bytes.data(), 5, 0), 4);
  EXPECT_EQ(xor64.word(0), little_endian(bytes, 0, 5));
  EXPECT_EQ(xor64.method.seed_bytes(xor64.state, bytes.data(), 9, 0), 2);
  EXPECT_EQ(xor64.word(0), little_endian(bytes, 0, 8));

  Engine xor128(qv::register_xor128);
  EXPECT_EQ(xor128.method.seed_bytes(xor128.state, bytes.data(), 8, 0), 4);
  EXPECT_EQ(xor128.word(0), little_endian(bytes, 0, 8));
  EXPECT_EQ(xor128.word(1), fmix64(xor128.word(0)));
}

TEST(Xorshift, XorgensTakesNoBytes) {
  Engine engine = seeded64(qv::register_xorgens, 3);
  const Engine before = engine;
  const auto bytes = byte_string(600);
  // An empty fill gives 0 even here, and a real one is refused with -1. Neither may touch the
  // state, index at byte 520 included.
  EXPECT_EQ(engine.method.seed_bytes(engine.state, bytes.data(), 0, 0), 0);
  EXPECT_EQ(engine.method.seed_bytes(engine.state, bytes.data(), 600, 2), -1);
  EXPECT_EQ(engine.bytes(528), before.bytes(528));
}

}  // namespace
}  // namespace qvtest
