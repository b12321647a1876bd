// Remainders by multiplication against the division they replace.
#include "api/bounded_range.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// Builds a BoundedRange for each of many widths and compares its threshold and remainders with
// what the % operator gives. Fixed widths, neighbours of powers of two and seeded random widths
// all go through one loop, which tries edge words first and random words after.
TEST(BoundedRange, RemaindersAndThresholdsAreThoseOfDivision) {
  std::vector<uint64_t> widths = {1, 2, 3, 5, 6, 7, 10, 641, 1000003, 6700417, UINT64_MAX, UINT64_MAX - 1};
  for (int k = 2; k < 64; ++k) {
    const uint64_t power = uint64_t{1} << k;
    widths.insert(widths.end(), {power - 1, power, power + 1, power + power / 2 + 1});
  }
  std::mt19937_64 random(42);
  // Setting the lowest bit keeps the width from being zero, which % could not take.
  for (int i = 0; i < 200; ++i)
    widths.push_back(random() >> (random() % 64) | 1);
  for (const uint64_t width : widths) {
    SCOPED_TRACE(width);
    const qv::BoundedRange range(width);
    EXPECT_EQ(range.threshold, (0 - width) % width);
    // For width 10 the threshold is 2^64 mod 10 = 6; where it is 0, threshold - 1 wraps to
    // UINT64_MAX.
    std::vector<uint64_t> words = {0,
                                   1,
                                   width - 1,
                                   width,
                                   width + 1,
                                   UINT64_MAX,
                                   UINT64_MAX - 1,
                                   range.threshold,
                                   range.threshold - 1,
                                   width * (UINT64_MAX / width) - 1};
    for (int j = 0; j < 500; ++j)
      words.push_back(random());
    for (const uint64_t word : words)
      ASSERT_EQ(range.remainder(word), word % width) << word;
  }
}

}  // namespace
