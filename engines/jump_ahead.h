// Skipping native words (next64 of a 64-bit engine, next32 of a 32-bit one) without drawing them, for
// the engines whose state allows it. Nothing in the module calls these; the C++ interface's discard and
// seek do.
#pragma once

#include <cstdint>

#include "engines/rng_method.h"

namespace qv {

enum class Jump { kAhead, kBack };

// By native words, ahead or back (back: the state that that many draws lead from to this one). The
// Threefry engines in O(1): the counter moves by whole blocks, the output index within one. The PCG
// engines in O(log n), by the jump-ahead of their linear congruential step. False (nothing changed) for
// any other engine.
bool threefry_jump(const RngMethod& method, void* state, uint64_t words, Jump jump);
bool pcg_jump(const RngMethod& method, void* state, uint64_t words, Jump jump);

// Either of the two; false when the engine can only step.
inline bool skip_native_words(const RngMethod& method, void* state, uint64_t words) {
  return threefry_jump(method, state, words, Jump::kAhead) || pcg_jump(method, state, words, Jump::kAhead);
}
inline bool backstep_native_words(const RngMethod& method, void* state, uint64_t words) {
  return threefry_jump(method, state, words, Jump::kBack) || pcg_jump(method, state, words, Jump::kBack);
}

// The jump of an engine type over the untyped state: its advance or its backstep.
template <class Core>
void jump_state_of(void* state, uint64_t words, Jump jump) {
  auto& s = *static_cast<typename Core::state_type*>(state);
  if (jump == Jump::kAhead) {
    Core::advance(s, words);
  } else {
    Core::backstep(s, words);
  }
}

// Native words drawn from `origin` (the state right after seeding) to `state`: Threefry by its counter
// (origin unused), PCG by the distance of the two congruential states under one increment. False when
// the engine does not tell, or (Threefry) the position does not fit 64 bits.
bool threefry_position(const RngMethod& method, const void* state, uint64_t* words);
bool pcg_position(const RngMethod& method, const void* origin, const void* state, uint64_t* words);

}  // namespace qv
