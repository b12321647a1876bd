// The forty distribution operations, and the procedures that samplers share between them.
#pragma once

#include <cstdint>

#include "distributions/sampler_stream.h"

namespace qv {

double rand_bernoulli(SamplerStream* stream, double p);
double rand_beta(SamplerStream* stream, double a, double b);
double rand_binomial(SamplerStream* stream, int32_t n, double p);
double rand_cauchy(SamplerStream* stream);
double rand_chi_square(SamplerStream* stream, double df);
double rand_erlang(SamplerStream* stream, int32_t shape);
double rand_exponential(SamplerStream* stream);
double rand_f(SamplerStream* stream, double df1, double df2);
double rand_gamma(SamplerStream* stream, double shape);
double rand_geometric(SamplerStream* stream, double p);
double rand_hypergeometric(SamplerStream* stream, int32_t population, int32_t successes, int32_t draws);
double rand_lognormal(SamplerStream* stream);
double rand_neg_binomial(SamplerStream* stream, double p, double r);
double rand_normal(SamplerStream* stream);
double rand_poisson(SamplerStream* stream, double mean);
double rand_table(SamplerStream* stream, int32_t count, const double* probabilities);
double rand_t(SamplerStream* stream, double df);
double rand_triangular(SamplerStream* stream, double mode);
double rand_uniform(SamplerStream* stream);
double rand_weibull(SamplerStream* stream, double shape, double scale);

int32_t fill_bernoulli(SamplerStream* stream, double p);
int32_t fill_beta(SamplerStream* stream, double a, double b);
int32_t fill_binomial(SamplerStream* stream, int32_t n, double p);
int32_t fill_cauchy(SamplerStream* stream);
int32_t fill_chi_square(SamplerStream* stream, double df);
int32_t fill_erlang(SamplerStream* stream, int32_t shape);
int32_t fill_exponential(SamplerStream* stream);
int32_t fill_f(SamplerStream* stream, double df1, double df2);
int32_t fill_gamma(SamplerStream* stream, double shape);
int32_t fill_geometric(SamplerStream* stream, double p);
int32_t fill_hypergeometric(SamplerStream* stream, int32_t population, int32_t successes, int32_t draws);
int32_t fill_lognormal(SamplerStream* stream);
int32_t fill_neg_binomial(SamplerStream* stream, double p, double r);
int32_t fill_normal(SamplerStream* stream);
int32_t fill_poisson(SamplerStream* stream, double mean);
int32_t fill_table(SamplerStream* stream, int32_t count, const double* probabilities);
int32_t fill_t(SamplerStream* stream, double df);
int32_t fill_triangular(SamplerStream* stream, double mode);
int32_t fill_uniform(SamplerStream* stream);
int32_t fill_weibull(SamplerStream* stream, double shape, double scale);

// Shared procedures, without the hook.
double sample_normal(SamplerStream* stream);                    // polar method with the stream's spare
double gamma_variate(SamplerStream* stream, double shape);      // unit-scale gamma on the gamma cache
double sample_beta(SamplerStream* stream, double a, double b);  // on the beta cache

}  // namespace qv
