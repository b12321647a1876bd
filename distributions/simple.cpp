// The short samplers: uniform, Bernoulli, Cauchy, exponential, triangular, Weibull, table, geometric
// and hypergeometric.
#include <emmintrin.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "distributions/sampler_support.h"
#include "distributions/samplers.h"
#include "math/math.h"

namespace qv {
namespace {

// The samplers that take exactly one uniform per value are written as a test of their parameters
// (no draw when they are invalid) and the value from its uniform, shared by the scalar and the array
// forms; the array forms take their uniforms in bulk.
bool always(auto...) {
  return true;
}
double missing(auto...) {
  return missing_value();
}

double sample_uniform(SamplerStream* stream) {
  return draw_uniform(stream);
}
double uniform_from(double u) {
  return u;
}

bool bernoulli_draws(double p) {
  return !(std::isnan(p) || p < 0 || p > 1);
}
double bernoulli_from(double u, double p) {
  return p >= u ? 1.0 : 0.0;
}
double sample_bernoulli(SamplerStream* stream, double p) {
  if (!bernoulli_draws(p)) return missing_value();
  return bernoulli_from(draw_uniform(stream), p);
}

// Ratio of the coordinates of a point drawn uniformly in the disc of radius 0.5 about (0.5, 0.5).
// The centre itself has no direction and is drawn again.
double sample_cauchy(SamplerStream* stream) {
  return rejection_loop(stream, [stream](double& ratio) {
    double v;
    const double u = draw_uniform_pair(stream, &v);
    const double x = u - 0.5;
    const double y = v - 0.5;
    if (!(x * x + y * y <= 0.25 && !(x == 0 && y == 0))) return false;
    ratio = x / y;
    return true;
  });
}

double exponential_from(double u) {
  return 0 - qv::math::log(u);
}
double sample_exponential(SamplerStream* stream) {
  return exponential_from(draw_uniform(stream));
}

bool triangular_draws(double c) {
  return !(std::isnan(c) || c < 0 || c > 1);
}
double triangular_from(double u, double c) {
  if (c < u) return 1 - std::sqrt(1 - c - u * (1 - c));
  return std::sqrt(c * u);
}
double sample_triangular(SamplerStream* stream, double c) {
  if (!triangular_draws(c)) return missing_value();
  return triangular_from(draw_uniform(stream), c);
}

// An infinite scale has no finite variate (and 0 * inf where the power underflows).
bool weibull_draws(double shape, double scale) {
  return !(std::isnan(shape) || std::isnan(scale) || shape <= 0 || scale <= 0 || std::isinf(scale));
}
double weibull_power(double u, double inverse_shape, double scale) {
  return qv::math::pow(0 - qv::math::log(u), inverse_shape) * scale;
}
double sample_weibull(SamplerStream* stream, double shape, double scale) {
  if (!weibull_draws(shape, scale)) return missing_value();
  return weibull_power(draw_uniform(stream), 1 / shape, scale);
}

// The 1-based position at which the running sum of the probabilities reaches one uniform, or
// count + 1 when it never does. A missing table of a positive count gives the missing value.
bool table_draws(int32_t count, const double* probabilities) {
  return !(count > 0 && probabilities == nullptr);
}
double table_from(double u, int32_t count, const double* probabilities) {
  double sum = 0;
  for (int32_t i = 0; i < count; ++i) {
    sum += probabilities[i];
    if (sum >= u) return i + 1.0;
  }
  return count + 1.0;
}
double sample_table(SamplerStream* stream, int32_t count, const double* probabilities) {
  if (!table_draws(count, probabilities)) return missing_value();
  return table_from(draw_uniform(stream), count, probabilities);
}

// log(1 + x), with a short rational series near zero where log(1 + x) would lose digits.
double log1p_near_zero(double x) {
  if (std::fabs(x) > 0.03125) return qv::math::log(1 + x);
  const double w = x / (0.5 * x + 1);
  const double w2 = w * w;
  return w + w * w * w * (0.08333333333333427 - 0.0023812878804825234 * w2) / (1 - 0.178575454351365 * w2);
}

bool geometric_valid(double p) {
  return !(std::isnan(p) || p <= 0 || p > 1);
}
bool geometric_by_inversion(double p) {
  return p < 0.001;
}
double geometric_inversion(double u, double log_failure) {
  return std::ceil(qv::math::log(u) / log_failure);
}

// Trials up to and including the first success: by inversion for small p, else by counting.
double sample_geometric(SamplerStream* stream, double p) {
  if (!geometric_valid(p)) return missing_value();
  if (p == 1) return 1;
  if (geometric_by_inversion(p)) return geometric_inversion(draw_uniform(stream), log1p_near_zero(-p));
  double trials = 0;
  RejectionBudget budget(stream);
  for (;;) {
    if (budget.exhausted()) return missing_value();
    trials += 1;
    if (draw_uniform(stream) <= p) return trials;
  }
}

// The double quotient s / p (s and p exact, the division rounded to nearest, ties to even) is at
// least u exactly when s / p lies above the midpoint m between u and the double below it, or on m with
// u's significand even (the tie goes to u). With u = M 2^E, m = (2M - 1) 2^(E - 1), or (2^54 - 1)
// 2^(E - 2) for a power of two, an odd K times 2^-G: s / p > m is s 2^G > K p, and with t = floor(K p /
// 2^G) that is s > t (s a whole number). K p has at most 85 bits, taken apart in 32-bit halves. Every
// share is at least 1/p > 2^-31 and at most 1 (s <= p): uniforms outside (2^-31, 1] decide alone.
[[gnu::noinline]] int64_t exact_success_threshold(double u, int64_t p) {
  constexpr int64_t kNever = INT64_MAX;
  if (!(u > 0x1p-31)) {
    if (u <= 0) return 0;        // 0 / p = 0 is at least u
    return u == u ? 1 : kNever;  // a share of 1 or more successes is above u; NaN: never
  }
  if (!(u <= 1)) return kNever;
  const uint64_t bits = std::bit_cast<uint64_t>(u);
  constexpr uint64_t kHidden = uint64_t{1} << 52;
  const uint64_t significand = (bits & (kHidden - 1)) | kHidden;
  const int exponent = static_cast<int>(bits >> 52) - 1075;
  const bool power_of_two = significand == kHidden;
  const uint64_t k = power_of_two ? (uint64_t{1} << 54) - 1 : 2 * significand - 1;
  const int g = power_of_two ? 2 - exponent : 1 - exponent;           // 53 to 85
  const uint64_t high = (k >> 32) * static_cast<uint64_t>(p);         // below 2^53
  const uint64_t low = (k & 0xffffffffu) * static_cast<uint64_t>(p);  // below 2^63
  const uint64_t above_32 = high + (low >> 32);                       // floor(K p / 2^32)
  const int shift = g - 32;                                           // 21 to 53
  const uint64_t t = above_32 >> shift;
  const bool on_midpoint = (low & 0xffffffffu) == 0 && (above_32 & ((uint64_t{1} << shift) - 1)) == 0;
  const bool tie_to_u = on_midpoint && (significand & 1) == 0;
  return static_cast<int64_t>(t) + 1 - (tie_to_u ? 1 : 0);
}

// The threshold from the product x = u p, rounded once: s / p >= u holds for s >= u p exactly (rounding
// keeps the order with u), and fails for s below u p by more than p (u - m) < 2^-22, m the midpoint below
// u; x is within 2^-23 of u p. So when the fraction of x is more than 2^-21 away from a whole number,
// floor(x) + 1 is the threshold; the rare products nearer one take the exact threshold.
inline int64_t success_threshold(double u, int64_t p) {
  constexpr double kNear = 0x1p-21;
  const double x = u * static_cast<double>(p);
  if (u > 0x1p-31 && u <= 1) [[likely]] {
    const auto whole = static_cast<int64_t>(x);  // x <= p < 2^31
    const double fraction = x - static_cast<double>(whole);
    if (fraction > kNear && fraction < 1 - kNear) [[likely]]
      return whole + 1;
  }
  return exact_success_threshold(u, p);
}

// success_threshold of count uniforms, the first against p, each next one against one less: two at a
// time in SSE2 (x below 2^31 converts to int32 exactly), and any pair with a uniform outside
// (2^-31, 1] or a product near a whole number again one by one.
void success_thresholds(const double* u, int64_t p, int64_t* out, int64_t count) {
  const __m128d near = _mm_set1_pd(0x1p-21);
  const __m128d far = _mm_set1_pd(1 - 0x1p-21);
  const __m128d smallest = _mm_set1_pd(0x1p-31);
  const __m128d one = _mm_set1_pd(1);
  const __m128d two = _mm_set1_pd(2);
  __m128d shares = _mm_set_pd(static_cast<double>(p - 1), static_cast<double>(p));
  int64_t k = 0;
  for (; k + 2 <= count; k += 2, shares = _mm_sub_pd(shares, two)) {
    const __m128d uniforms = _mm_loadu_pd(u + k);
    const __m128d x = _mm_mul_pd(uniforms, shares);
    const __m128i whole = _mm_cvttpd_epi32(x);
    const __m128d fraction = _mm_sub_pd(x, _mm_cvtepi32_pd(whole));
    const __m128d clear =
        _mm_and_pd(_mm_and_pd(_mm_cmpgt_pd(fraction, near), _mm_cmplt_pd(fraction, far)),
                   _mm_and_pd(_mm_cmpgt_pd(uniforms, smallest), _mm_cmple_pd(uniforms, one)));
    const __m128i above = _mm_add_epi64(_mm_unpacklo_epi32(whole, _mm_setzero_si128()), _mm_set1_epi64x(1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), above);
    if (_mm_movemask_pd(clear) != 3) [[unlikely]] {
      out[k] = success_threshold(u[k], p - k);
      out[k + 1] = success_threshold(u[k + 1], p - k - 1);
    }
  }
  if (k < count) out[k] = success_threshold(u[k], p - k);
}

// Successes among `draws` draws without replacement, one uniform per draw: a success when the share
// of successes left, the double quotient successes_left / population_left, is at least the uniform.
// Counted in 64 bits so that no count can overflow at the int32 limits. The uniforms come in bulk, a
// piece at a time, never more than the draws still to come and at most one more than the successes
// left: the loop stops early only once the count passes the successes, which takes more draws than
// that, so every uniform drawn is one the draw-by-draw loop would take. Each test compares the
// successes left with the uniform's threshold (success_thresholds, a piece at a time), which decides
// it exactly as the quotient does and keeps the division off the chain from one draw to the next.
double sample_hypergeometric(SamplerStream* stream, int32_t population, int32_t successes, int32_t draws) {
  if (population <= 0 || successes < 0 || successes > population || draws < 0 || draws > population)
    return missing_value();
  constexpr int64_t kPiece = 256;
  double uniforms[kPiece];
  int64_t thresholds[kPiece];
  int64_t successes_left = successes;  // below 0 once the count passes the successes
  int64_t population_left = population;
  for (int64_t done = 0; done < draws && successes_left >= 0;) {
    int64_t piece = draws - done < kPiece ? draws - done : kPiece;
    if (piece > successes_left + 1) piece = successes_left + 1;
    draw_uniforms(stream, uniforms, static_cast<size_t>(piece));
    success_thresholds(uniforms, population_left, thresholds, piece);
    // A success takes one from the successes left: one less, plus one back for a failure. Counted one
    // up, the count is never negative and the test an unsigned comparison, whose carry the addition
    // takes: the chain from draw to draw is a comparison and an add with carry.
    uint64_t left_and_one = static_cast<uint64_t>(successes_left) + 1;
    for (int64_t k = 0; k < piece; ++k)
      left_and_one = left_and_one - 1 + (left_and_one < static_cast<uint64_t>(thresholds[k]) + 1);
    successes_left = static_cast<int64_t>(left_and_one) - 1;
    population_left -= piece;
    done += piece;
  }
  return static_cast<double>(successes - successes_left);
}

}  // namespace

void hypergeometric_success_thresholds(const double* u, int64_t p, int64_t* out, int64_t count) {
  success_thresholds(u, p, out, count);
}

double rand_uniform(SamplerStream* stream) {
  return scalar_form<sample_uniform>(stream);
}
int32_t fill_uniform(SamplerStream* stream) {
  return array_form_one_uniform<always<>, uniform_from, missing<>>(stream);
}

double rand_bernoulli(SamplerStream* stream, double p) {
  return scalar_form<sample_bernoulli>(stream, p);
}
int32_t fill_bernoulli(SamplerStream* stream, double p) {
  return array_form_one_uniform<bernoulli_draws, bernoulli_from, missing<double>>(stream, p);
}

QV_ONE_VALUE_AT_A_TIME_ENTRIES(cauchy, (SamplerStream * stream), (stream))

double rand_exponential(SamplerStream* stream) {
  return scalar_form<sample_exponential>(stream);
}
// Returns 1 in every case, also after filling.
int32_t fill_exponential(SamplerStream* stream) {
  array_form_one_uniform<always<>, exponential_from, missing<>>(stream);
  return 1;
}

double rand_triangular(SamplerStream* stream, double mode) {
  return scalar_form<sample_triangular>(stream, mode);
}
int32_t fill_triangular(SamplerStream* stream, double mode) {
  return array_form_one_uniform<triangular_draws, triangular_from, missing<double>>(stream, mode);
}

double rand_weibull(SamplerStream* stream, double shape, double scale) {
  return scalar_form<sample_weibull>(stream, shape, scale);
}
// 1 / shape once for the whole array: the quotient each value's scalar form computes.
int32_t fill_weibull(SamplerStream* stream, double shape, double scale) {
  stream_check(stream, 1);
  if (stream->fill_array == nullptr || stream->fill_count < 1) return 1;
  if (!weibull_draws(shape, scale)) {
    fill_missing(stream);
    return 0;
  }
  const double inverse_shape = 1 / shape;
  fill_from_uniforms<1>(stream, [&](const double* u) { return weibull_power(u[0], inverse_shape, scale); });
  return 0;
}

double rand_table(SamplerStream* stream, int32_t count, const double* probabilities) {
  return scalar_form<sample_table>(stream, count, probabilities);
}
int32_t fill_table(SamplerStream* stream, int32_t count, const double* probabilities) {
  return array_form_one_uniform<table_draws, table_from, missing<int32_t, const double*>>(stream, count,
                                                                                          probabilities);
}

double rand_geometric(SamplerStream* stream, double p) {
  return scalar_form<sample_geometric>(stream, p);
}
// By inversion (small p) one uniform per value, drawn in bulk, and log(1 - p) once for the array;
// counting trials takes a varying number.
int32_t fill_geometric(SamplerStream* stream, double p) {
  if (!geometric_valid(p) || p == 1 || !geometric_by_inversion(p))
    return array_form<sample_geometric>(stream, p);
  stream_check(stream, 1);
  if (stream->fill_array == nullptr || stream->fill_count < 1) return 1;
  const double log_failure = log1p_near_zero(-p);
  fill_from_uniforms<1>(stream, [&](const double* u) { return geometric_inversion(u[0], log_failure); });
  return 0;
}

double rand_hypergeometric(SamplerStream* stream, int32_t population, int32_t successes, int32_t draws) {
  return scalar_form<sample_hypergeometric>(stream, population, successes, draws);
}
int32_t fill_hypergeometric(SamplerStream* stream, int32_t population, int32_t successes, int32_t draws) {
  return array_form<sample_hypergeometric>(stream, population, successes, draws);
}

}  // namespace qv
