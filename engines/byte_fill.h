// Two rules that the Threefry engines define and the PCG and MH3 engines reuse: the byte fill behind
// the seed_bytes slot and the conversion of a key given as a double.
#pragma once

#include <cstdint>

namespace qv {

// Overwrites the first state_bytes bytes of state from length source bytes, viewed as little-endian
// 64-bit words. Mode bit 0x1 keeps the bytes not given, bit 0x2 repeats the source to fill; otherwise
// a short source is zero-padded to its word and the further words follow by the fmix64 chain.
// Returns 0 (nothing written), 1 (partial overwrite), 2 (filled from the source), 3 (repeated) or
// 4 (padded and chained).
int32_t fill_state_bytes(void* state, int32_t state_bytes, const char* bytes, int32_t length, int32_t mode);

// The seed_bytes slot of an engine whose generator state proper is its first StateBytes bytes.
template <int32_t StateBytes>
int32_t seed_bytes(void* state, const char* bytes, int32_t length, int32_t mode) {
  return fill_state_bytes(state, StateBytes, bytes, length, mode);
}

// The key that a key given as a double stands for: false (nothing to apply, result 0) for the
// missing-value pattern and for 0. Otherwise *key is the remainder of value modulo 2^key_bits
// (key_bits 64 or 32) truncated toward zero, as an unsigned word of that width; it may be 0.
bool key_from_double(double value, int32_t key_bits, uint64_t* key);

}  // namespace qv
