// The host's missing value: a double whose top 16 bits are all ones. As a seed, key or k it means
// that no value was given.
#pragma once

#include <bit>
#include <cstdint>

namespace qv {

inline bool is_missing_value(double value) {
  return (std::bit_cast<uint64_t>(value) >> 48) == 0xffff;
}

}  // namespace qv
