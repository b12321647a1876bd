// The seeding policy of a stream's engine: a zero seed asks for an automatic seed, and a seed given
// as a double is mapped onto the engine's seed range. Engines only know how to seed their state from
// an integer; these slots, installed over that step when an engine is registered, add the policy.
// Result codes: 1 applied after a width conversion or from a double, 2 applied at the native width.
#pragma once

#include <cstdint>

#include "engines/engine_table.h"
#include "engines/rng_method.h"

namespace qv {

// Registers the engine of table row `engine` into method, seed slots included.
void register_engine(RngMethod* method, int32_t engine, uint64_t stream_flags);

// Completes a record that an engine's own registration routine filled with the seed slots of that
// engine; does nothing for a routine that is not in the engine table.
void install_seed_slots(RngMethod* method, RegisterFn registration);

// The engine's registration routine followed by its seed slots: the whole record, for code that
// registers an engine by its routine rather than through method selection (tests, benchmarks).
void register_with_seeding(RngMethod* method, RegisterFn registration, uint64_t stream_flags);

// Seeds the state with exactly this seed, zero included (the seed slots turn zero into an automatic
// seed): the engine's own integer seeding, with the low 32 bits on a 32-bit engine. False, and nothing
// done, for an engine that takes no seed.
bool seed_state_exactly(const RngMethod* method, void* state, uint64_t seed);

// The integer seed that a seed given as a double yields: the missing-value pattern, zero and
// negative values give an automatic seed (64-bit when seed_bits > 32), everything else the seed
// mapping with max_seed as its limit, converted without overflow to the seed width.
uint64_t seed_from_double(double value, int32_t seed_bits, uint64_t max_seed);

}  // namespace qv
