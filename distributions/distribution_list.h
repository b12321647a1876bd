// The one list of a stream's distributions, in slot order. Each row is X(name, parameters...): the
// parameters that follow the stream in both of its forms, the scalar rand_<name> and the array
// fill_<name>. The slots, the sampler declarations, their installation and the tests expand it, so a
// new distribution is a sampler source and one row here (and one in qvalea/distributions.hpp).
#pragma once

// clang-format off
#define QV_FOR_EACH_DISTRIBUTION(X)                                          \
  X(bernoulli, double p)                                                     \
  X(beta, double a, double b)                                                \
  X(binomial, int32_t n, double p)                                           \
  X(cauchy)                                                                  \
  X(chi_square, double df)                                                   \
  X(erlang, int32_t shape)                                                   \
  X(exponential)                                                             \
  X(f, double df1, double df2)                                               \
  X(gamma, double shape)                                                     \
  X(geometric, double p)                                                     \
  X(hypergeometric, int32_t population, int32_t successes, int32_t draws)    \
  X(lognormal)                                                               \
  X(neg_binomial, double p, double r)                                        \
  X(normal)                                                                  \
  X(poisson, double mean)                                                    \
  X(table, int32_t count, const double* probabilities)                       \
  X(t, double df)                                                            \
  X(triangular, double mode)                                                 \
  X(uniform)                                                                 \
  X(weibull, double shape, double scale)
// clang-format on

// The parameter list of both forms of a row: the stream, then the row's own parameters.
#define QV_SAMPLER_PARAMETERS(...) (SamplerStream * stream __VA_OPT__(, ) __VA_ARGS__)
