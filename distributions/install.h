// Installing the distribution operations of a stream (their scalar and array slots) and resetting the
// samplers' caches.
#pragma once

#include "distributions/sampler_stream.h"

namespace qv {

// Installs the scalar and array form of every distribution.
void install_distributions(DistributionSlots* slots);

// Resets the sampler caches that stream set-up resets (binomial, gamma and Poisson keys, the normal
// spare); the beta cache is left as it is.
void reset_sampler_caches(SamplerStream* stream);

}  // namespace qv
