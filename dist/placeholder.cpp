// Placeholder until the distributions exist; removed by the real sources.
#include "dist/distributions.h"

namespace qv {
void install_distributions(RngStream*) {}
void reset_sampler_caches(RngStream*) {}
}  // namespace qv
