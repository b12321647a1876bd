// The forty distribution operations of a stream and the samplers behind them.
#pragma once

#include "stream/rng_stream.h"

namespace qv {

// Installs the twenty scalar and twenty array forms into stream->dist.
void install_distributions(RngStream* stream);

// Resets the sampler caches that stream set-up resets (binomial, gamma and Poisson keys, the normal
// spare); the beta cache is left as it is.
void reset_sampler_caches(RngStream* stream);

}  // namespace qv
