// The key and key-offset slots whose zero tests, width conversions and result codes are the same for
// every engine of one native width, instantiated per engine over the step that applies the value to
// its state. Result codes: 0 nothing applied, 1 applied after a width conversion or from a
// double, 2 applied at the engine's native width.
#pragma once

#include <cstdint>

#include "engines/counter_rules.h"

namespace qv {

// ---- Engines with a 64-bit native key ------------------------------------------------------

namespace native64 {

using ApplyFn = void (*)(void* state, uint64_t value);

template <ApplyFn ApplyKey>
int32_t key32(void* state, uint32_t key) {
  if (key == 0) return 0;
  ApplyKey(state, key);
  return 1;
}

template <ApplyFn ApplyKey>
int32_t key64(void* state, uint64_t key) {
  if (key == 0) return 0;
  ApplyKey(state, key);
  return 2;
}

template <ApplyFn ApplyKey>
int32_t key_double(void* state, double value) {
  uint64_t key;
  if (!key_from_double(value, 64, &key)) return 0;
  if (key != 0) ApplyKey(state, key);
  return 1;
}

// A zero offset applies nothing but still returns the code of its width.
template <ApplyFn ApplyKeyOffset>
int32_t key_offset32(void* state, uint32_t offset) {
  if (offset != 0) ApplyKeyOffset(state, offset);
  return 1;
}

template <ApplyFn ApplyKeyOffset>
int32_t key_offset64(void* state, uint64_t offset) {
  if (offset != 0) ApplyKeyOffset(state, offset);
  return 2;
}

}  // namespace native64

// ---- Engines with a 32-bit native key ------------------------------------------------------

namespace native32 {

using ApplyFn = void (*)(void* state, uint32_t value);

template <ApplyFn ApplyKey>
int32_t key32(void* state, uint32_t key) {
  if (key == 0) return 0;
  ApplyKey(state, key);
  return 2;
}

// Only the low 32 bits count; the high bits are dropped, not folded.
template <ApplyFn ApplyKey>
int32_t key64(void* state, uint64_t key) {
  if (key == 0) return 0;
  const auto low = static_cast<uint32_t>(key);
  if (low != 0) ApplyKey(state, low);
  return 1;
}

template <ApplyFn ApplyKey>
int32_t key_double(void* state, double value) {
  uint64_t key;
  if (!key_from_double(value, 32, &key)) return 0;
  if (key != 0) ApplyKey(state, static_cast<uint32_t>(key));
  return 1;
}

template <ApplyFn ApplyKeyOffset>
int32_t key_offset32(void* state, uint32_t offset) {
  if (offset != 0) ApplyKeyOffset(state, offset);
  return 2;
}

// As with keys, only the low 32 bits count.
template <ApplyFn ApplyKeyOffset>
int32_t key_offset64(void* state, uint64_t offset) {
  const auto low = static_cast<uint32_t>(offset);
  if (low != 0) ApplyKeyOffset(state, low);
  return 1;
}

}  // namespace native32

}  // namespace qv
