// Installs the forty distribution operations and resets the sampler caches.
#include "distributions/distributions.h"
#include "distributions/sampler_support.h"
#include "distributions/samplers.h"

namespace qv {

void install_distributions(DistributionSlots* slots) {
  DistributionSlots& d = *slots;
  d.rand_bernoulli = rand_bernoulli;
  d.rand_beta = rand_beta;
  d.rand_binomial = rand_binomial;
  d.rand_cauchy = rand_cauchy;
  d.rand_chi_square = rand_chi_square;
  d.rand_erlang = rand_erlang;
  d.rand_exponential = rand_exponential;
  d.rand_f = rand_f;
  d.rand_gamma = rand_gamma;
  d.rand_geometric = rand_geometric;
  d.rand_hypergeometric = rand_hypergeometric;
  d.rand_lognormal = rand_lognormal;
  d.rand_neg_binomial = rand_neg_binomial;
  d.rand_normal = rand_normal;
  d.rand_poisson = rand_poisson;
  d.rand_table = rand_table;
  d.rand_t = rand_t;
  d.rand_triangular = rand_triangular;
  d.rand_uniform = rand_uniform;
  d.rand_weibull = rand_weibull;

  d.fill_bernoulli = fill_bernoulli;
  d.fill_beta = fill_beta;
  d.fill_binomial = fill_binomial;
  d.fill_cauchy = fill_cauchy;
  d.fill_chi_square = fill_chi_square;
  d.fill_erlang = fill_erlang;
  d.fill_exponential = fill_exponential;
  d.fill_f = fill_f;
  d.fill_gamma = fill_gamma;
  d.fill_geometric = fill_geometric;
  d.fill_hypergeometric = fill_hypergeometric;
  d.fill_lognormal = fill_lognormal;
  d.fill_neg_binomial = fill_neg_binomial;
  d.fill_normal = fill_normal;
  d.fill_poisson = fill_poisson;
  d.fill_table = fill_table;
  d.fill_t = fill_t;
  d.fill_triangular = fill_triangular;
  d.fill_uniform = fill_uniform;
  d.fill_weibull = fill_weibull;
}

void reset_sampler_caches(SamplerStream* stream) {
  stream->binom_n = static_cast<int32_t>(0x80000001u);
  stream->binom_p = cache_reset_value();
  stream->gamma_shape = cache_reset_value();
  stream->pois_mean = cache_reset_value();
  stream->binom_underflow = 0;
  stream->normal_cached = 0;
}

}  // namespace qv
