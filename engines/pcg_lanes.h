// PCG64I's words in independent chains for the bulk draws. The congruential step is one long chain of
// dependent multiply-adds; k chains, chain c holding the state c + 1 steps on and each stepping k at a
// time (s' = a^k s + (1 + a + ... + a^(k-1)) c, exact modulo 2^64), give the same states in the same
// order with k multiplies in flight. The baseline runs four chains in plain scalar code; the AVX2 and
// AVX-512 kernels (engines/cpu_features.h chooses one) run one chain per lane.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engines/cpu_features.h"

namespace qv {

// Words per kernel step on path.
size_t pcg64_lane_words(SimdPath path);

// out[i] = the output of the (i + 1)-th state after *state under increment, for i < count, a multiple of
// the path's words per step; *state becomes the count-th state, where count single steps leave it.
void pcg64_lane_fill(SimdPath path, uint64_t* state, uint64_t increment, uint64_t* out, size_t count);

}  // namespace qv
