// offset_below, the partner offset of one exchange, against its definition trunc(u * range) clamped to
// 0 .. range - 1 (NaN to 0), for every kind of double an engine or a replaced uniform could return.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "perm/perm_internal.h"

namespace {

int32_t defined_offset(double u, double range) {
  double scaled = u * range;
  scaled = scaled >= 0 ? scaled : 0;
  const double top = range - 1;
  return static_cast<int32_t>(scaled < top ? scaled : top);
}

TEST(OffsetBelow, EqualsTheClampedTruncatedProduct) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const double uniforms[] = {std::nan(""), -std::nan(""), -0.0,  0.0,         -1.0, -kInf, kInf, 1e-300,
                             0x1p-32,      0.5,           0.999, 1 - 0x1p-53, 1.0,  1.5,   1e300};
  const double ranges[] = {1, 2, 3, 10, 1000, 2147483647.0};
  for (double range : ranges)
    for (double u : uniforms)
      EXPECT_EQ(qv::offset_below(u, range), defined_offset(u, range)) << "u " << u << " range " << range;
}

}  // namespace
