// The engine steps behind a stream, for callers that draw one word at a time through function
// pointers, as numpy's bitgen_t does: each function is the engine's own step, called directly on the
// engine state, with no dispatch through the stream.
//
//   qvalea::EngineSteps steps = qvalea::engine_steps(stream);
//   uint64_t word = steps.next64(steps.state);  // what stream.next64() gives
#pragma once

#include <cstdint>

#include "qvalea/stream.hpp"

namespace qvalea {

struct EngineSteps {
  void* state;                      // the engine state every step takes
  uint64_t (*next64)(void* state);  // as Stream::next64
  uint32_t (*next32)(void* state);  // as Stream::next32
  // The two below are null on a 32-bit engine whose stream's slots are not the engine's own.
  double (*next_double)(void* state);    // the top 53 bits of next64 over 2^53, in [0, 1)
  uint64_t (*next_native)(void* state);  // next64 on 64-bit engines, next32 widened on 32-bit ones
};

// The steps of the stream's engine, each with the engine's step inlined. They stay valid while the stream
// lives, across assign_in_place; assigning or moving another stream into it invalidates them.
EngineSteps engine_steps(Stream& stream);

// Makes `target` continue exactly as `source` (position, seed, key, sampler caches) while its engine
// state stays where it is, so steps taken from it before still draw from it. Throws qvalea::Error
// (status::state_invalid) when the two are of different methods, and changes nothing then.
void assign_in_place(Stream& target, const Stream& source);

// The Mersenne Twister engines (a state of 624 32-bit or 312 64-bit words and an index): moves the
// stream on by jumps * 2^log2_distance native words as drawing them would, by the published jump
// polynomial method (x^distance mod the recurrence's characteristic polynomial applied to the state),
// in time independent of the distance; the sampler caches stay as they are. numpy's MT19937.jumped
// jumps 2^128. False, and nothing changed, for other engines.
bool mersenne_jump(Stream& stream, uint64_t jumps, int log2_distance = 128);

// The Mersenne Twister engines: the state that `words` draws of native words leave, byte for byte, in
// time of order log(words) (Stream::advance). The count is of the recurrence's words: the engines skip
// a tempered word of 0 (about one in 2^32), and a skip inside the distance is not counted. False, and
// nothing changed, for other engines and for more than 2^63 - 1 words.
bool mersenne_advance(Stream& stream, uint64_t words);

}  // namespace qvalea
