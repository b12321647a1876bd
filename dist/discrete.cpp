// The count distributions with a set-up cache: binomial, Poisson and the negative binomial as a
// gamma mixture of Poissons.
#include <cmath>
#include <cstdint>
#include <limits>

#include "dist/sampler_support.h"
#include "dist/samplers.h"
#include "runtime/math.h"

namespace qv {
namespace {

// Below this a pmf term (and the first binomial term) counts as underflowed.
inline constexpr double kBinomialTinyTerm = 2.2250738585072018e-307;
inline constexpr double kBelowOne = 0.9999999999999999;
inline constexpr double kPoissonTinyTerm = 1.110223024625157e-16;
// Above this mean the normal approximation's (-2 * mean) * log(u) could overflow even for the smallest
// positive uniform (-log of which is below 745).
inline constexpr double kLargestPoissonMean = std::numeric_limits<double>::max() / 1490;

enum PoissonMethod : int32_t { kInversionFromZero = 0, kSearchFromMode = 1, kNormalApproximation = 2 };

bool binomial_key_matches(const RngStream* stream, int32_t n, double p) {
  return p == stream->binom_p && n == stream->binom_n;
}

// Normal approximation, redrawn until the truncated value lies in 0..n.
double binomial_normal(RngStream* stream, int32_t n, double p) {
  if (!binomial_key_matches(stream, n, p)) {
    stream->binom_p = p;
    stream->binom_n = n;
    stream->binom_mean = p * n;
    stream->binom_sd = std::sqrt((1 - p) * (p * n));
  }
  // Truncation toward zero lands in 0..n exactly when the value lies in (-1, n + 1); testing the double
  // first keeps the conversion inside the int32 range.
  const double upper = n + 1.0;
  RejectionBudget budget(stream);
  for (;;) {
    if (budget.exhausted()) return missing_value();
    const double u1 = draw_uniform(stream);
    const double u2 = draw_uniform(stream);
    const double x = (0.5 + stream->binom_mean) +
                     (std::sqrt(qv::math::log(u1) * -2) * qv::math::cos(u2 * kTwoPi)) * stream->binom_sd;
    if (x > -1 && x < upper) return static_cast<double>(static_cast<int32_t>(x));
  }
}

// Inversion from zero on the smaller of p and 1 - p.
double binomial_inversion(RngStream* stream, int32_t n, double p) {
  if (!binomial_key_matches(stream, n, p)) {
    stream->binom_p = p;
    stream->binom_n = n;
    stream->binom_p0 =
        p <= 0.5 ? qv::math::exp(qv::math::log(1 - p) * n) : qv::math::exp(qv::math::log(p) * n);
    const double smaller = p <= 0.5 ? p : 1 - p;
    stream->binom_ratio = smaller / (1 - smaller);
    stream->binom_ratio_n1 = (n + 1.0) * stream->binom_ratio;
  }
  if (stream->binom_p0 < kBinomialTinyTerm) {
    stream->binom_underflow = 1;
    return missing_value();
  }
  const double u = draw_uniform(stream);
  int64_t k = 0;
  double f = stream->binom_p0;
  double c = f;
  while (!(u <= c) && !(c > kBelowOne) && !(f < kBinomialTinyTerm)) {
    k += 1;
    f = f * (stream->binom_ratio_n1 / static_cast<double>(k) - stream->binom_ratio);
    c += f;
  }
  // A sum rounded just below u can run past the last term; the count never exceeds n.
  if (k > n) k = n;
  return static_cast<double>(p > 0.5 ? n - k : k);
}

double sample_binomial(RngStream* stream, int32_t n, double p) {
  if (std::isnan(p) || n < 0 || p < 0 || p > 1) return missing_value();
  if (n > 300 && p * n > 5 && n * (1 - p) > 5) return binomial_normal(stream, n, p);
  return binomial_inversion(stream, n, p);
}

void set_up_poisson(RngStream* stream, double mean) {
  stream->pois_mean = mean;
  if (mean >= 85) {
    stream->pois_method = kNormalApproximation;
    return;
  }
  stream->pois_method = (mean >= 8 || mean == std::floor(mean)) ? kSearchFromMode : kInversionFromZero;
  const double m = std::floor(mean);
  stream->pois_top = kBelowOne;
  stream->pois_mode = m;
  stream->pois_p0 = qv::math::exp(0 - mean);
  stream->pois_frac_p0 = qv::math::exp(m - mean);
  const double e = qv::math::exp(0 - m);
  double pmf = e;
  double cdf = e;
  const int32_t mode = static_cast<int32_t>(m);
  for (int32_t j = 1; j <= mode; ++j) {
    pmf = pmf * (m / j);
    cdf = cdf + pmf;
  }
  stream->pois_mode_pmf = pmf;
  stream->pois_mode_cdf = cdf;
}

// Inversion from zero with one draw, for rate r whose P(0) is p0.
int64_t poisson_from_zero(RngStream* stream, double r, double p0) {
  const double u = draw_uniform(stream);
  int64_t j = 0;
  double f = p0;
  double c = p0;
  while (!(u <= c)) {
    const double g = f * (r / static_cast<double>(j + 1));
    if (c > stream->pois_top) break;
    c = c + g;
    if (f < kPoissonTinyTerm) break;
    j = j + 1;
    f = g;
  }
  return j;
}

// Search from the mode m of a Poisson(m), one draw.
int64_t poisson_from_mode(RngStream* stream) {
  const double m = stream->pois_mode;
  int64_t k = static_cast<int64_t>(m);
  double f = stream->pois_mode_pmf;
  double c = stream->pois_mode_cdf;
  const double u = draw_uniform(stream);
  if (u <= c) {
    for (;;) {
      c = c - f;
      if (u > c) break;
      f = f * static_cast<double>(k) / m;
      k = k - 1;
      if (k == 0) break;
    }
  } else {
    do {
      f = f * m / static_cast<double>(k + 1);
      c = c + f;
      k = k + 1;
    } while (!(u <= c || c >= stream->pois_top || f <= kPoissonTinyTerm));
  }
  return k;
}

double poisson_normal(RngStream* stream, double mean) {
  const double u1 = draw_uniform(stream);
  const double u2 = draw_uniform(stream);
  const double x =
      std::floor((0.5 + mean) + std::sqrt((-2 * mean) * qv::math::log(u1)) * qv::math::cos(u2 * kTwoPi));
  return x > 0 ? x : 0.0;
}

double sample_poisson(RngStream* stream, double mean) {
  if (std::isnan(mean) || mean < 0 || mean > kLargestPoissonMean) return missing_value();
  if (!(mean == stream->pois_mean)) set_up_poisson(stream, mean);
  switch (stream->pois_method) {
    case kNormalApproximation:
      return poisson_normal(stream, mean);
    case kSearchFromMode: {
      const int64_t k = poisson_from_mode(stream);
      if (mean == stream->pois_mode) return static_cast<double>(k);
      return static_cast<double>(k +
                                 poisson_from_zero(stream, mean - stream->pois_mode, stream->pois_frac_p0));
    }
    default:
      return static_cast<double>(poisson_from_zero(stream, mean, stream->pois_p0));
  }
}

// Failures before the r-th success: Poisson with a gamma-distributed mean.
double sample_neg_binomial(RngStream* stream, double p, double r) {
  if (std::isnan(p) || std::isnan(r) || p <= 0 || p > 1 || r <= 0) return missing_value();
  if (p == 1) return 0;
  const double g = gamma_variate(stream, r);
  return rand_poisson(stream, g * (1 - p) / p);
}

}  // namespace

double rand_binomial(RngStream* stream, int32_t n, double p) {
  return scalar_form<sample_binomial>(stream, n, p);
}
int32_t fill_binomial(RngStream* stream, int32_t n, double p) {
  return array_form<sample_binomial>(stream, n, p);
}

double rand_poisson(RngStream* stream, double mean) {
  return scalar_form<sample_poisson>(stream, mean);
}
int32_t fill_poisson(RngStream* stream, double mean) {
  return array_form<sample_poisson>(stream, mean);
}

double rand_neg_binomial(RngStream* stream, double p, double r) {
  return scalar_form<sample_neg_binomial>(stream, p, r);
}
// Returns 1 in every case, also after filling.
int32_t fill_neg_binomial(RngStream* stream, double p, double r) {
  array_form<sample_neg_binomial>(stream, p, r);
  return 1;
}

}  // namespace qv
