// MurmurHash3's finalisers fmix32 and fmix64, which the engines' seeding and keys mix words with.
// Standard library only.
#pragma once

#include <cstdint>

namespace qvalea::engines {

// The finaliser's shape: xor-shift, multiply, xor-shift, multiply, xor-shift. The two widths differ only
// in their shifts and multipliers.
template <class Word, int Shift1, Word Multiplier1, int Shift2, Word Multiplier2, int Shift3>
constexpr Word fmix_steps(Word h) {
  h ^= h >> Shift1;
  h *= Multiplier1;
  h ^= h >> Shift2;
  h *= Multiplier2;
  h ^= h >> Shift3;
  return h;
}

constexpr uint32_t fmix32(uint32_t h) {
  return fmix_steps<uint32_t, 16, 0x85ebca6bU, 13, 0xc2b2ae35U, 16>(h);
}

constexpr uint64_t fmix64(uint64_t k) {
  return fmix_steps<uint64_t, 33, 0xff51afd7ed558ccdULL, 33, 0xc4ceb9fe1a85ec53ULL, 33>(k);
}

// The finaliser of a word's own width.
constexpr uint32_t fmix(uint32_t h) {
  return fmix32(h);
}
constexpr uint64_t fmix(uint64_t k) {
  return fmix64(k);
}

}  // namespace qvalea::engines
