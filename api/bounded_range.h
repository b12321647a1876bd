// Remainders by a width fixed for many words, by multiplication: the width's reciprocal as a 64-bit
// multiplier and a shift (Granlund and Montgomery's division by invariant integers, in the form that
// needs no branch), and the bound below which a word is rejected. Exactly word % width for every word.
#pragma once

#include <bit>
#include <cstdint>

namespace qv {

struct BoundedRange {
  uint64_t width;
  uint64_t threshold;  // 2^64 mod width
  uint64_t multiplier;
  int shift;

  explicit BoundedRange(uint64_t range)
      : width(range), threshold((0 - range) % range), multiplier(0), shift(0) {
    if (range < 2) return;
    const int floor_log2 = 63 - std::countl_zero(range);
    if ((range & (range - 1)) == 0) {
      shift = floor_log2 - 1;  // the quotient is ((word >> 1) + 0) >> shift
      return;
    }
    // multiplier = 1 + floor(2^(65 + floor_log2) / range), less 2^64, from the quotient and remainder of
    // 2^(64 + floor_log2) by range.
    const unsigned __int128 numerator = static_cast<unsigned __int128>(uint64_t{1} << floor_log2) << 64;
    uint64_t proposed = static_cast<uint64_t>(numerator / range);
    const uint64_t remainder = static_cast<uint64_t>(numerator % range);
    proposed += proposed;
    const uint64_t twice_remainder = remainder + remainder;
    if (twice_remainder >= range || twice_remainder < remainder) proposed += 1;
    multiplier = proposed + 1;
    shift = floor_log2;
  }

  uint64_t quotient(uint64_t word) const {
    const uint64_t high = static_cast<uint64_t>((static_cast<unsigned __int128>(word) * multiplier) >> 64);
    return (((word - high) >> 1) + high) >> shift;
  }
  uint64_t remainder(uint64_t word) const { return width < 2 ? 0 : word - quotient(word) * width; }
};

}  // namespace qv
