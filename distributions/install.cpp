// Installs the distribution operations and resets the sampler caches.
#include "distributions/install.h"

#include "distributions/sampler_support.h"
#include "distributions/samplers.h"

namespace qv {

void install_distributions(DistributionSlots* slots) {
// For normal this expands to slots->rand_normal = rand_normal and the fill_ pair; the list's
// further arguments are ignored.
#define QV_INSTALL_SAMPLERS(name, ...) \
  slots->rand_##name = rand_##name;    \
  slots->fill_##name = fill_##name;
  QV_FOR_EACH_DISTRIBUTION(QV_INSTALL_SAMPLERS)
#undef QV_INSTALL_SAMPLERS
}

void reset_sampler_caches(SamplerStream* stream) {
  // As an int32 this is -2147483647, a negative count.
  stream->binom_n = static_cast<int32_t>(0x80000001u);
  stream->binom_p = cache_reset_value();
  // Only the key changes: gamma_variate recomputes the derived gamma fields once a shape differs
  // from it.
  stream->gamma_shape = cache_reset_value();
  stream->pois_mean = cache_reset_value();
  stream->binom_underflow = 0;
  // Clearing the flag is enough, since sample_normal reads normal_spare only while it is 1.
  stream->normal_cached = 0;
}

}  // namespace qv
