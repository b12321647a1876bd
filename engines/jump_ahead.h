// Skipping native words (next64 of a 64-bit engine, next32 of a 32-bit one) without drawing them, for
// the engines whose state allows it. Nothing in the module calls these; the C++ interface's discard and
// seek do.
#pragma once

#include <cstdint>

#include "engines/rng_method.h"

namespace qv {

// The Threefry engines in O(1): the counter moves by whole blocks, the output index within one. False
// (nothing changed) for any other engine.
bool threefry_skip(const RngMethod& method, void* state, uint64_t words);
// The PCG engines in O(log n), by the jump-ahead of their linear congruential step. False for others.
bool pcg_skip(const RngMethod& method, void* state, uint64_t words);

// Either of the two; false when the engine can only step.
inline bool skip_native_words(const RngMethod& method, void* state, uint64_t words) {
  return threefry_skip(method, state, words) || pcg_skip(method, state, words);
}

// Back by native words: the state that that many draws lead from to this one. Threefry in O(1), PCG in
// O(log n); false (nothing changed) for any other engine.
bool threefry_backstep(const RngMethod& method, void* state, uint64_t words);
bool pcg_backstep(const RngMethod& method, void* state, uint64_t words);
inline bool backstep_native_words(const RngMethod& method, void* state, uint64_t words) {
  return threefry_backstep(method, state, words) || pcg_backstep(method, state, words);
}

// Native words drawn from `origin` (the state right after seeding) to `state`: Threefry by its counter
// (origin unused), PCG by the distance of the two congruential states under one increment. False when
// the engine does not tell, or (Threefry) the position does not fit 64 bits.
bool threefry_position(const RngMethod& method, const void* state, uint64_t* words);
bool pcg_position(const RngMethod& method, const void* origin, const void* state, uint64_t* words);

}  // namespace qv
