// The host's missing value, by its bits: the tests compare with it bit for bit.
#pragma once

#include <cstdint>
#include <cstring>

namespace qvtest {

inline double missing_value() {
  const uint64_t bits = 0xFFFFD10000000000ULL;
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace qvtest
