// The normal family (normal, lognormal) with its spare deviate, and the gamma family (gamma, Erlang,
// chi-square, Student t) on the gamma cache.
#include <cmath>
#include <cstdint>

#include "distributions/sampler_support.h"
#include "distributions/samplers.h"
#include "math/math.h"

namespace qv {
namespace {

inline constexpr double kLargestWholeShape = 2147483647.0;

// The integer part of a shape as an int32, limited to the int32 range.
int32_t whole_part(double whole) {
  if (whole >= kLargestWholeShape) return INT32_MAX;
  if (whole <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(whole);
}

void set_up_gamma(SamplerStream* stream, double shape) {
  stream->gamma_shape = shape;
  const double whole = shape < kLargestWholeShape ? std::floor(shape) : kLargestWholeShape;
  stream->gamma_whole = whole_part(whole);
  // shape - whole equals shape - gamma_whole wherever the whole part fits an int32; below that range it
  // is still the fractional part, and -inf has none.
  stream->gamma_frac = std::isinf(whole) ? 0.0 : shape - whole;
  if (shape > 1) {
    stream->gamma_a = 1 / std::sqrt((shape - 1) + shape);
    stream->gamma_b = shape - 1.3862943611198906;
    stream->gamma_c = 1 / stream->gamma_a + shape;
  } else {
    if (stream->gamma_frac != 0) stream->gamma_frac_inv = 1 / stream->gamma_frac;
    stream->gamma_frac_m1 = stream->gamma_frac - 1;
    stream->gamma_mix = 0.5 / (0.606530659712633 * stream->gamma_frac + 0.5);
  }
}

// Cheng's rejection method for a shape above 1.
double gamma_above_one(SamplerStream* stream, double shape) {
  // (shape - 1) + shape overflowed: the shape exceeds half the largest double, and the variate equals
  // the shape to double precision. The rejection test could never pass here.
  if (stream->gamma_a == 0) return shape;
  return rejection_loop(stream, [stream, shape](double& y) {
    double u2;
    const double u1 = draw_uniform_pair(stream, &u2);
    const double v = qv::math::log(u1 / (1 - u1)) * stream->gamma_a;
    y = qv::math::exp(v) * shape;
    const double z = u2 * (u1 * u1);
    return qv::math::log(z) <= (stream->gamma_b - y) + v * stream->gamma_c;
  });
}

// The variate of the fractional part f in (0, 1): density proportional to t^(f-1) e^(-t), from a power
// curve below t = 0.5 mixed with an exponential tail above it.
double gamma_fraction(SamplerStream* stream) {
  if (stream->gamma_frac == 0) return 0;
  return rejection_loop(stream, [stream](double& t) {
    double u2;
    const double u1 = draw_uniform_pair(stream, &u2);
    const double u3 = draw_uniform(stream);
    double g;
    if (u1 > stream->gamma_mix) {
      t = 0.5 - qv::math::log(u2);
      g = qv::math::pow(2 * t, stream->gamma_frac_m1);
    } else {
      t = qv::math::pow(u2, stream->gamma_frac_inv) * 0.5;
      g = qv::math::exp(0 - t);
    }
    return g >= u3;
  });
}

double sample_lognormal(SamplerStream* stream) {
  return qv::math::exp(sample_normal(stream));
}

// A negative shape is no gamma distribution; a shape of 0 gives 0, the degenerate limit.
double sample_gamma(SamplerStream* stream, double shape) {
  if (std::isnan(shape) || shape < 0) return missing_value();
  return gamma_variate(stream, shape);
}

double sample_erlang(SamplerStream* stream, int32_t shape) {
  if (shape < 0) return missing_value();
  return gamma_variate(stream, static_cast<double>(shape));
}

double sample_chi_square(SamplerStream* stream, double df) {
  if (std::isnan(df) || df <= 0) return missing_value();
  return 2 * gamma_variate(stream, df * 0.5);
}

double sample_t(SamplerStream* stream, double df) {
  if (std::isnan(df) || df < 0.1) return missing_value();
  const double z = sample_normal(stream);
  // Infinitely many degrees of freedom: the normal deviate itself (the ratio below would be inf/inf).
  if (std::isinf(df)) return z;
  const double g = gamma_variate(stream, df * 0.5);
  return z / std::sqrt((g + g) / df);
}

}  // namespace

// Polar method: each accepted pair gives two deviates, the second kept as the stream's spare. The
// point at the centre has no direction and is drawn again.
double sample_normal(SamplerStream* stream) {
  if (stream->normal_cached == 1) {
    stream->normal_cached = 0;
    return stream->normal_spare;
  }
  return rejection_loop(stream, [stream](double& deviate) {
    double u2;
    const double u1 = draw_uniform_pair(stream, &u2);
    const double a = (u1 - 1) + u1;
    const double c = (u2 - 1) + u2;
    const double q = a * a + c * c;
    if (!(q < 1) || q == 0) return false;
    const double f = std::sqrt((qv::math::log(q) * -2) / q);
    stream->normal_spare = c * f;
    stream->normal_cached = 1;
    deviate = a * f;
    return true;
  });
}

// Unit-scale gamma for any non-NaN shape: Cheng's method above 1, else the fractional-part variate
// less the log of gamma_whole uniforms (none when gamma_whole <= 0).
double gamma_variate(SamplerStream* stream, double shape) {
  if (!(shape == stream->gamma_shape)) set_up_gamma(stream, shape);
  if (shape > 1) return gamma_above_one(stream, shape);
  const double t = gamma_fraction(stream);
  // No whole part: the product is empty, log(1) is exactly 0 and t - 0 is t (NaN and -0 included).
  if (stream->gamma_whole <= 0) return t;
  double product = 1;
  for (int32_t i = 0; i < stream->gamma_whole; ++i)
    product *= draw_uniform(stream);
  return t - qv::math::log(product);
}

QV_ONE_VALUE_AT_A_TIME_ENTRIES(normal, (SamplerStream * stream), (stream))
QV_ONE_VALUE_AT_A_TIME_ENTRIES(lognormal, (SamplerStream * stream), (stream))
QV_ONE_VALUE_AT_A_TIME_ENTRIES(gamma, (SamplerStream * stream, double shape), (stream, shape))
QV_ONE_VALUE_AT_A_TIME_ENTRIES(erlang, (SamplerStream * stream, int32_t shape), (stream, shape))
QV_ONE_VALUE_AT_A_TIME_ENTRIES(chi_square, (SamplerStream * stream, double df), (stream, df))
QV_ONE_VALUE_AT_A_TIME_ENTRIES(t, (SamplerStream * stream, double df), (stream, df))

}  // namespace qv
