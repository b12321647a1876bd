// The count distributions with a set-up cache: binomial, Poisson and the negative binomial as a
// gamma mixture of Poissons.
#include <cmath>
#include <cstdint>
#include <limits>

#include "distributions/sampler_support.h"
#include "distributions/samplers.h"
#include "math/math.h"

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

bool binomial_key_matches(const SamplerStream* stream, int32_t n, double p) {
  return p == stream->binom_p && n == stream->binom_n;
}

// Normal approximation, redrawn until the truncated value lies in 0..n.
double binomial_normal(SamplerStream* stream, int32_t n, double p) {
  if (!binomial_key_matches(stream, n, p)) {
    stream->binom_p = p;
    stream->binom_n = n;
    stream->binom_mean = p * n;
    stream->binom_sd = std::sqrt((1 - p) * (p * n));
  }
  // Truncation toward zero lands in 0..n exactly when the value lies in (-1, n + 1); testing the double
  // first keeps the conversion inside the int32 range.
  const double upper = n + 1.0;
  return rejection_loop(stream, [stream, upper](double& count) {
    double u2;
    const double u1 = draw_uniform_pair(stream, &u2);
    const double x = (0.5 + stream->binom_mean) +
                     (std::sqrt(qv::math::log(u1) * -2) * qv::math::cos(u2 * kTwoPi)) * stream->binom_sd;
    if (!(x > -1 && x < upper)) return false;
    count = static_cast<double>(static_cast<int32_t>(x));
    return true;
  });
}

// The set-up of the inversion for (n, p), unless the cache holds it.
void set_up_binomial_inversion(SamplerStream* stream, int32_t n, double p) {
  if (!binomial_key_matches(stream, n, p)) {
    stream->binom_p = p;
    stream->binom_n = n;
    stream->binom_p0 =
        p <= 0.5 ? qv::math::exp(qv::math::log(1 - p) * n) : qv::math::exp(qv::math::log(p) * n);
    const double smaller = p <= 0.5 ? p : 1 - p;
    stream->binom_ratio = smaller / (1 - smaller);
    stream->binom_ratio_n1 = (n + 1.0) * stream->binom_ratio;
  }
}

// The first term underflowed: the inversion has nothing to sum and takes no draw.
bool binomial_underflows(SamplerStream* stream) {
  if (stream->binom_p0 < kBinomialTinyTerm) {
    stream->binom_underflow = 1;
    return true;
  }
  return false;
}

// Inversion from zero on the smaller of p and 1 - p, for the uniform u.
double binomial_inversion_from(const SamplerStream* stream, int32_t n, double p, double u) {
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

bool binomial_valid(int32_t n, double p) {
  return !(std::isnan(p) || n < 0 || p < 0 || p > 1);
}
bool binomial_by_normal(int32_t n, double p) {
  return n > 300 && p * n > 5 && n * (1 - p) > 5;
}

double sample_binomial(SamplerStream* stream, int32_t n, double p) {
  if (!binomial_valid(n, p)) return missing_value();
  if (binomial_by_normal(n, p)) return binomial_normal(stream, n, p);
  set_up_binomial_inversion(stream, n, p);
  if (binomial_underflows(stream)) return missing_value();
  return binomial_inversion_from(stream, n, p, draw_uniform(stream));
}

// The first steps of poisson_from_mode that do not depend on the uniform, each way, with the same
// arithmetic in the same order: the search then compares its uniform with the recorded sums and goes
// on with the recurrence only past them.
void set_up_poisson_ladder(SamplerStream* stream) {
  PoissonLadder& ladder = stream->pois_ladder;
  const double m = stream->pois_mode;
  int64_t k = static_cast<int64_t>(m);
  double f = stream->pois_mode_pmf;
  double c = stream->pois_mode_cdf;
  ladder.down_steps = 0;
  ladder.down_reaches_zero = false;
  while (ladder.down_steps < kPoissonLadderSteps) {
    c = c - f;
    ladder.down_cdf[ladder.down_steps++] = c;
    f = f * static_cast<double>(k) / m;
    k = k - 1;
    if (k == 0) {
      ladder.down_reaches_zero = true;
      break;
    }
  }
  ladder.down_pmf = f;

  k = static_cast<int64_t>(m);
  f = stream->pois_mode_pmf;
  c = stream->pois_mode_cdf;
  for (int32_t step = 0; step < kPoissonLadderSteps; ++step) {
    f = f * m / static_cast<double>(k + 1);
    c = c + f;
    k = k + 1;
    ladder.up_cdf[step] = c;
    ladder.up_stops[step] = c >= stream->pois_top || f <= kPoissonTinyTerm;
  }
  ladder.up_pmf = f;
}

void set_up_poisson(SamplerStream* stream, double mean) {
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
  stream->pois_ladder.draws = 0;
}

// Inversion from zero with one uniform u, for rate r whose P(0) is p0.
int64_t poisson_from_zero(const SamplerStream* stream, double r, double p0, double u) {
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

// The search from the mode m for u: down from state (k, f, c) while u lies at or below the cumulative
// sum c, or up until it does (or the sum or the term says the tail is used up).
int64_t search_down(double u, double m, int64_t k, double f, double c) {
  for (;;) {
    c = c - f;
    if (u > c) break;
    f = f * static_cast<double>(k) / m;
    k = k - 1;
    if (k == 0) break;
  }
  return k;
}

int64_t search_up(const SamplerStream* stream, double u, double m, int64_t k, double f, double c) {
  do {
    f = f * m / static_cast<double>(k + 1);
    c = c + f;
    k = k + 1;
  } while (!(u <= c || c >= stream->pois_top || f <= kPoissonTinyTerm));
  return k;
}

// The ladder's recorded steps, then the recurrence from where they left off.
int64_t search_ladder(const SamplerStream* stream, double u, double m, int64_t mode) {
  const PoissonLadder& ladder = stream->pois_ladder;
  if (u <= stream->pois_mode_cdf) {
    for (int32_t step = 0; step < ladder.down_steps; ++step) {
      if (u > ladder.down_cdf[step]) return mode - step;
    }
    if (ladder.down_reaches_zero) return 0;
    return search_down(u, m, mode - ladder.down_steps, ladder.down_pmf,
                       ladder.down_cdf[ladder.down_steps - 1]);
  }
  for (int32_t step = 0; step < kPoissonLadderSteps; ++step) {
    if (u <= ladder.up_cdf[step] || ladder.up_stops[step]) return mode + step + 1;
  }
  return search_up(stream, u, m, mode + kPoissonLadderSteps, ladder.up_pmf,
                   ladder.up_cdf[kPoissonLadderSteps - 1]);
}

// Search from the mode m of a Poisson(m) for one uniform u; the first draw of a mean without the
// ladder, the second builds it.
int64_t poisson_from_mode(SamplerStream* stream, double u) {
  const double m = stream->pois_mode;
  const int64_t mode = static_cast<int64_t>(m);
  PoissonLadder& ladder = stream->pois_ladder;
  if (ladder.draws < 2) {
    if (ladder.draws++ == 0) {
      const double f = stream->pois_mode_pmf;
      const double c = stream->pois_mode_cdf;
      return u <= c ? search_down(u, m, mode, f, c) : search_up(stream, u, m, mode, f, c);
    }
    set_up_poisson_ladder(stream);
  }
  return search_ladder(stream, u, m, mode);
}

double poisson_normal(double mean, double u1, double u2) {
  const double x =
      std::floor((0.5 + mean) + std::sqrt((-2 * mean) * qv::math::log(u1)) * qv::math::cos(u2 * kTwoPi));
  return x > 0 ? x : 0.0;
}

bool poisson_valid(double mean) {
  return !(std::isnan(mean) || mean < 0 || mean > kLargestPoissonMean);
}

// Uniforms per variate of the set-up mean: two for the normal approximation and for the search from the
// mode of a mean with a fraction (the mode's part, then the fraction's), else one.
int poisson_uniforms(const SamplerStream* stream, double mean) {
  if (stream->pois_method == kNormalApproximation) return 2;
  if (stream->pois_method == kSearchFromMode && !(mean == stream->pois_mode)) return 2;
  return 1;
}

// The variate of the set-up mean from its poisson_uniforms uniforms u, in the order they are drawn.
double poisson_from(SamplerStream* stream, double mean, const double* u) {
  switch (stream->pois_method) {
    case kNormalApproximation:
      return poisson_normal(mean, u[0], u[1]);
    case kSearchFromMode: {
      const int64_t k = poisson_from_mode(stream, u[0]);
      if (mean == stream->pois_mode) return static_cast<double>(k);
      return static_cast<double>(
          k + poisson_from_zero(stream, mean - stream->pois_mode, stream->pois_frac_p0, u[1]));
    }
    default:
      return static_cast<double>(poisson_from_zero(stream, mean, stream->pois_p0, u[0]));
  }
}

double sample_poisson(SamplerStream* stream, double mean) {
  if (!poisson_valid(mean)) return missing_value();
  if (!(mean == stream->pois_mean)) set_up_poisson(stream, mean);
  double u[2];
  const int uniforms = poisson_uniforms(stream, mean);
  for (int i = 0; i < uniforms; ++i)
    u[i] = draw_uniform(stream);
  return poisson_from(stream, mean, u);
}

// Failures before the r-th success: Poisson with a gamma-distributed mean.
double sample_neg_binomial(SamplerStream* stream, double p, double r) {
  if (std::isnan(p) || std::isnan(r) || p <= 0 || p > 1 || r <= 0) return missing_value();
  if (p == 1) return 0;
  const double g = gamma_variate(stream, r);
  return rand_poisson(stream, g * (1 - p) / p);
}

}  // namespace

double rand_binomial(SamplerStream* stream, int32_t n, double p) {
  return scalar_form<sample_binomial>(stream, n, p);
}
// The inversion takes one uniform per value: those come in bulk. The normal approximation redraws a
// variable number.
int32_t fill_binomial(SamplerStream* stream, int32_t n, double p) {
  if (!binomial_valid(n, p) || binomial_by_normal(n, p)) return array_form<sample_binomial>(stream, n, p);
  stream_check(stream, 1);
  if (stream->fill_array == nullptr || stream->fill_count < 1) return 1;
  set_up_binomial_inversion(stream, n, p);
  if (binomial_underflows(stream)) {
    fill_missing(stream);
    return 0;
  }
  fill_from_uniforms<1>(stream, [&](const double* u) { return binomial_inversion_from(stream, n, p, u[0]); });
  return 0;
}

double rand_poisson(SamplerStream* stream, double mean) {
  return scalar_form<sample_poisson>(stream, mean);
}
// Every variate of one mean takes the same number of uniforms: those come in bulk.
int32_t fill_poisson(SamplerStream* stream, double mean) {
  stream_check(stream, 1);
  if (stream->fill_array == nullptr || stream->fill_count < 1) return 1;
  if (!poisson_valid(mean)) {
    fill_missing(stream);
    return 0;
  }
  if (!(mean == stream->pois_mean)) set_up_poisson(stream, mean);
  auto value = [&](const double* u) { return poisson_from(stream, mean, u); };
  if (poisson_uniforms(stream, mean) == 2) {
    fill_from_uniforms<2>(stream, value);
  } else {
    fill_from_uniforms<1>(stream, value);
  }
  return 0;
}

double rand_neg_binomial(SamplerStream* stream, double p, double r) {
  return scalar_form<sample_neg_binomial>(stream, p, r);
}
// Returns 1 in every case, also after filling.
int32_t fill_neg_binomial(SamplerStream* stream, double p, double r) {
  array_form<sample_neg_binomial>(stream, p, r);
  return 1;
}

}  // namespace qv
