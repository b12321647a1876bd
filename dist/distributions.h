// The forty distribution operations of a stream and the samplers behind them.
#pragma once

#include "stream/rng_stream.h"

namespace qv {

// Installs the twenty scalar and twenty array forms into stream->dist.
void install_distributions(RngStream* stream);

}  // namespace qv
