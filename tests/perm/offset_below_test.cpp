// offset_below, the partner offset of one exchange, against its definition trunc(u * range) clamped to
// 0 .. range - 1 (NaN to 0), for every kind of double an engine or a replaced uniform could return.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "perm/perm_internal.h"

namespace {

// The definition, written apart from the code: NaN and negative products give 0, the rest truncate and
// stop at the last offset.
int64_t defined_offset(double u, double range) {
  const double product = u * range;
  if (std::isnan(product) || product < 0) return 0;
  return static_cast<int64_t>(std::min(std::trunc(product), range - 1));
}

TEST(OffsetBelow, EqualsTheClampedTruncatedProduct) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const double uniforms[] = {std::nan(""), -std::nan(""), -0.0,  0.0,         -1.0, -kInf, kInf, 1e-300,
                             0x1p-32,      0.5,           0.999, 1 - 0x1p-53, 1.0,  1.5,   1e300};
  const double ranges[] = {1, 2, 3, 10, 1000, 2147483647.0};
  for (double range : ranges)
    for (double u : uniforms)
      EXPECT_EQ(qv::offset_below(u, range), defined_offset(u, range)) << "u " << u << " range " << range;
  // The wide form, which the faces outside the module shuffle by, for ranges past int32 as well.
  const double wide_ranges[] = {1, 1000, 2147483647.0, 2147483648.0, 0x1p40, 0x1p53};
  for (double range : wide_ranges)
    for (double u : uniforms)
      EXPECT_EQ(qv::offset_below_wide(u, range), defined_offset(u, range)) << "u " << u << " range " << range;
}

}  // namespace

// The partner offset from a uniform's 32-bit word equals offset_below of the uniform w * 2^-32 for
// every range up to 2^21: the extreme words and ranges, and a sweep of random pairs.
TEST(OffsetBelowWord, EqualsTheOffsetOfTheWordsUniform) {
  const uint32_t words[] = {0, 1, 2, 0x7fffffff, 0x80000000, 0x80000001, 0xfffffffe, 0xffffffff};
  const uint64_t ranges[] = {1, 2, 3, 10, 1000, (1 << 21) - 1, 1 << 21};
  for (uint64_t range : ranges)
    for (uint32_t word : words)
      EXPECT_EQ(qv::offset_below_word(word, range),
                qv::offset_below(word * 0x1p-32, static_cast<double>(range)))
          << "word " << word << " range " << range;
  std::mt19937 generator(5);
  for (int i = 0; i < 100000; ++i) {
    const uint32_t word = generator();
    const uint64_t range = 1 + generator() % (uint64_t{1} << 21);
    ASSERT_EQ(qv::offset_below_word(word, range),
              qv::offset_below(word * 0x1p-32, static_cast<double>(range)))
        << "word " << word << " range " << range;
  }
}
