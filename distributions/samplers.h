// The distribution operations, and the procedures that samplers share between them.
#pragma once

#include <cstdint>

#include "distributions/sampler_stream.h"

namespace qv {

// The scalar and array forms of every distribution of the list.
#define QV_DECLARE_SAMPLERS(name, ...)                   \
  double rand_##name QV_SAMPLER_PARAMETERS(__VA_ARGS__); \
  int32_t fill_##name QV_SAMPLER_PARAMETERS(__VA_ARGS__);
QV_FOR_EACH_DISTRIBUTION(QV_DECLARE_SAMPLERS)
#undef QV_DECLARE_SAMPLERS

// Shared procedures, without the hook.
double sample_normal(SamplerStream* stream);                    // polar method with the stream's spare
double gamma_variate(SamplerStream* stream, double shape);      // unit-scale gamma on the gamma cache
double sample_beta(SamplerStream* stream, double a, double b);  // on the beta cache

// The hypergeometric's test of a draw without its division: for every s from 0 to p (p from 1 to
// 2^31 - 1), double(s) / double(p) >= u exactly when s >= the threshold of (u, p). Thresholds of count
// draws, u[k] against p - k (count at most p).
void hypergeometric_success_thresholds(const double* u, int64_t p, int64_t* out, int64_t count);

}  // namespace qv
