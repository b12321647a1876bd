// The short samplers: uniform, Bernoulli, Cauchy, exponential, triangular, Weibull, table, geometric
// and hypergeometric.
#include <cmath>
#include <cstdint>

#include "dist/sampler_support.h"
#include "dist/samplers.h"
#include "runtime/math.h"

namespace qv {
namespace {

double sample_uniform(RngStream* stream) {
  return draw_uniform(stream);
}

double sample_bernoulli(RngStream* stream, double p) {
  if (std::isnan(p) || p < 0 || p > 1) return missing_value();
  const double u = draw_uniform(stream);
  return p >= u ? 1.0 : 0.0;
}

// Ratio of the coordinates of a point drawn uniformly in the disc of radius 0.5 about (0.5, 0.5).
// The centre itself has no direction and is drawn again.
double sample_cauchy(RngStream* stream) {
  RejectionBudget budget(stream);
  for (;;) {
    if (budget.exhausted()) return missing_value();
    const double u = draw_uniform(stream);
    const double v = draw_uniform(stream);
    const double x = u - 0.5;
    const double y = v - 0.5;
    if (x * x + y * y <= 0.25 && !(x == 0 && y == 0)) return x / y;
  }
}

double sample_exponential(RngStream* stream) {
  return 0 - qv::math::log(draw_uniform(stream));
}

double sample_triangular(RngStream* stream, double c) {
  if (std::isnan(c) || c < 0 || c > 1) return missing_value();
  const double u = draw_uniform(stream);
  if (c < u) return 1 - std::sqrt(1 - c - u * (1 - c));
  return std::sqrt(c * u);
}

// An infinite scale has no finite variate (and 0 * inf where the power underflows).
double sample_weibull(RngStream* stream, double shape, double scale) {
  if (std::isnan(shape) || std::isnan(scale) || shape <= 0 || scale <= 0 || std::isinf(scale)) {
    return missing_value();
  }
  return qv::math::pow(0 - qv::math::log(draw_uniform(stream)), 1 / shape) * scale;
}

// The 1-based position at which the running sum of the probabilities reaches one uniform, or
// count + 1 when it never does. A missing table of a positive count gives the missing value.
double sample_table(RngStream* stream, int32_t count, const double* probabilities) {
  if (count > 0 && probabilities == nullptr) return missing_value();
  const double u = draw_uniform(stream);
  double sum = 0;
  for (int32_t i = 0; i < count; ++i) {
    sum += probabilities[i];
    if (sum >= u) return i + 1.0;
  }
  return count + 1.0;
}

// log(1 + x), with a short rational series near zero where log(1 + x) would lose digits.
double log1p_near_zero(double x) {
  if (std::fabs(x) > 0.03125) return qv::math::log(1 + x);
  const double w = x / (0.5 * x + 1);
  const double w2 = w * w;
  return w + w * w * w * (0.08333333333333427 - 0.0023812878804825234 * w2) / (1 - 0.178575454351365 * w2);
}

// Trials up to and including the first success: by inversion for small p, else by counting.
double sample_geometric(RngStream* stream, double p) {
  if (std::isnan(p) || p <= 0 || p > 1) return missing_value();
  if (p == 1) return 1;
  if (p < 0.001) return std::ceil(qv::math::log(draw_uniform(stream)) / log1p_near_zero(-p));
  double trials = 0;
  RejectionBudget budget(stream);
  for (;;) {
    if (budget.exhausted()) return missing_value();
    trials += 1;
    if (draw_uniform(stream) <= p) return trials;
  }
}

// Successes among `draws` draws without replacement, one uniform per draw. Counted in 64 bits so that
// no count can overflow at the int32 limits.
double sample_hypergeometric(RngStream* stream, int32_t population, int32_t successes, int32_t draws) {
  if (population <= 0 || successes > population || draws > population) return missing_value();
  int64_t found = 0;
  int64_t successes_left = successes;
  int64_t population_left = population;
  for (int64_t i = 1; i <= draws && found <= successes; ++i) {
    const double u = draw_uniform(stream);
    if (static_cast<double>(successes_left) / static_cast<double>(population_left) >= u) {
      ++found;
      --successes_left;
    }
    --population_left;
  }
  return static_cast<double>(found);
}

}  // namespace

double rand_uniform(RngStream* stream) {
  return scalar_form<sample_uniform>(stream);
}
int32_t fill_uniform(RngStream* stream) {
  return array_form<sample_uniform>(stream);
}

double rand_bernoulli(RngStream* stream, double p) {
  return scalar_form<sample_bernoulli>(stream, p);
}
int32_t fill_bernoulli(RngStream* stream, double p) {
  return array_form<sample_bernoulli>(stream, p);
}

double rand_cauchy(RngStream* stream) {
  return scalar_form<sample_cauchy>(stream);
}
int32_t fill_cauchy(RngStream* stream) {
  return array_form<sample_cauchy>(stream);
}

double rand_exponential(RngStream* stream) {
  return scalar_form<sample_exponential>(stream);
}
// Returns 1 in every case, also after filling.
int32_t fill_exponential(RngStream* stream) {
  array_form<sample_exponential>(stream);
  return 1;
}

double rand_triangular(RngStream* stream, double mode) {
  return scalar_form<sample_triangular>(stream, mode);
}
int32_t fill_triangular(RngStream* stream, double mode) {
  return array_form<sample_triangular>(stream, mode);
}

double rand_weibull(RngStream* stream, double shape, double scale) {
  return scalar_form<sample_weibull>(stream, shape, scale);
}
int32_t fill_weibull(RngStream* stream, double shape, double scale) {
  return array_form<sample_weibull>(stream, shape, scale);
}

double rand_table(RngStream* stream, int32_t count, const double* probabilities) {
  return scalar_form<sample_table>(stream, count, probabilities);
}
int32_t fill_table(RngStream* stream, int32_t count, const double* probabilities) {
  return array_form<sample_table>(stream, count, probabilities);
}

double rand_geometric(RngStream* stream, double p) {
  return scalar_form<sample_geometric>(stream, p);
}
int32_t fill_geometric(RngStream* stream, double p) {
  return array_form<sample_geometric>(stream, p);
}

double rand_hypergeometric(RngStream* stream, int32_t population, int32_t successes, int32_t draws) {
  return scalar_form<sample_hypergeometric>(stream, population, successes, draws);
}
int32_t fill_hypergeometric(RngStream* stream, int32_t population, int32_t successes, int32_t draws) {
  return array_form<sample_hypergeometric>(stream, population, successes, draws);
}

}  // namespace qv
