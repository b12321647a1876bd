// The bulk draws of every engine against its scalar slots: random interleavings of bulk and scalar
// calls of all three kinds give the same values and leave the same state bytes, also on states that
// hit the rare paths (zero outputs that are skipped or redrawn, bounded redraws, regeneration, odd
// positions). And the stream's bulk draws fall back to its slots when they no longer match.
#include "engines/bulk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "distributions/sampler_support.h"
#include "engines/engine_table.h"
#include "engines/rng_method.h"
#include "stream/rng_stream.h"
#include "stream/seed_slots.h"
#include "support/hosted_test.h"

namespace {

using qv::RngMethod;

// One engine state after seeding (and keying), then an optional poke at its bytes.
struct EngineSetup {
  const char* label;
  qv::RegisterFn registration;
  uint64_t seed;
  uint64_t key;
  std::function<void(unsigned char*)> poke;
};

void put_u32(unsigned char* area, size_t offset, uint32_t value) {
  std::memcpy(area + offset, &value, sizeof value);
}
void put_u64(unsigned char* area, size_t offset, uint64_t value) {
  std::memcpy(area + offset, &value, sizeof value);
}

constexpr size_t kMtIndexOffset = 2496;

// The engine's record, for a poke that steps the area itself.
RngMethod method_of(qv::RegisterFn registration) {
  RngMethod method{};
  registration(&method, 0);
  return method;
}

// A Mersenne Twister state right after a regeneration, with a few words zero (they temper to 0, which
// the 32-bit engines skip) at the start, inside four-word blocks and at the end.
void zero_mt32_words(unsigned char* area) {
  for (uint32_t k : {0u, 1u, 6u, 13u, 14u, 15u, 16u, 400u, 622u, 623u})
    put_u32(area, 4 * k, 0);
}

// The MT64 state word that tempers to y: each step of the tempering undone, last first.
uint64_t untemper64(uint64_t y) {
  y ^= y >> 43;
  y ^= (y << 37) & 0xfff7eee000000000ULL;
  uint64_t x = y;
  for (int i = 0; i < 4; ++i)
    x = y ^ ((x << 17) & 0x71d67fffeda60000ULL);
  y = x;
  for (int i = 0; i < 3; ++i)
    x = y ^ ((x >> 29) & 0x5555555555555555ULL);
  return x;
}

// A PCG state from which the steps-th next state is 0 (which the output permutation maps to 0, a word
// the uniform slot draws again): the congruential step undone steps times from 0.
template <class Word>
void put_pcg_state_before_zero(unsigned char* area, Word multiplier, int steps) {
  Word increment;
  std::memcpy(&increment, area + sizeof(Word), sizeof increment);
  Word inverse = multiplier;  // Newton's iteration for the inverse modulo 2^bits
  for (int i = 0; i < 6; ++i)
    inverse *= 2 - multiplier * inverse;
  Word state = 0;
  for (int i = 0; i < steps; ++i)
    state = (state - increment) * inverse;
  std::memcpy(area, &state, sizeof state);
}

const EngineSetup kSetups[] = {
    {"XOR64", qv::register_xor64, 5, 0, nullptr},
    {"XOR128", qv::register_xor128, 5, 0, nullptr},
    {"XOR1024", qv::register_xor1024, 5, 0, nullptr},
    {"XOR4096", qv::register_xor4096, 5, 0, nullptr},
    {"XORGENS", qv::register_xorgens, 5, 0, nullptr},
    {"FRY2X32", qv::register_fry2x32, 5, 77, nullptr},
    // Word 190387299 (counting from seeding) of key 77 is 0, which u32_redraw draws again: it comes up
    // in a two-block run.
    {"FRY2X32_ZeroWord", qv::register_fry2x32, 5, 77,
     [](unsigned char* area) {
       const RngMethod method = method_of(qv::register_fry2x32);
       method.seek32(area, 190387294);
       unsigned char copy[qv::kStateAreaBytes];
       std::memcpy(copy, area, sizeof copy);
       for (int i = 0; i < 5; ++i)
         method.next32(copy);
       ASSERT_EQ(method.next32(copy), 0u);
     }},
    {"FRY2X64", qv::register_fry2x64, 5, 77, nullptr},
    {"FRY4X64", qv::register_fry4x64, 5, 77, nullptr},
    // First counter words that wrap within a run of blocks (the carry goes on to the next word).
    {"FRY4X64_CounterWraps", qv::register_fry4x64, 5, 77,
     [](unsigned char* area) { put_u64(area, 0, ~uint64_t{0} - 40); }},
    {"FRY2X64_CounterWraps", qv::register_fry2x64, 5, 77,
     [](unsigned char* area) { put_u64(area, 0, ~uint64_t{0} - 70); }},
    {"FRY2X32_CounterWraps", qv::register_fry2x32, 5, 77,
     [](unsigned char* area) { put_u32(area, 0, ~uint32_t{0} - 150); }},
    {"FRY4X64_MidBlock", qv::register_fry4x64, 5, 77,
     [](unsigned char* area) { put_u64(area, 96, 3); }},  // output index 3 over a stale buffer
    {"SUBKEY32", qv::register_subkey32, 5, 0x10001, nullptr},
    {"SUBKEY32_Constant", qv::register_subkey32, 9, 0, nullptr},
    {"SUBKEY32_ZeroForEver", qv::register_subkey32, 0, 0, [](unsigned char* area) { put_u32(area, 0, 0); }},
    {"SUBKEY64", qv::register_subkey64, 1500, 1, nullptr},  // passes 0 and the words that round to 1
    {"SUBKEY64_ZeroForEver", qv::register_subkey64, 0, 0, [](unsigned char* area) { put_u64(area, 0, 0); }},
    {"SUBKEY64_TopForEver", qv::register_subkey64, 0, 0,
     [](unsigned char* area) { put_u64(area, 0, ~0ull); }},
    {"RANUNI", qv::register_ranuni, 5, 0, nullptr},
    {"RANUNI_FixedPoint", qv::register_ranuni, 2147483647, 0, nullptr},
    {"PCG32I", qv::register_pcg32i, 5, 77, nullptr},
    {"PCG64I", qv::register_pcg64i, 5, 77, nullptr},
    {"PCG32I_ZeroOutput", qv::register_pcg32i, 5, 77,
     [](unsigned char* area) { put_pcg_state_before_zero<uint32_t>(area, 747796405U, 6); }},
    {"PCG64I_ZeroOutput", qv::register_pcg64i, 5, 77,
     [](unsigned char* area) { put_pcg_state_before_zero<uint64_t>(area, 6364136223846793005ULL, 9); }},
    {"MH3", qv::register_mh3, 5, 0, nullptr},
    {"MT1998", qv::register_mt1998, 5489, 0, nullptr},
    {"MT32", qv::register_mt32, 5489, 77, nullptr},
    {"MTHYBRID", qv::register_mthybrid, 8192, 0, nullptr},
    {"MT32_ZeroWords", qv::register_mt32, 5489, 0,
     [](unsigned char* area) {
       const RngMethod method = method_of(qv::register_mt32);
       method.next32(area);  // regenerates
       zero_mt32_words(area);
       put_u32(area, kMtIndexOffset, 0);
     }},
    {"MT32_NegativeIndex", qv::register_mt32, 5489, 0,
     [](unsigned char* area) { put_u32(area, kMtIndexOffset, static_cast<uint32_t>(-7)); }},
    {"MT32_IndexNearEnd", qv::register_mt32, 5489, 0,
     [](unsigned char* area) {
       const RngMethod method = method_of(qv::register_mt32);
       method.next32(area);
       put_u32(area, kMtIndexOffset, 621);
     }},
    {"MT64", qv::register_mt64, 5489, 77, nullptr},
    {"MT64_UnusableWords", qv::register_mt64, 5489, 0,
     [](unsigned char* area) {
       const RngMethod method = method_of(qv::register_mt64);
       method.next64(area);
       for (uint32_t k : {0u, 1u, 2u, 100u, 311u})
         put_u64(area, 8 * k, 0);
       // Words that round to 1.0, which u64_redraw draws again, inside and at the edge of pairs.
       for (uint32_t k : {5u, 8u, 9u, 200u, 310u})
         put_u64(area, 8 * k, untemper64(0xfffffffffffffc00ULL + k));
       put_u32(area, kMtIndexOffset, 0);
     }},
    {"MT64_UntemperCheck", qv::register_mt64, 5489, 0,
     [](unsigned char* area) {
       const RngMethod method = method_of(qv::register_mt64);
       method.next64(area);
       put_u64(area, 8 * 7, untemper64(0x0123456789abcdefULL));
       put_u32(area, kMtIndexOffset, 7);
       ASSERT_EQ(method.next64(area), 0x0123456789abcdefULL);
       put_u32(area, kMtIndexOffset, 0);
     }},
    {"MT64_NegativeIndex", qv::register_mt64, 5489, 0,
     [](unsigned char* area) { put_u32(area, kMtIndexOffset, static_cast<uint32_t>(-1)); }},
};

void PrintTo(const EngineSetup& setup, std::ostream* os) {
  *os << setup.label;
}

struct EngineCopy {
  RngMethod method{};
  qv::BulkMethod bulk{};
  alignas(16) unsigned char area[qv::kStateAreaBytes] = {};

  explicit EngineCopy(const EngineSetup& setup) {
    qv::register_with_seeding(&method, setup.registration, 0);
    if (method.seed64 != nullptr) method.seed64(area, setup.seed);
    if (setup.key != 0 && method.key64 != nullptr) method.key64(area, setup.key);
    if (setup.poke) setup.poke(area);
    bulk = qv::bulk_method_for(method);
  }
};

class BulkDraws : public qvtest::HostedTest, public testing::WithParamInterface<EngineSetup> {};

TEST_P(BulkDraws, InterleavedWithScalarCallsGiveTheSameValuesAndState) {
  EngineCopy bulk(GetParam());
  EngineCopy scalar(GetParam());
  ASSERT_NE(bulk.bulk.fill_uniform, nullptr);
  ASSERT_EQ(bulk.bulk.uniform, bulk.method.uniform);

  // Counts around the four-word blocks, the 64-word batches and a whole Mersenne Twister regeneration.
  const size_t kCounts[] = {0, 1, 2, 3, 4, 5, 7, 63, 64, 65, 300, 625, 1300};
  std::mt19937 choose(20261224);
  for (int round = 0; round < 120; ++round) {
    const size_t count = kCounts[choose() % std::size(kCounts)];
    const int kind = static_cast<int>(choose() % 5);
    SCOPED_TRACE("round " + std::to_string(round) + " kind " + std::to_string(kind) + " count " +
                 std::to_string(count));
    if (kind == 0) {
      std::vector<uint32_t> got(count);
      bulk.bulk.fill32(bulk.area, got.data(), count);
      for (size_t i = 0; i < count; ++i)
        ASSERT_EQ(got[i], scalar.method.next32(scalar.area)) << "word " << i;
    } else if (kind == 1) {
      std::vector<uint64_t> got(count);
      bulk.bulk.fill64(bulk.area, got.data(), count);
      for (size_t i = 0; i < count; ++i)
        ASSERT_EQ(got[i], scalar.method.next64(scalar.area)) << "word " << i;
    } else if (kind == 2) {
      std::vector<double> got(count);
      bulk.bulk.fill_uniform(bulk.area, got.data(), count);
      for (size_t i = 0; i < count; ++i) {
        const double expected = scalar.method.uniform(scalar.area);
        ASSERT_EQ(std::bit_cast<uint64_t>(got[i]), std::bit_cast<uint64_t>(expected)) << "value " << i;
      }
    } else if (kind == 3) {
      for (size_t i = 0; i < count / 2; ++i) {
        double second;
        const double first = bulk.bulk.uniform_pair(bulk.area, &second);
        ASSERT_EQ(std::bit_cast<uint64_t>(first), std::bit_cast<uint64_t>(scalar.method.uniform(scalar.area)))
            << "pair " << i;
        ASSERT_EQ(std::bit_cast<uint64_t>(second),
                  std::bit_cast<uint64_t>(scalar.method.uniform(scalar.area)))
            << "pair " << i;
      }
    } else {
      // Scalar calls on both copies: the bulk copy's state must serve them as well.
      for (size_t i = 0; i < count % 9; ++i)
        ASSERT_EQ(std::bit_cast<uint64_t>(bulk.method.uniform(bulk.area)),
                  std::bit_cast<uint64_t>(scalar.method.uniform(scalar.area)));
    }
    ASSERT_EQ(0, std::memcmp(bulk.area, scalar.area, sizeof bulk.area));
  }
}

// The zero word of FRY2X32 under key 77 (see kSetups) in the first and in the second block of the bulk
// uniform's first two-block run, and at each place within those blocks.
TEST(BulkDrawsFry2x32, RedrawAZeroWordInsideATwoBlockRun) {
  for (uint32_t start : {190387292u, 190387293u, 190387294u, 190387295u, 190387296u, 190387297u}) {
    SCOPED_TRACE(start);
    EngineSetup setup{"FRY2X32", qv::register_fry2x32, 5, 77, [start](unsigned char* area) {
                        const RngMethod method = method_of(qv::register_fry2x32);
                        method.seek32(area, start);
                      }};
    EngineCopy bulk(setup);
    EngineCopy scalar(setup);
    double got[9];
    bulk.bulk.fill_uniform(bulk.area, got, 9);
    for (double value : got)
      EXPECT_EQ(value, scalar.method.uniform(scalar.area));
    EXPECT_EQ(0, std::memcmp(bulk.area, scalar.area, sizeof bulk.area));
  }
}

std::string setup_name(const testing::TestParamInfo<EngineSetup>& info) {
  return info.param.label;
}

// The set-ups above, and a plain one (seed 5, no key) for every seeded engine of the table that has
// none under its own name: a new engine is covered without a new row.
std::vector<EngineSetup> every_setup() {
  std::vector<EngineSetup> setups(std::begin(kSetups), std::end(kSetups));
  for (int32_t i = 0; i < qv::kSeededEngineCount; ++i) {
    const qv::EngineEntry& engine = qv::kEngineTable[i];
    const bool listed = std::any_of(std::begin(kSetups), std::end(kSetups), [&](const EngineSetup& setup) {
      return setup.registration == engine.register_engine;
    });
    if (!listed) setups.push_back({engine.values->name, engine.register_engine, 5, 0, nullptr});
  }
  return setups;
}

INSTANTIATE_TEST_SUITE_P(EveryEngine, BulkDraws, testing::ValuesIn(every_setup()), setup_name);

// Every engine that a method name selects has bulk draws, and they reproduce its installed slots.
TEST(BulkTables, EveryEngineHasOne) {
  for (const qv::EngineEntry& engine : qv::kEngineTable) {
    RngMethod method{};
    engine.register_engine(&method, 0);
    const qv::BulkMethod bulk = qv::bulk_method_for(method);
    EXPECT_NE(bulk.fill32, nullptr) << method.name;
    EXPECT_NE(bulk.fill64, nullptr) << method.name;
    EXPECT_NE(bulk.fill_uniform, nullptr) << method.name;
  }
  const RngMethod empty{};
  EXPECT_EQ(qv::bulk_method_for(empty).fill_uniform, nullptr);
}

class StreamBulkDraws : public qvtest::HostedTest {
 protected:
  qv::RngStream stream{};
  void SetUp() override {
    qvtest::HostedTest::SetUp();
    stream.method_request = "XOR128";
    stream.seed_value = 99;
    ASSERT_EQ(qv::stream_init(&stream), 0);
  }
};

double constant_uniform(void*) {
  return 0.25;
}

TEST_F(StreamBulkDraws, FollowTheStreamsUniformWhenItWasReplaced) {
  stream.uniform = constant_uniform;
  std::vector<double> out(5);
  qv::draw_uniforms(&stream, out.data(), out.size());
  EXPECT_EQ(out, std::vector<double>(5, 0.25));
  double second = 0;
  EXPECT_EQ(qv::draw_uniform_pair(&stream, &second), 0.25);
  EXPECT_EQ(second, 0.25);
}

TEST_F(StreamBulkDraws, FollowTheRecordsSlotsWhenTheyWereReplaced) {
  qv::RngStream other{};
  other.method_request = "MH3";
  other.seed_value = 99;
  ASSERT_EQ(qv::stream_init(&other), 0);
  // The record now draws MH3 words while the stream's bulk table is still XOR128's.
  stream.method->next32 = other.method->next32;
  stream.method->next64 = other.method->next64;
  std::vector<uint64_t> words(3);
  qv::draw_words64(&stream, words.data(), words.size());
  std::vector<uint32_t> halves(3);
  qv::draw_words32(&stream, halves.data(), halves.size());
  for (uint64_t word : words)
    EXPECT_EQ(word, other.method->next64(other.engine_state));
  for (uint32_t half : halves)
    EXPECT_EQ(half, other.method->next32(other.engine_state));
}

}  // namespace

namespace {

// An engine that gives its uniforms as words gives exactly the uniform's values, each word times
// 2^-32, and leaves the state the uniform leaves, mixed with scalar calls; on the states with zero
// words too, which the Mersenne Twisters skip.
TEST_P(BulkDraws, UniformWordsAreTheUniformsWords) {
  EngineCopy bulk(GetParam());
  EngineCopy scalar(GetParam());
  if (bulk.bulk.fill_uniform_words == nullptr) return;
  const size_t kCounts[] = {1, 3, 4, 5, 10, 64, 300, 625, 1300};
  std::mt19937 choose(20261226);
  for (int round = 0; round < 60; ++round) {
    const size_t count = kCounts[choose() % std::size(kCounts)];
    SCOPED_TRACE("round " + std::to_string(round) + " count " + std::to_string(count));
    std::vector<uint32_t> words(count);
    bulk.bulk.fill_uniform_words(bulk.area, words.data(), count);
    for (size_t i = 0; i < count; ++i)
      ASSERT_EQ(std::bit_cast<uint64_t>(words[i] * 0x1p-32),
                std::bit_cast<uint64_t>(scalar.method.uniform(scalar.area)))
          << "word " << i;
    for (size_t i = 0; i < count % 5; ++i)
      ASSERT_EQ(bulk.method.uniform(bulk.area), scalar.method.uniform(scalar.area));
    ASSERT_EQ(0, std::memcmp(bulk.area, scalar.area, sizeof bulk.area));
  }
}

}  // namespace
