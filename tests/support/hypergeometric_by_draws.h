// The hypergeometric sampler's loop as it ran before its uniforms came in bulk: one call of the
// stream's uniform slot per draw. The sampler's tests hold its bulk form to this loop's values and
// uniforms; the benchmarks time it beside the sampler.
#pragma once

#include <cstdint>

#include "distributions/sampler_stream.h"

namespace qvtest {

inline double hypergeometric_one_call_a_draw(qv::SamplerStream* stream, int32_t population, int32_t successes,
                                             int32_t draws) {
  int64_t found = 0, successes_left = successes, population_left = population;
  for (int64_t i = 1; i <= draws && found <= successes; ++i) {
    const double u = stream->uniform(stream->engine_state);
    if (static_cast<double>(successes_left) / static_cast<double>(population_left) >= u) {
      ++found;
      --successes_left;
    }
    --population_left;
  }
  return static_cast<double>(found);
}

}  // namespace qvtest
