// Two rules that the Threefry engines define and the PCG engines reuse: the seed_bytes slot over the
// engine's generator state proper, and the conversion of a key given as a double.
#pragma once

#include <cstdint>

#include "engines/byte_fill.h"

namespace qv {

// The seed_bytes slot of an engine whose generator state proper is its first StateBytes bytes. A null
// source writes nothing, like an empty one.
template <int32_t StateBytes>
int32_t seed_bytes(void* state, const char* bytes, int32_t length, int32_t mode) {
  if (bytes == nullptr) return 0;
  return fill_state_bytes(state, StateBytes, bytes, length, mode);
}

// The key that a key given as a double stands for: false (nothing to apply, result 0) for the
// missing-value pattern and for 0. Otherwise *key is the remainder of value modulo 2^key_bits
// (key_bits 64 or 32) truncated toward zero, as an unsigned word of that width; it may be 0.
bool key_from_double(double value, int32_t key_bits, uint64_t* key);

}  // namespace qv
