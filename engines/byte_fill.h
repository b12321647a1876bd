// Filling an engine's state from a byte string (the seed_bytes slot), and the fixed word that takes
// the place of a state that would otherwise be all zero.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "engines/key_hash.h"
#include "qvalea/engines/native_word.hpp"

namespace qv {

static_assert(std::endian::native == std::endian::little, "state words are stored little-endian");

// Replaces an all-zero state in engines that would stay on zero for ever: the word their engine types
// seed 0 as.
inline constexpr uint64_t kNonZeroReplacement = qvalea::engines::zero_seed_word;

// Overwrites the first size bytes of state, viewed as size / 8 little-endian 64-bit words, from the
// length bytes given. Results: 0 nothing written (length < 1, or no source); 2 the first size bytes copied;
// 3 (mode bit 0x2) the bytes repeated to fill; 1 (mode bit 0x1) only the bytes given written;
// 4 the bytes given, the rest of the first word zeroed, and every later word the finaliser of the
// word m places before it (m = length / 8, at least 1).
inline int32_t fill_state_bytes(void* state, int32_t size, const char* bytes, int32_t length, int32_t mode) {
  auto* target = static_cast<unsigned char*>(state);
  if (length < 1 || bytes == nullptr) return 0;
  if (length >= size) {
    std::memcpy(target, bytes, static_cast<size_t>(size));
    return 2;
  }
  if (mode & 0x2) {
    for (int32_t i = 0; i < size; ++i)
      target[i] = static_cast<unsigned char>(bytes[i % length]);
    return 3;
  }
  std::memcpy(target, bytes, static_cast<size_t>(length));
  if (mode & 0x1) return 1;
  const int32_t first_word_end = size < 8 ? size : 8;
  if (length < first_word_end) std::memset(target + length, 0, static_cast<size_t>(first_word_end - length));
  const int32_t word_count = size / 8;
  const int32_t step = length / 8 > 0 ? length / 8 : 1;
  for (int32_t j = step; j < word_count; ++j) {
    uint64_t earlier;
    std::memcpy(&earlier, target + 8 * (j - step), 8);
    const uint64_t word = fmix64(earlier);
    std::memcpy(target + 8 * j, &word, 8);
  }
  return 4;
}

}  // namespace qv
