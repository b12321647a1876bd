// Beta by region of its shapes (Atkinson-Whittaker switching below 1, Cheng's BB above 1, Cheng's BC
// for one shape on each side, inversion for a shape of 1), and F as a transformed beta.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "distributions/sampler_support.h"
#include "distributions/samplers.h"
#include "math/math.h"

namespace qv {
namespace {

inline constexpr double kLargestDouble = std::numeric_limits<double>::max();
// log of the largest double.
inline constexpr double kLogLargestDouble = 709.782712893384;
// One unit above the smallest normal double.
inline constexpr double kAboveSmallestNormal = 2.225073858507202e-308;

enum class BetaRegion { kBothBelowOne, kBothAboveOne, kOneEachSide, kShapeOne, kNone };

BetaRegion beta_region(double a, double b) {
  if (a < 1 && b < 1) return BetaRegion::kBothBelowOne;
  if (a > 1 && b > 1) return BetaRegion::kBothAboveOne;
  if ((0 < a && a < 1 && 1 < b) || (0 < b && b < 1 && 1 < a)) return BetaRegion::kOneEachSide;
  if (a == 1 || b == 1) return BetaRegion::kShapeOne;
  return BetaRegion::kNone;
}

// Shapes for which no variate is drawn: NaN, a non-positive shape (the switching method would never
// accept, inversion would leave [0, 1]), and pairs in no region.
bool beta_shapes_usable(BetaRegion region, double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return false;
  switch (region) {
    case BetaRegion::kBothBelowOne:
    case BetaRegion::kShapeOne:
      return a > 0 && b > 0;
    case BetaRegion::kNone:
      return false;
    default:
      return true;
  }
}

void set_up_both_below_one(double a, double b, double* work) {
  const double t = 1 / (std::sqrt((((1 - b) * b) / a) / (1 - a)) + 1);
  work[0] = t;
  work[1] = (b * t) / ((1 - t) * a + b * t);
  // The exponents of the two branches, divided once here instead of at every attempt.
  work[2] = 1 / a;
  work[3] = 1 / b;
}

// The set-up of Cheng's methods in the stream's beta_work, by name, in the order of its words.
struct ChengBbWork {
  double m, big, alpha, beta, gamma;
};
struct ChengBcWork {
  double big, m, alpha, beta, delta, k1, k2, limit;
};

template <class Work>
void store_work(double* work, const Work& values) {
  static_assert(sizeof(Work) <= sizeof(SamplerStream::beta_work));
  std::memcpy(work, &values, sizeof values);
}
template <class Work>
Work stored_work(const SamplerStream* stream) {
  Work values;
  std::memcpy(&values, stream->beta_work, sizeof values);
  return values;
}

void set_up_both_above_one(double a, double b, double* work) {
  const double m = std::fmin(a, b);
  const double big = std::fmax(a, b);
  const double alpha = m + big;
  const double beta = std::sqrt((alpha - 2) / ((big * 2) * m - alpha));
  store_work(work, ChengBbWork{.m = m, .big = big, .alpha = alpha, .beta = beta, .gamma = 1 / beta + m});
}

void set_up_one_each_side(double a, double b, double* work) {
  const double m = std::fmin(a, b);
  const double big = std::fmax(a, b);
  const double beta = 1 / m;
  const double delta = (1 - m) + big;
  store_work(work, ChengBcWork{.big = big,
                               .m = m,
                               .alpha = m + big,
                               .beta = beta,
                               .delta = delta,
                               .k1 = ((0.0416666667 * m + 0.0138888889) * delta) / (beta * big - 0.777777778),
                               .k2 = (0.25 / delta + 0.5) * m + 0.25,
                               .limit = kLogLargestDouble - qv::math::log(big)});
}

void set_up_shape_one(double a, double b, double* work) {
  if (b != 1) {
    work[1] = 1 / b;
  } else if (a != 1) {
    work[0] = 1 / a;
  }
}

void set_up_beta(SamplerStream* stream, BetaRegion region, double a, double b) {
  stream->beta_a = a;
  stream->beta_b = b;
  double* work = stream->beta_work;
  switch (region) {
    case BetaRegion::kBothBelowOne:
      return set_up_both_below_one(a, b, work);
    case BetaRegion::kBothAboveOne:
      return set_up_both_above_one(a, b, work);
    case BetaRegion::kOneEachSide:
      return set_up_one_each_side(a, b, work);
    default:
      return set_up_shape_one(a, b, work);
  }
}

// Both shapes in (0, 1): the switching method of Atkinson and Whittaker, two draws per attempt.
double beta_both_below_one(SamplerStream* stream, double a, double b) {
  const double t = stream->beta_work[0];
  const double p = stream->beta_work[1];
  // A switch point rounded onto a bound means all the mass sits at that bound (one shape is smaller
  // than the other by more than double precision); the acceptance tests could never pass.
  if (t == 0 || t == 1) return t;
  // Both shapes at the bottom of the subnormals: the branch probability is 0/0.
  if (std::isnan(p)) return missing_value();
  RejectionBudget budget(stream);
  for (;;) {
    if (budget.exhausted()) return missing_value();
    double for_e;
    const double u = draw_uniform_pair(stream, &for_e);
    const double e = 0 - qv::math::log(for_e);
    if (u <= p) {
      const double x = qv::math::pow(u / p, stream->beta_work[2]) * t;
      if (e >= ((t - x) * (1 - b)) / (1 - t)) return x;
      if (e >= (1 - b) * qv::math::log((1 - x) / (1 - t))) return x;
    } else {
      const double x = 1 - qv::math::pow((1 - u) / (1 - p), stream->beta_work[3]) * (1 - t);
      const double q = x / t;
      if (e >= (q - 1) * (1 - a)) return x;
      if (e >= (1 - a) * qv::math::log(q)) return x;
    }
  }
}

// Both shapes above 1: Cheng's method BB.
double beta_both_above_one(SamplerStream* stream, double a) {
  const ChengBbWork work = stored_work<ChengBbWork>(stream);
  // The product of the shapes overflowed, so beta is 0 or NaN and no attempt could be accepted.
  if (!(work.beta > 0)) return missing_value();
  return rejection_loop(stream, [stream, a, work](double& variate) {
    const auto [m, big, alpha, beta, gamma] = work;
    double u2;
    const double u1 = draw_uniform_pair(stream, &u2);
    const double v = qv::math::log(u1 / (1 - u1)) * beta;
    const double w = qv::math::exp(v) * m;
    variate = a == m ? w / (w + big) : big / (w + big);
    const double r = v * gamma - 1.38629436;
    const double z = u2 * (u1 * u1);
    const double s = (r - w) + m;
    // The squeeze and both tests in one branch, taken by the 92% of attempts that are accepted: both
    // logarithms are computed even where the squeeze decides (at (2, 3) it passes 43% of attempts,
    // the first test 28%, the second 21%), which costs less than the branches it spares. The decision
    // is the same.
    const double l = qv::math::log(z);
    return (s + 2.60943791 > z * 5) | (s >= l) | (l <= r + qv::math::log(alpha / (w + big)) * alpha);
  });
}

// One shape in (0, 1) and the other above 1: Cheng's method BC, guarded against exp overflowing.
double beta_one_each_side(SamplerStream* stream, double a) {
  const auto [big, m, alpha, beta, delta, k1, k2, limit] = stored_work<ChengBcWork>(stream);
  double w;
  RejectionBudget budget(stream);
  for (;;) {
    if (budget.exhausted()) return missing_value();
    double u2;
    const double u1 = draw_uniform_pair(stream, &u2);
    const double q = u1 / (1 - u1);
    double z;
    if (u1 < 0.5) {
      z = u1 * (u1 * u2);
      if (k1 <= (u2 * 0.25 + z) - u1 * u2) continue;
    } else {
      z = (u1 * u1) * u2;
      if (z <= 0.25) {
        const double v = qv::math::log(q) * beta;
        w = v > limit ? kLargestDouble : qv::math::exp(v) * big;
        break;
      }
      if (z >= k2) continue;
    }
    const double v = qv::math::log(q) * beta;
    if (v > limit) {
      if (qv::math::log(z) <=
          (v + qv::math::log(alpha / (kLargestDouble + m) + kAboveSmallestNormal)) * alpha - 1.38629436) {
        w = kLargestDouble;
        break;
      }
      continue;
    }
    w = qv::math::exp(v) * big;
    if (qv::math::log(z) <= (v + qv::math::log(alpha / (m + w))) * alpha - 1.38629436) break;
  }
  // w at (or, through rounding in exp, beyond) the largest double stands for the overflow bound.
  if (a != big) return w >= kLargestDouble ? 0.0 : m / (m + w);
  return w >= kLargestDouble ? 1.0 : w / (m + w);
}

// A shape of exactly 1: inversion with one draw.
double beta_shape_one(SamplerStream* stream, double a, double b) {
  const double u = draw_uniform(stream);
  if (b != 1) return 1 - qv::math::pow(u, stream->beta_work[1]);
  if (a != 1) return qv::math::pow(u, stream->beta_work[0]);
  return u;
}

// An infinite df2 has no finite variate (and inf * 0 when the beta variate is 0).
double sample_f(SamplerStream* stream, double df1, double df2) {
  if (std::isnan(df1) || std::isnan(df2) || df1 <= 0 || df2 <= 0 || std::isinf(df2)) return missing_value();
  const double x = sample_beta(stream, df1 * 0.5, df2 * 0.5);
  if (is_missing(x)) return x;
  if (x == 1) return 0;
  return ((df2 * x) / df1) / (1 - x);
}

}  // namespace

double sample_beta(SamplerStream* stream, double a, double b) {
  const BetaRegion region = beta_region(a, b);
  if (!beta_shapes_usable(region, a, b)) return missing_value();
  if (!(a == stream->beta_a && b == stream->beta_b)) set_up_beta(stream, region, a, b);
  switch (region) {
    case BetaRegion::kBothBelowOne:
      return beta_both_below_one(stream, a, b);
    case BetaRegion::kBothAboveOne:
      return beta_both_above_one(stream, a);
    case BetaRegion::kOneEachSide:
      return beta_one_each_side(stream, a);
    default:
      return beta_shape_one(stream, a, b);
  }
}

QV_ONE_VALUE_AT_A_TIME_ENTRIES(beta, (SamplerStream * stream, double a, double b), (stream, a, b))
QV_ONE_VALUE_AT_A_TIME_ENTRIES(f, (SamplerStream * stream, double df1, double df2), (stream, df1, df2))

}  // namespace qv
