// The registration steps that the engines made from a type share: the common start of the record, the
// draws of the native width and the key and key-offset slots of the key's width. Each engine's source
// calls them over its own steps, in this order, and then installs what it does differently.
#pragma once

#include <cstdint>
#include <type_traits>

#include "engines/conversions.h"
#include "engines/counter_rules.h"
#include "engines/engine_type.h"
#include "engines/key_slots.h"
#include "engines/rng_method.h"

namespace qv {

// begin_registration, then describe, the dumps and the byte seeding over the generator state proper.
template <const EngineRegistration& Values>
void begin_typed_registration(RngMethod* method) {
  begin_registration(method, Values);
  install_describe_and_dumps<Values>(method);
  method->seed_bytes = seed_bytes<static_cast<int32_t>(Values.state_bytes)>;
}

// next32, next64 and the conversions of an engine whose native draw is Next (a Next64Fn or a Next32Fn).
template <auto Next>
void install_native_draws(RngMethod* method) {
  if constexpr (std::is_same_v<decltype(Next), Next64Fn>) {
    method->next32 = next32_high_half<Next>;
    method->next64 = Next;
    install_conversions64<Next>(method);
  } else {
    static_assert(std::is_same_v<decltype(Next), Next32Fn>, "a native draw of 32 or 64 bits");
    method->next32 = Next;
    method->next64 = next64_two_draws<Next>;
    install_conversions32<Next>(method);
  }
}

// The key slots (key32, key64, key_double) of an engine whose keys are Word wide, over ApplyKey.
template <class Word, auto ApplyKey>
void install_key_slots(RngMethod* method) {
  if constexpr (sizeof(Word) == sizeof(uint64_t)) {
    method->key32 = native64::key32<ApplyKey>;
    method->key64 = native64::key64<ApplyKey>;
    method->key_double = native64::key_double<ApplyKey>;
  } else {
    method->key32 = native32::key32<ApplyKey>;
    method->key64 = native32::key64<ApplyKey>;
    method->key_double = native32::key_double<ApplyKey>;
  }
}

// The key-offset slots of an engine whose offsets are Word wide, over ApplyOffset.
template <class Word, auto ApplyOffset>
void install_key_offset_slots(RngMethod* method) {
  if constexpr (sizeof(Word) == sizeof(uint64_t)) {
    method->key_offset32 = native64::key_offset32<ApplyOffset>;
    method->key_offset64 = native64::key_offset64<ApplyOffset>;
  } else {
    method->key_offset32 = native32::key_offset32<ApplyOffset>;
    method->key_offset64 = native32::key_offset64<ApplyOffset>;
  }
}

}  // namespace qv

// Defines an engine's registration routine over its typed registration (an expression naming the
// function, parenthesised when it holds commas) and its integer seeding over its engine type: seeding
// without a zero test, over which stream set-up installs the seed slots.
#define QV_DEFINE_ENGINE_ROUTINES(engine, registration, Core) \
  void register_##engine(RngMethod* method, uint64_t) {       \
    registration(method);                                     \
  }                                                           \
  void seed_state_##engine(void* state, uint64_t seed) {      \
    seed_state_of<Core>(state, seed);                         \
  }
