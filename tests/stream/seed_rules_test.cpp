// The seed rules shared by every face: seeds from seed-sequence words, child keys, the keys of a Dask
// Generator's calls and blocks, and the forced seed's check.
#include "stream/seed_rules.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "engines/engine_table.h"
#include "engines/key_hash.h"
#include "support/hosted_test.h"
#include "support/request_values.h"

namespace {

using SeedRulesTest = qvtest::HostedTest;

// The method record a name selects, as a stream of it holds it.
qv::RngMethod record_of(const char* name) {
  auto probe = std::make_unique<qv::RngStream>();
  EXPECT_EQ(qv::stream_open_method(probe.get(), name), 0u) << name;
  return *probe->method;
}

using qvtest::integer;
using qvtest::real;

// Words 0 and 1 make the seed and words 2 and 3 the key, reduced into what the method takes; where the
// seed 0 would leave the engine stuck, a reduced 0 becomes max_seed, and elsewhere 0 stays the seed 0.
TEST_F(SeedRulesTest, SequenceWordsReduceIntoTheMethodsRange) {
  const uint32_t words[4] = {0x89abcdef, 0x01234567, 0x00100005, 0x7};
  const qv::SequenceSeed fry = qv::sequence_seed(record_of("FRY4X64"), words);
  EXPECT_TRUE(fry.has_seed && fry.has_key);
  EXPECT_EQ(fry.seed, 0x0123456789abcdefu);
  EXPECT_EQ(fry.key, 0x0000000700100005u);
  const qv::RngMethod pcg_method = record_of("PCG64I");
  const qv::SequenceSeed pcg = qv::sequence_seed(pcg_method, words);
  EXPECT_EQ(pcg.key, 0x0000000700100005u % (qv::usable_key_limit(&pcg_method) + 1));
  const qv::SequenceSeed xor64 = qv::sequence_seed(record_of("XOR64"), words);
  EXPECT_TRUE(xor64.has_seed);
  EXPECT_FALSE(xor64.has_key);

  const uint32_t zero_seed[4] = {0, 0, 0, 0};
  EXPECT_EQ(qv::sequence_seed(record_of("MT64"), zero_seed).seed, 0u);
  const uint32_t zero_seed_with_key[4] = {0, 0, 3, 0};  // a key moves SUBKEY's state: 0 stays
  EXPECT_EQ(qv::sequence_seed(record_of("SUBKEY32"), zero_seed_with_key).seed, 0u);
  for (const char* stuck : {"SUBKEY32", "SUBKEY64", "RANUNI"}) {
    SCOPED_TRACE(stuck);
    const qv::RngMethod method = record_of(stuck);
    const qv::SequenceSeed taken = qv::sequence_seed(method, zero_seed);
    EXPECT_EQ(taken.seed, method.max_seed);
    // ... and that seed sets the stream up.
    auto stream = std::make_unique<qv::RngStream>();
    qv::StreamRequest request;
    request.method = stuck;
    request.seed = integer(taken.seed);
    if (taken.has_key) request.key = integer(taken.key);
    EXPECT_EQ(qv::stream_open(stream.get(), request).refusal, qv::Refusal::kNone);
  }
  // RANUNI's seeds that step onto 0 move up by one.
  for (uint32_t stuck : {0x7fffffffu, 0xfffffffeu}) {
    const uint32_t words[4] = {stuck, 0, 0, 0};
    EXPECT_EQ(qv::sequence_seed(record_of("RANUNI"), words).seed, uint64_t{stuck} + 1);
  }
}

// The children of one parent are the keys 1 .. max_key but the parent's own, each once, whatever the
// parent; the first child of a parent follows from MurmurHash3's fmix64.
TEST(ChildKeys, WalkEveryKeyButTheParentsOnce) {
  for (const uint64_t max_key : {uint64_t{1}, uint64_t{10}, uint64_t{1023}}) {
    for (const uint64_t parent : {uint64_t{0}, uint64_t{1}, max_key / 2 + 1, max_key, max_key + 5}) {
      SCOPED_TRACE(testing::Message() << "max_key " << max_key << ", parent " << parent);
      const uint64_t capacity = qv::child_capacity(parent, max_key);
      EXPECT_EQ(capacity, parent >= 1 && parent <= max_key ? max_key - 1 : max_key);
      std::set<uint64_t> keys;
      for (uint64_t index = 0; index < capacity; ++index) {
        uint64_t key = 0;
        ASSERT_TRUE(qv::child_key(parent, index, max_key, &key));
        EXPECT_TRUE(key >= 1 && key <= max_key && key != parent) << key;
        keys.insert(key);
      }
      EXPECT_EQ(keys.size(), capacity);
      uint64_t untouched = 99;
      EXPECT_FALSE(qv::child_key(parent, capacity, max_key, &untouched));
      EXPECT_EQ(untouched, 99u);
    }
  }
  uint64_t key = 0;
  EXPECT_FALSE(qv::child_key(5, 0, 0, &key));  // no keys, no children
  ASSERT_TRUE(qv::child_key(0, 0, 1023, &key));
  EXPECT_EQ(key, 1 + qv::fmix64(0x9E3779B97F4A7C15ULL) % 1023);
}

// At the top of the 64-bit key space the walk wraps without overflow and still skips the parent.
TEST(ChildKeys, WrapAtTheTopOfSixtyFourBitKeys) {
  const uint64_t max_key = UINT64_MAX;
  for (const uint64_t parent : {uint64_t{0}, uint64_t{7}, UINT64_MAX}) {
    SCOPED_TRACE(parent);
    const uint64_t capacity = qv::child_capacity(parent, max_key);
    std::set<uint64_t> keys;
    for (const uint64_t index : {uint64_t{0}, uint64_t{1}, capacity / 2, capacity - 2, capacity - 1}) {
      uint64_t key = 0;
      ASSERT_TRUE(qv::child_key(parent, index, max_key, &key));
      EXPECT_NE(key, 0u);
      EXPECT_NE(key, parent);
      keys.insert(key);
    }
    EXPECT_EQ(keys.size(), 5u);
    uint64_t key = 0;
    EXPECT_FALSE(qv::child_key(parent, capacity, max_key, &key));
  }
}

// Calls and blocks split the children between them: no two (call, block) pairs share a key, a call has
// 2^(bits / 2) blocks, and pairs beyond the key space are refused.
TEST(CallBlockKeys, SplitTheChildrenWithoutCollisions) {
  EXPECT_EQ(qv::blocks_per_call(UINT64_MAX), uint64_t{1} << 32);
  EXPECT_EQ(qv::blocks_per_call((uint64_t{1} << 20) - 1), 1024u);
  EXPECT_EQ(qv::blocks_per_call(1023), 32u);
  EXPECT_EQ(qv::blocks_per_call(0), 0u);

  const uint64_t max_key = 1023, parent = 17;
  std::set<uint64_t> keys;
  uint64_t pairs = 0;
  for (uint64_t call = 0; call < 40; ++call) {
    for (uint64_t block = 0; block < 32; ++block) {
      uint64_t key = 0;
      const bool taken = qv::call_block_key(parent, call, block, max_key, &key);
      EXPECT_EQ(taken, call * 32 + block < qv::child_capacity(parent, max_key)) << call << " " << block;
      if (!taken) continue;
      uint64_t child = 0;
      ASSERT_TRUE(qv::child_key(parent, call * 32 + block, max_key, &child));
      EXPECT_EQ(key, child);
      keys.insert(key);
      ++pairs;
    }
  }
  EXPECT_EQ(keys.size(), pairs);
  uint64_t key = 0;
  EXPECT_FALSE(qv::call_block_key(parent, 0, 32, max_key, &key));  // a block beyond a call's share
  EXPECT_FALSE(qv::call_block_key(0, UINT64_MAX, 0, UINT64_MAX, &key));
  EXPECT_TRUE(qv::call_block_key(0, (uint64_t{1} << 32) - 2, (uint64_t{1} << 32) - 1, UINT64_MAX, &key));
}

// A forced seed is taken as given when it is a whole number from 1 to the engine's limit that a double
// holds; the fault says which rule it breaks.
TEST_F(SeedRulesTest, ForcedSeedFaultsNameTheRule) {
  struct Case {
    const char* method;
    qv::RequestValue seed;
    qv::ForcedSeedFault fault;
  };
  using F = qv::ForcedSeedFault;
  const Case cases[] = {
      {"MT32", integer(1), F::kNone},
      {"MT32", integer(0xffffffff), F::kNone},
      {"MT32", integer(uint64_t{1} << 32), F::kOutOfRange},
      {"MT64", integer(uint64_t{1} << 32), F::kNone},
      {"MT64", integer((uint64_t{1} << 53) + 1), F::kNotADouble},
      {"MT64", integer(UINT64_MAX), F::kNotADouble},
      {"MT64", integer(0), F::kOutOfRange},
      {"MT64", integer(~uint64_t{5} + 1, true), F::kOutOfRange},
      {"MT64", real(2.5), F::kOutOfRange},
      {"MT64", real(0x1p63), F::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.method << " " << c.seed.bits << " " << c.seed.real);
    EXPECT_EQ(qv::forced_seed_fault(record_of(c.method), c.seed), c.fault);
  }
  qv::RngMethod no_seed = record_of("MT64");
  no_seed.flags &= ~(qv::RNGF_SEED32 | qv::RNGF_SEED64);
  EXPECT_EQ(qv::forced_seed_fault(no_seed, integer(1)), F::kMethodTakesNoSeed);
}

// Dask's default keeps its reason: a seeded engine with 64-bit keys (room for calls x blocks) that
// seeks.
TEST_F(SeedRulesTest, DasksDefaultHasRoomForCallsTimesBlocks) {
  const int32_t row = qv::default_engine(qv::MethodUse::kDask);
  ASSERT_TRUE(row >= 0 && row < qv::kSeededEngineCount);
  std::string name;
  for (const char16_t* c = qv::kEngineTable[row].names[0]; *c != 0; ++c)
    name += static_cast<char>(*c);
  const qv::RngMethod method = record_of(name.c_str());
  EXPECT_EQ(qv::usable_key_limit(&method), UINT64_MAX);
  EXPECT_NE(method.flags & (qv::RNGF_SEEK32 | qv::RNGF_SEEK64), 0u);
  EXPECT_EQ(qv::default_engine(qv::MethodUse::kStream), qv::kDefaultEngine);
}

}  // namespace
