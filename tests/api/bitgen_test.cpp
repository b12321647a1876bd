// The engine steps of a stream (numpy's bitgen_t functions) and assignment that keeps the engine
// state in place.
#include "qvalea/bitgen.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "qvalea/stream.hpp"
#include "support/engine_names.h"

namespace {

using qvtest::reproducible_engines;

// Key 5 goes to a method whose max_key is above 0, so that its keyed state is tested too; a name
// that methods() lists with max_key 0, or not at all, gets the seed alone.
qvalea::Stream stream_of(const std::string& method, uint64_t seed) {
  for (const qvalea::MethodInfo& info : qvalea::methods())
    if (info.name == method && info.max_key > 0) return qvalea::Stream(method, seed, 5);
  return qvalea::Stream(method, seed);
}

class EachEngine : public testing::TestWithParam<std::string> {};

TEST_P(EachEngine, StepsDrawWhatTheStreamDraws) {
  qvalea::Stream stream = stream_of(GetParam(), 77);
  // The twin is copied before any step runs, so both start from one state; the equality after the
  // loop shows that the steps advance the stream itself and not a copy of its state.
  qvalea::Stream twin = stream;
  const qvalea::EngineSteps steps = qvalea::engine_steps(stream);
  ASSERT_NE(steps.next_double, nullptr);
  ASSERT_NE(steps.next_native, nullptr);
  const bool native64 = stream.native_bits() == 64;
  for (int i = 0; i < 700; ++i) {  // past a Mersenne Twister's regeneration
    ASSERT_EQ(steps.next64(steps.state), twin.next64());
    ASSERT_EQ(steps.next32(steps.state), twin.next32());
    // The top 53 bits are scaled by 2^-53: a word of all ones gives (2^53 - 1) * 2^-53, just below
    // 1.
    ASSERT_EQ(steps.next_double(steps.state), static_cast<double>(twin.next64() >> 11) * 0x1p-53);
    ASSERT_EQ(steps.next_native(steps.state), native64 ? twin.next64() : twin.next32());
  }
  EXPECT_TRUE(stream == twin);
}

TEST_P(EachEngine, AssignInPlaceContinuesAsTheSourceWhereTheStepsPoint) {
  qvalea::Stream target = stream_of(GetParam(), 1);
  // Taken before the assignment on purpose: steps.state must still point at the target's live
  // engine state afterwards.
  const qvalea::EngineSteps steps = qvalea::engine_steps(target);
  qvalea::Stream source = stream_of(GetParam(), 20261226);
  for (int i = 0; i < 9; ++i)
    source.next64();
  source.normal();  // leaves a spare normal in the sampler cache
  qvalea::assign_in_place(target, source);
  EXPECT_TRUE(target == source);
  EXPECT_EQ(target.initial_seed(), source.initial_seed());
  // The spare normal is compared before any further word is drawn; the step then moves the
  // target's engine, and the next32 after it shows that the target sees that move.
  EXPECT_EQ(target.normal(), source.normal());
  EXPECT_EQ(steps.next64(steps.state), source.next64());
  EXPECT_EQ(target.next32(), source.next32());
}

INSTANTIATE_TEST_SUITE_P(Engines, EachEngine, testing::ValuesIn(reproducible_engines()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(AssignInPlace, AnotherMethodIsRefusedAndChangesNothing) {
  qvalea::Stream target("FRY4X64", 3);
  const qvalea::Stream before = target;
  try {
    qvalea::assign_in_place(target, qvalea::Stream("MT64", 3));
    FAIL() << "a stream of another method took the place";
  } catch (const qvalea::Error& error) {
    EXPECT_EQ(error.code(), qvalea::status::state_invalid);
  }
  EXPECT_TRUE(target == before);
}

TEST(AssignInPlace, ASeekableStreamSeeksFromTheSourcesOrigin) {
  qvalea::Stream target("FRY4X64", 3);
  qvalea::Stream source("FRY4X64", 99, 4);
  qvalea::Stream reference = source;
  qvalea::assign_in_place(target, source);
  // Position 5 counts from the start of seed 99 with key 4, not from the target's old seed 3, so
  // the next word is the reference's sixth.
  ASSERT_TRUE(target.seek(5));
  for (int i = 0; i < 5; ++i)
    reference.next64();
  EXPECT_EQ(target.next64(), reference.next64());
}

// Jumps equal drawing the words, from any position in a block, for every Mersenne Twister engine.
TEST(MersenneJump, EqualsDrawingTheWords) {
  for (const std::string method : {"MT32", "MT1998", "MTHYBRID", "MT64"}) {
    // The counts lie at the start, inside, just before, at and past 624, the Mersenne Twister's
    // state length in 32-bit words.
    for (const int drawn : {0, 5, 623, 624, 700}) {
      qvalea::Stream jumped(method, 2026);
      for (int i = 0; i < drawn; ++i)
        jumped.next32();
      jumped.normal();  // a spare normal in the cache, which the jump leaves alone
      qvalea::Stream drawn_through = jumped;
      // 3 jumps of 2^10 are 3072 native words, the same distance as the skip below.
      ASSERT_TRUE(qvalea::mersenne_jump(jumped, 3, 10));
      drawn_through.skip_native(3 * 1024);
      EXPECT_EQ(jumped.normal(), drawn_through.normal()) << method << " after " << drawn;
      for (int i = 0; i < 1500; ++i)
        ASSERT_EQ(jumped.next64(), drawn_through.next64()) << method << " after " << drawn << ", word " << i;
    }
  }
}

TEST(MersenneJump, TheNumpyDistanceIsTwoJumpsOfHalfItsExponentApart) {
  // 2^128 = 2^127 + 2^127: one long jump equals two of half the exponent.
  qvalea::Stream once("MT32", 7), twice("MT32", 7);
  ASSERT_TRUE(qvalea::mersenne_jump(once, 1, 128));
  ASSERT_TRUE(qvalea::mersenne_jump(twice, 2, 127));
  EXPECT_TRUE(once == twice);
  // Guards against a jump that reports success but moves nothing, which would pass the equality
  // above.
  EXPECT_FALSE(once == qvalea::Stream("MT32", 7));
}

TEST(MersenneJump, OtherEnginesAreLeftAlone) {
  qvalea::Stream stream("PCG64I", 7);
  const qvalea::Stream before = stream;
  EXPECT_FALSE(qvalea::mersenne_jump(stream, 1));
  EXPECT_TRUE(stream == before);
}

}  // namespace
