// The Threefry block functions as free calls, against Random123's own functions of the same shape
// (Random123's names are macros, hence the calls in parentheses).
#include <Random123/threefry.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>

#include "qvalea/engines.hpp"

namespace {

// Checks block functions at two levels: first each width against a reference for random counters
// and keys, then the four-word one against the output of a seeded engine. The first test fixes the
// cipher itself, so if only the second fails, suspect the engine's counter, key or word order.
TEST(ThreefryBlock, IsRandom123sFunction) {
  // The fixed seed makes the 200 inputs the same on every run, so a failure can be repeated.
  std::mt19937_64 words(2027);
  for (int round = 0; round < 200; ++round) {
    const std::array<uint64_t, 4> counter{words(), words(), words(), words()};
    const std::array<uint64_t, 4> key{words(), words(), words(), words()};
    const threefry4x64_ctr_t c4 = {{counter[0], counter[1], counter[2], counter[3]}};
    const threefry4x64_key_t k4 = {{key[0], key[1], key[2], key[3]}};
    const threefry4x64_ctr_t r4 = ::threefry4x64(c4, k4);
    EXPECT_EQ((qvalea::threefry4x64)(counter, key),
              (std::array<uint64_t, 4>{r4.v[0], r4.v[1], r4.v[2], r4.v[3]}));

    const threefry2x64_ctr_t c2 = {{counter[0], counter[1]}};
    const threefry2x64_key_t k2 = {{key[0], key[1]}};
    const threefry2x64_ctr_t r2 = ::threefry2x64(c2, k2);
    EXPECT_EQ((qvalea::threefry2x64)({counter[0], counter[1]}, {key[0], key[1]}),
              (std::array<uint64_t, 2>{r2.v[0], r2.v[1]}));

    // The low half of one word and the high half of the next, so both halves of the generator's
    // output serve as input.
    const auto c0 = static_cast<uint32_t>(counter[0]), c1 = static_cast<uint32_t>(counter[1] >> 32);
    const auto k0 = static_cast<uint32_t>(key[0]), k1 = static_cast<uint32_t>(key[1] >> 32);
    const threefry2x32_ctr_t c32 = {{c0, c1}};
    const threefry2x32_key_t k32 = {{k0, k1}};
    const threefry2x32_ctr_t r32 = ::threefry2x32(c32, k32);
    EXPECT_EQ((qvalea::threefry2x32)({c0, c1}, {k0, k1}), (std::array<uint32_t, 2>{r32.v[0], r32.v[1]}));
  }
}

// The engine's words are the blocks of its counter under its key, in order.
TEST(ThreefryBlock, GivesTheTypedEnginesWords) {
  qvalea::fry4x64 engine(42);
  const auto& state = engine.state();
  const std::array<uint64_t, 4> key{state.key[0], state.key[1], state.key[2], state.key[3]};
  // The count starts at 1 because a freshly seeded engine's first word comes from counter {1, 0,
  // 0, 0}, not from block 0. Draws 1 to 4 must match block 1, and draws 9 to 12 block 3.
  for (uint64_t block = 1; block <= 3; ++block) {
    const std::array<uint64_t, 4> words = (qvalea::threefry4x64)({block, 0, 0, 0}, key);
    for (const uint64_t word : words)
      EXPECT_EQ(engine(), word);
  }
}

}  // namespace
