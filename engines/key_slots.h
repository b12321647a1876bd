// The key and key-offset slots whose zero tests, width conversions and result codes are the same for
// every engine of one native width, instantiated per engine over the step that applies the value to
// its state. Result codes: 0 nothing applied, 1 applied after a width conversion or from a
// double, 2 applied at the engine's native width.
#pragma once

#include <cstdint>

#include "engines/counter_rules.h"

namespace qv {

// The slots of an engine whose native key is a Native word. A wider value keeps only its low bits (the
// high bits are dropped, not folded); a narrower one is widened.
template <class Native>
struct native_key_slots {
  using ApplyFn = void (*)(void* state, Native value);

  // A value given at a width: applied when its native word is not zero, and the code of its width
  // returned. A zero key applies nothing and returns 0; a zero offset still returns its code, and so
  // does a key whose low bits are all zero.
  template <ApplyFn Apply, class Given, bool ZeroIsNoKey>
  static int32_t apply_given(void* state, Given value) {
    if (ZeroIsNoKey && value == 0) return 0;
    const auto native = static_cast<Native>(value);
    if (native != 0) Apply(state, native);
    return sizeof(Given) == sizeof(Native) ? 2 : 1;
  }

  template <ApplyFn ApplyKey>
  static constexpr int32_t (*key32)(void*, uint32_t) = apply_given<ApplyKey, uint32_t, true>;
  template <ApplyFn ApplyKey>
  static constexpr int32_t (*key64)(void*, uint64_t) = apply_given<ApplyKey, uint64_t, true>;
  template <ApplyFn ApplyKeyOffset>
  static constexpr int32_t (*key_offset32)(void*, uint32_t) = apply_given<ApplyKeyOffset, uint32_t, false>;
  template <ApplyFn ApplyKeyOffset>
  static constexpr int32_t (*key_offset64)(void*, uint64_t) = apply_given<ApplyKeyOffset, uint64_t, false>;

  template <ApplyFn ApplyKey>
  static int32_t key_double(void* state, double value) {
    uint64_t key;
    if (!key_from_double(value, static_cast<int32_t>(8 * sizeof(Native)), &key)) return 0;
    if (key != 0) ApplyKey(state, static_cast<Native>(key));
    return 1;
  }
};

using native64 = native_key_slots<uint64_t>;
using native32 = native_key_slots<uint32_t>;

}  // namespace qv
