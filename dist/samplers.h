// The forty distribution operations, and the procedures that samplers share between them.
#pragma once

#include <cstdint>

#include "stream/rng_stream.h"

namespace qv {

// NaN or a p outside 0..1 gives the missing value without a draw; otherwise one uniform u yields 1
// when p >= u, else 0.
double rand_bernoulli(RngStream* stream, double p);
double rand_beta(RngStream* stream, double a, double b);
// Uses a truncated normal when n > 300 and both p * n and n * (1 - p) exceed 5, else inversion: n
// = 1000 takes the normal at p = 0.01 but inversion at p = 0.004.
double rand_binomial(RngStream* stream, int32_t n, double p);
double rand_cauchy(RngStream* stream);
double rand_chi_square(RngStream* stream, double df);
double rand_erlang(RngStream* stream, int32_t shape);
double rand_exponential(RngStream* stream);
double rand_f(RngStream* stream, double df1, double df2);
double rand_gamma(RngStream* stream, double shape);
double rand_geometric(RngStream* stream, double p);
double rand_hypergeometric(RngStream* stream, int32_t population, int32_t successes, int32_t draws);
double rand_lognormal(RngStream* stream);
// Draws a gamma mean, then calls rand_poisson, so the hook runs a second time per variate; p == 1
// returns 0 before either.
double rand_neg_binomial(RngStream* stream, double p, double r);
double rand_normal(RngStream* stream);
// A mean of 8.5 adds a search from mode 8 to an inversion at rate 0.5, taking two draws.
double rand_poisson(RngStream* stream, double mean);
// With probabilities 0.2 and 0.3, u = 0.4 gives 2 and u = 0.9 gives 3, one past the table.
double rand_table(RngStream* stream, int32_t count, const double* probabilities);
double rand_t(RngStream* stream, double df);
double rand_triangular(RngStream* stream, double mode);
double rand_uniform(RngStream* stream);
double rand_weibull(RngStream* stream, double shape, double scale);

// Destination and length come from the stream's fill_array and fill_count, which must be set
// before the call.
int32_t fill_bernoulli(RngStream* stream, double p);
int32_t fill_beta(RngStream* stream, double a, double b);
int32_t fill_binomial(RngStream* stream, int32_t n, double p);
int32_t fill_cauchy(RngStream* stream);
int32_t fill_chi_square(RngStream* stream, double df);
int32_t fill_erlang(RngStream* stream, int32_t shape);
int32_t fill_exponential(RngStream* stream);
int32_t fill_f(RngStream* stream, double df1, double df2);
int32_t fill_gamma(RngStream* stream, double shape);
int32_t fill_geometric(RngStream* stream, double p);
int32_t fill_hypergeometric(RngStream* stream, int32_t population, int32_t successes, int32_t draws);
int32_t fill_lognormal(RngStream* stream);
int32_t fill_neg_binomial(RngStream* stream, double p, double r);
int32_t fill_normal(RngStream* stream);
int32_t fill_poisson(RngStream* stream, double mean);
int32_t fill_table(RngStream* stream, int32_t count, const double* probabilities);
int32_t fill_t(RngStream* stream, double df);
int32_t fill_triangular(RngStream* stream, double mode);
int32_t fill_uniform(RngStream* stream);
int32_t fill_weibull(RngStream* stream, double shape, double scale);

// Shared procedures, without the hook.
double sample_normal(RngStream* stream);                    // polar method with the stream's spare
double gamma_variate(RngStream* stream, double shape);      // unit-scale gamma on the gamma cache
// F halves its degrees of freedom and draws here, so rand_f(4, 6) leaves the cache keyed to shapes
// 2 and 3.
double sample_beta(RngStream* stream, double a, double b);  // on the beta cache

}  // namespace qv
