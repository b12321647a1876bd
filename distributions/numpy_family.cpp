// numpy's distributions beyond the host's twenty, by numpy's methods over the stream's uniform and the
// host's samplers (normal, gamma, chi-square, beta, binomial, Poisson), with the module's own maths.
#include "distributions/numpy_family.h"

#include <cmath>
#include <cstdint>

#include "distributions/domain_rules.h"
#include "distributions/sampler_support.h"
#include "distributions/samplers.h"
#include "math/math.h"

namespace qv {
namespace {

inline constexpr double kPi = 3.141592653589793;
// The first double at or above 2^63: zipf's values stay below it, so they fit an int64.
inline constexpr double kTwoTo63 = 9223372036854775808.0;

// The scalar entry: the missing value outside the domain, else Sample's value.
template <auto Domain, auto Sample>
double checked_scalar(SamplerStream* stream, const SamplerArguments& a) {
  if (Domain(a)) return missing_value();
  return Sample(stream, a.value);
}

// The array entry of a sampler with a varying number of draws per value: one value after another, over
// buffered uniforms where the stream offers them.
template <auto Domain, auto Sample>
void checked_array(SamplerStream* stream, const SamplerArguments& a, double* out, int64_t count) {
  const bool valid = !Domain(a);
  with_buffered_uniforms(stream, valid ? count : 0, [&] {
    for (int64_t i = 0; i < count; ++i)
      out[i] = valid ? Sample(stream, a.value) : missing_value();
  });
}

// The entries of a sampler that takes one uniform per value: From(u, parameters) is the value, and the
// array form draws its uniforms in bulk.
template <auto Domain, auto From>
double one_uniform_scalar(SamplerStream* stream, const SamplerArguments& a) {
  if (Domain(a)) return missing_value();
  return From(draw_uniform(stream), a.value);
}
template <auto Domain, auto From>
void one_uniform_array(SamplerStream* stream, const SamplerArguments& a, double* out, int64_t count) {
  if (Domain(a)) {
    for (int64_t i = 0; i < count; ++i)
      out[i] = missing_value();
    return;
  }
  fill_values_from_uniforms<1>(stream, out, count, [&](const double* u) { return From(u[0], a.value); });
}

// ---- Wald: numpy's transformation of one normal deviate, with one uniform to choose the root --------
double sample_wald(SamplerStream* stream, const double* p) {
  const double mean = p[0], scale = p[1];
  const double normal = sample_normal(stream);
  const double y = mean * normal * normal;
  const double x = mean + mean / (2 * scale) * (y - std::sqrt(4 * scale * y + y * y));
  return draw_uniform(stream) <= mean / (mean + x) ? x : mean * mean / x;
}

// ---- von Mises: Best and Fisher's rejection method, numpy's limits for small and large kappa -------
double vonmises_wrapped_normal(SamplerStream* stream, double mu, double kappa) {
  const double w = std::fmod(mu + std::sqrt(1 / kappa) * sample_normal(stream) + kPi, 2 * kPi);
  return (w < 0 ? w + 2 * kPi : w) - kPi;
}

double sample_vonmises(SamplerStream* stream, const double* p) {
  const double mu = p[0], kappa = p[1];
  if (kappa < 1e-8) return kPi * (2 * draw_uniform(stream) - 1);
  if (kappa > 1e6) return vonmises_wrapped_normal(stream, mu, kappa);
  double s;
  if (kappa < 1e-5) {
    s = 1 / kappa + kappa;
  } else {
    const double r = 1 + std::sqrt(1 + 4 * kappa * kappa);
    const double rho = (r - std::sqrt(2 * r)) / (2 * kappa);
    s = 0.5 * (1 + rho * rho) / rho;
  }
  const double w = rejection_loop(stream, [stream, s, kappa](double& w_accepted) {
    double v;
    const double u = draw_uniform_pair(stream, &v);
    const double z = qv::math::cos(kPi * u);
    const double w_try = (1 + s * z) / (s + z);
    const double y = kappa * (s - w_try);
    if (!(y * (2 - y) - v >= 0 || qv::math::log(y / v) + 1 - y >= 0)) return false;
    w_accepted = w_try;
    return true;
  });
  if (is_missing(w)) return w;
  double result = qv::math::acos(w);
  if (draw_uniform(stream) < 0.5) result = -result;
  result += mu;
  const double wrapped = std::fmod(std::fabs(result) + kPi, 2 * kPi) - kPi;
  return result < 0 ? -wrapped : wrapped;
}

// ---- Zipf: numpy's rejection method, its uniforms kept where the variate stays below 2^63 ----------
double sample_zipf(SamplerStream* stream, const double* p) {
  const double a = p[0];
  // From here 2^(a - 1) overflows; every value is 1 to double precision.
  if (a >= 1025) return 1;
  const double am1 = a - 1;
  const double b = qv::math::pow(2.0, am1);
  const double u_min = qv::math::pow(kTwoTo63, -am1);
  const double exponent = -1 / am1;
  return rejection_loop(stream, [=](double& x) {
    double v;
    const double u01 = draw_uniform_pair(stream, &v);
    const double u = u01 * u_min + (1 - u01);
    x = std::floor(qv::math::pow(u, exponent));
    if (x >= kTwoTo63 || x < 1) return false;
    const double t = qv::math::pow(1 + 1 / x, am1);
    return v * x * (t - 1) / (b - 1) <= t / b;
  });
}

// ---- logarithmic series: numpy's method (Kemp's second accelerated generator) ----------------------
double sample_logseries(SamplerStream* stream, const double* p) {
  const double prob = p[0];
  const double r = qv::math::log1p(-prob);
  return rejection_loop(stream, [=](double& k) {
    const double v = draw_uniform(stream);
    k = 1;
    if (v >= prob) return true;
    const double q = -qv::math::expm1(r * draw_uniform(stream));
    if (v <= q * q) {
      k = std::floor(1 + qv::math::log(v) / qv::math::log(q));
      return k >= 1;
    }
    k = v >= q ? 1 : 2;
    return true;
  });
}

// ---- transformations of one uniform ------------------------------------------------------------------
double gumbel_from(double u, const double* p) {
  return p[0] - p[1] * qv::math::log(0 - qv::math::log(u));
}
double laplace_from(double u, const double* p) {
  return u >= 0.5 ? p[0] - p[1] * qv::math::log(2.0 - u - u) : p[0] + p[1] * qv::math::log(u + u);
}
double logistic_from(double u, const double* p) {
  return p[0] + p[1] * qv::math::log(u / (1.0 - u));
}
// Pareto II (Lomax) and power from an exponential deviate e = -log(u).
double pareto_from(double u, const double* p) {
  const double e = 0 - qv::math::log(u);
  return qv::math::expm1(e / p[0]);
}
double power_from(double u, const double* p) {
  const double e = 0 - qv::math::log(u);
  return qv::math::pow(-qv::math::expm1(-e), 1.0 / p[0]);
}
double rayleigh_from(double u, const double* p) {
  const double e = 0 - qv::math::log(u);
  return p[0] * std::sqrt(e + e);
}

// ---- noncentral chi-square and F: numpy's mixtures over the chi-square, normal and Poisson ----------
double noncentral_chisquare_of(SamplerStream* stream, double df, double nonc) {
  if (nonc == 0) return rand_chi_square(stream, df);
  if (1 < df) {
    const double chi2 = rand_chi_square(stream, df - 1);
    const double n = sample_normal(stream) + std::sqrt(nonc);
    return chi2 + n * n;
  }
  const double i = rand_poisson(stream, nonc / 2.0);
  return rand_chi_square(stream, df + 2 * i);
}
double sample_noncentral_chisquare(SamplerStream* stream, const double* p) {
  return noncentral_chisquare_of(stream, p[0], p[1]);
}
double sample_noncentral_f(SamplerStream* stream, const double* p) {
  const double t = noncentral_chisquare_of(stream, p[0], p[2]) * p[1];
  return t / (rand_chi_square(stream, p[1]) * p[0]);
}

// ---- the vectors --------------------------------------------------------------------------------------
double largest(const double* values, int64_t count) {
  double top = values[0];
  for (int64_t i = 1; i < count; ++i)
    top = values[i] > top ? values[i] : top;
  return top;
}

// numpy's two ways: for small shapes (all below 0.1, whose gamma variates can all underflow) stick
// breaking with beta variates; else gamma variates divided by their sum.
void dirichlet_into(SamplerStream* stream, const double* alpha, int64_t k, double* out) {
  if (largest(alpha, k) < 0.1) {
    double rest = 0;
    for (int64_t j = 0; j < k; ++j)
      rest += alpha[j];
    double left = 1;
    for (int64_t j = 0; j + 1 < k; ++j) {
      rest -= alpha[j];
      const double v = sample_beta(stream, alpha[j], rest);
      out[j] = left * v;
      left *= 1 - v;
    }
    out[k - 1] = left;
    return;
  }
  double sum = 0;
  for (int64_t j = 0; j < k; ++j) {
    out[j] = rand_gamma(stream, alpha[j]);
    sum += out[j];
  }
  const double inverse = 1 / sum;
  for (int64_t j = 0; j < k; ++j)
    out[j] *= inverse;
}

// The count of category j is binomial(what is left, pvals[j] / the probability left); the last
// category takes the rest.
void multinomial_into(SamplerStream* stream, int32_t n, const double* pvals, int64_t k, double* out) {
  for (int64_t j = 0; j < k; ++j)
    out[j] = 0;
  int32_t left = n;
  double probability_left = 1.0;
  for (int64_t j = 0; j + 1 < k && left > 0; ++j) {
    double ratio = probability_left > 0 ? pvals[j] / probability_left : 0.0;
    ratio = ratio < 0 ? 0.0 : (ratio > 1 ? 1.0 : ratio);
    const double drawn = rand_binomial(stream, left, ratio);
    out[j] = drawn;
    if (is_missing(drawn)) return;  // the binomial could not give a count: the rest stays 0
    left -= static_cast<int32_t>(drawn);
    probability_left -= pvals[j];
  }
  if (left > 0) out[k - 1] = left;
}

void fill_missing_values(double* out, int64_t count) {
  for (int64_t i = 0; i < count; ++i)
    out[i] = missing_value();
}

}  // namespace

// ---- domains -------------------------------------------------------------------------------------------
DomainProblem zipf_domain(const SamplerArguments& a) {
  if (!(a.value[0] > 1)) return outside(0, "must be above 1");
  return kInDomain;
}
DomainProblem logseries_domain(const SamplerArguments& a) {
  if (!(a.value[0] >= 0 && a.value[0] < 1)) return outside(0, "must be from 0 to below 1");
  return kInDomain;
}
DomainProblem dirichlet_domain(const SamplerArguments& a) {
  if (a.list == nullptr || a.list_size < 1) return outside(0, "must have at least one value");
  for (int64_t j = 0; j < a.list_size; ++j)
    if (!finite_above_zero(a.list[j])) return outside(0, "must all be finite and above 0");
  return kInDomain;
}
DomainProblem multinomial_domain(const SamplerArguments& a) {
  if (!whole_between(a.value[0], 0, kInt32Top)) return outside(0, kMustBeCount);
  if (a.list == nullptr || a.list_size < 1) return outside(1, "must have at least one value");
  double sum = 0;
  for (int64_t j = 0; j < a.list_size; ++j) {
    if (!probability(a.list[j])) return outside(1, "must all be from 0 to 1");
    if (j + 1 < a.list_size) sum += a.list[j];
  }
  if (sum > 1.0 + 1e-12) return outside(1, "must add up to at most 1 without the last");
  return kInDomain;
}

// ---- entries -------------------------------------------------------------------------------------------
// A sampler with a varying number of draws per value (sample_<name>), or one that takes one uniform per
// value (<name>_from), each over its domain.
#define QV_CHECKED_ENTRIES(name)                                                                   \
  double rand_##name(SamplerStream* stream, const SamplerArguments& a) {                           \
    return checked_scalar<name##_domain, sample_##name>(stream, a);                                \
  }                                                                                                \
  void fill_##name(SamplerStream* stream, const SamplerArguments& a, double* out, int64_t count) { \
    checked_array<name##_domain, sample_##name>(stream, a, out, count);                            \
  }
#define QV_ONE_UNIFORM_ENTRIES(name, domain)                                                       \
  double rand_##name(SamplerStream* stream, const SamplerArguments& a) {                           \
    return one_uniform_scalar<domain, name##_from>(stream, a);                                     \
  }                                                                                                \
  void fill_##name(SamplerStream* stream, const SamplerArguments& a, double* out, int64_t count) { \
    one_uniform_array<domain, name##_from>(stream, a, out, count);                                 \
  }
QV_CHECKED_ENTRIES(wald)
QV_CHECKED_ENTRIES(vonmises)
QV_CHECKED_ENTRIES(zipf)
QV_CHECKED_ENTRIES(logseries)
QV_CHECKED_ENTRIES(noncentral_chisquare)
QV_CHECKED_ENTRIES(noncentral_f)
QV_ONE_UNIFORM_ENTRIES(gumbel, location_scale_domain)
QV_ONE_UNIFORM_ENTRIES(laplace, location_scale_domain)
QV_ONE_UNIFORM_ENTRIES(logistic, location_scale_domain)
QV_ONE_UNIFORM_ENTRIES(pareto, positive_shape_domain)
QV_ONE_UNIFORM_ENTRIES(power, positive_shape_domain)
QV_ONE_UNIFORM_ENTRIES(rayleigh, scale_domain)
#undef QV_ONE_UNIFORM_ENTRIES
#undef QV_CHECKED_ENTRIES

// The vectors: count vectors of list_size values each.
void fill_dirichlet(SamplerStream* stream, const SamplerArguments& a, double* out, int64_t count) {
  const int64_t k = a.list_size;
  if (dirichlet_domain(a)) return fill_missing_values(out, count * (k > 0 ? k : 0));
  for (int64_t i = 0; i < count; ++i)
    dirichlet_into(stream, a.list, k, out + i * k);
}
void fill_multinomial(SamplerStream* stream, const SamplerArguments& a, double* out, int64_t count) {
  const int64_t k = a.list_size;
  if (multinomial_domain(a)) return fill_missing_values(out, count * (k > 0 ? k : 0));
  for (int64_t i = 0; i < count; ++i)
    multinomial_into(stream, static_cast<int32_t>(a.value[0]), a.list, k, out + i * k);
}

}  // namespace qv
