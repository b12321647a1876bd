// Normal family and gamma family on scripted uniforms: the polar pair and its shared spare, the gamma
// cache and its two methods, chi-square and t.
#include <cmath>
#include <limits>

#include "runtime/math.h"
#include "tests/dist/scripted_stream.h"

namespace qvtest {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The pair the polar method makes of an accepted (u1, u2).
struct PolarPair {
  double first, second;
};
PolarPair polar_pair(double u1, double u2) {
  const double a = (u1 - 1) + u1;
  const double c = (u2 - 1) + u2;
  const double q = a * a + c * c;
  const double f = std::sqrt((qv::math::log(q) * -2) / q);
  return {a * f, c * f};
}

// Cheng's candidate for shape s from u1, accepted by the scripts below.
double cheng_candidate(double shape, double u1) {
  const double a = 1 / std::sqrt((shape - 1) + shape);
  return qv::math::exp(qv::math::log(u1 / (1 - u1)) * a) * shape;
}

class NormalGamma : public ScriptedStream {};

TEST_F(NormalGamma, NormalRejectsOutsideTheUnitDiscAndKeepsTheSecondDeviate) {
  const PolarPair pair = polar_pair(0.75, 0.6);
  // (0.9, 0.9) lies outside the disc, (0.5, 0.5) at its centre.
  script({0.9, 0.9, 0.5, 0.5, 0.75, 0.6});
  EXPECT_EQ(bits(dist().rand_normal(stream())), bits(pair.first));
  EXPECT_EQ(draws(), 6);
  EXPECT_EQ(bits(dist().rand_normal(stream())), bits(pair.second));
  EXPECT_EQ(draws(), 6);
}

TEST_F(NormalGamma, TheSpareServesLognormalAndT) {
  const PolarPair pair = polar_pair(0.75, 0.6);
  script({0.75, 0.6});
  dist().rand_normal(stream());
  EXPECT_EQ(bits(dist().rand_lognormal(stream())), bits(qv::math::exp(pair.second)));
  EXPECT_EQ(draws(), 2);

  // t(2): Z is the spare, then G(1) = -log(u) from one draw.
  script({0.75, 0.6, 0.3});
  dist().rand_normal(stream());
  const double g = 0 - qv::math::log(0.3);
  EXPECT_EQ(bits(dist().rand_t(stream(), 2)), bits(pair.second / std::sqrt((g + g) / 2)));
  EXPECT_TRUE(script_used_up());
}

TEST_F(NormalGamma, AnOddFillLeavesASpareAndStreamResetDropsIt) {
  const PolarPair first = polar_pair(0.75, 0.6);
  const PolarPair second = polar_pair(0.2, 0.3);
  double filled[3];
  stream()->fill_array = filled;
  stream()->fill_count = 3;
  script({0.75, 0.6, 0.2, 0.3});
  EXPECT_EQ(dist().fill_normal(stream()), 0);
  EXPECT_EQ(filled[0], first.first);
  EXPECT_EQ(filled[1], first.second);
  EXPECT_EQ(filled[2], second.first);
  EXPECT_EQ(dist().rand_normal(stream()), second.second);
  EXPECT_EQ(draws(), 4);

  script({0.75, 0.6, 0.2, 0.3});
  dist().rand_normal(stream());
  qv::reset_sampler_caches(stream());
  EXPECT_EQ(dist().rand_normal(stream()), second.first);
  EXPECT_EQ(draws(), 4);
}

TEST_F(NormalGamma, ShapeOneIsOneExponentialDraw) {
  script({0.25});
  EXPECT_EQ(dist().rand_gamma(stream(), 1), 0 - qv::math::log(0.25));
  EXPECT_EQ(draws(), 1);
  EXPECT_EQ(stream()->gamma_whole, 1);
  EXPECT_EQ(stream()->gamma_frac, 0);
}

TEST_F(NormalGamma, ShapeBelowOneMixesAPowerCurveAndAnExponentialTail) {
  qv::RngStream* s = stream();
  // Attempt 1 takes the tail (u1 above the mix) and is rejected by u3; attempt 2 takes the power part.
  script({0.99, 0.5, 0.9, 0.1, 0.6, 0.5});
  EXPECT_EQ(dist().rand_gamma(s, 0.5), qv::math::pow(0.6, 2.0) * 0.5);
  EXPECT_TRUE(script_used_up());
  EXPECT_EQ(s->gamma_whole, 0);
  EXPECT_EQ(s->gamma_frac, 0.5);
  EXPECT_EQ(s->gamma_frac_inv, 2);
  EXPECT_EQ(s->gamma_frac_m1, -0.5);
  EXPECT_EQ(s->gamma_mix, 0.5 / (0.606530659712633 * 0.5 + 0.5));

  script({0.99, 0.5, 0.1});
  EXPECT_EQ(dist().rand_gamma(s, 0.5), 0.5 - qv::math::log(0.5));
  // A negative shape runs the same steps: whole part -1 adds no product term, fraction 0.5.
  // Shape 0 is 0 without a draw; a shape below 0 (gamma or Erlang) is no distribution: the missing value,
  // without a draw.
  script({});
  EXPECT_EQ(dist().rand_gamma(s, 0), 0);
  EXPECT_EQ(dist().rand_gamma(s, -0.0), 0);
  EXPECT_EQ(dist().rand_erlang(s, 0), 0);
  for (double shape : {-0.5, -3.0, -1e-300, -kInf})
    EXPECT_TRUE(is_missing(dist().rand_gamma(s, shape))) << shape;
  for (int32_t shape : {-1, -3, INT32_MIN})
    EXPECT_TRUE(is_missing(dist().rand_erlang(s, shape))) << shape;
  EXPECT_EQ(draws(), 0);
}

TEST_F(NormalGamma, ShapesAboveOneUseChengsMethodWholeOrNot) {
  qv::RngStream* s = stream();
  for (double shape : {2.0, 2.5, 40.0}) {
    // (0.999, 0.99) is rejected, (0.6, 0.1) accepted.
    script({0.999, 0.99, 0.6, 0.1});
    EXPECT_EQ(bits(dist().rand_gamma(s, shape)), bits(cheng_candidate(shape, 0.6))) << shape;
    EXPECT_TRUE(script_used_up()) << shape;
    EXPECT_EQ(s->gamma_a, 1 / std::sqrt((shape - 1) + shape));
    EXPECT_EQ(s->gamma_b, shape - 1.3862943611198906);
    EXPECT_EQ(s->gamma_c, 1 / s->gamma_a + shape);
  }
}

TEST_F(NormalGamma, HugeShapesEndAtTheirShape) {
  script({});
  EXPECT_EQ(dist().rand_gamma(stream(), 1e308), 1e308);
  EXPECT_EQ(dist().rand_gamma(stream(), kInf), kInf);
  EXPECT_TRUE(is_missing(dist().rand_gamma(stream(), kNaN)));
  seed(5);
  EXPECT_NEAR(dist().rand_gamma(stream(), 8e307) / 8e307, 1, 1e-15);
}

TEST_F(NormalGamma, GammaErlangAndChiSquareShareOneCache) {
  qv::RngStream* s = stream();
  seed(9);
  dist().rand_erlang(s, 3);
  EXPECT_EQ(s->gamma_shape, 3);
  // A hit skips the set-up: a marked value survives. Gamma 3.0 hits Erlang's set-up.
  s->gamma_a = 0.125;
  dist().rand_gamma(s, 3.0);
  EXPECT_EQ(s->gamma_a, 0.125);
  dist().rand_chi_square(s, 6);
  EXPECT_EQ(s->gamma_a, 0.125);
  // A miss redoes it.
  dist().rand_chi_square(s, 5);
  EXPECT_EQ(s->gamma_shape, 2.5);
  EXPECT_EQ(s->gamma_a, 0.5);
  // NaN never hits; it gives the missing value and leaves the cache.
  EXPECT_TRUE(is_missing(dist().rand_gamma(s, kNaN)));
  EXPECT_EQ(s->gamma_shape, 2.5);
}

TEST_F(NormalGamma, ErlangBelowOneIsZeroWithoutADraw) {
  script({});
  EXPECT_EQ(dist().rand_erlang(stream(), 0), 0);
  for (int32_t n : {-1, INT32_MIN})
    EXPECT_TRUE(is_missing(dist().rand_erlang(stream(), n))) << n;
  script({0.125});
  EXPECT_EQ(dist().rand_erlang(stream(), 1), 0 - qv::math::log(0.125));
  script({0.999, 0.99, 0.6, 0.1});
  EXPECT_EQ(dist().rand_erlang(stream(), INT32_MAX), cheng_candidate(2147483647.0, 0.6));
  EXPECT_TRUE(script_used_up());
}

TEST_F(NormalGamma, ChiSquareIsTwiceAGammaOfHalfTheDegreesOfFreedom) {
  script({0.125});
  EXPECT_EQ(dist().rand_chi_square(stream(), 2), 2 * (0 - qv::math::log(0.125)));
  EXPECT_EQ(draws(), 1);
  script({});
  for (double df : {0.0, -0.0, -1.0, kNaN, -kInf}) {
    EXPECT_TRUE(is_missing(dist().rand_chi_square(stream(), df))) << df;
  }
}

TEST_F(NormalGamma, TNeedsAtLeastATenthOfADegreeOfFreedom) {
  script({});
  EXPECT_TRUE(is_missing(dist().rand_t(stream(), 0.05)));
  EXPECT_TRUE(is_missing(dist().rand_t(stream(), 0.09999999999999999)));
  EXPECT_TRUE(is_missing(dist().rand_t(stream(), kNaN)));
  seed(4);
  EXPECT_FALSE(std::isnan(dist().rand_t(stream(), 0.1)));

  // t(5): Z from the pair (0.75, 0.6), then G(2.5) by Cheng from (0.6, 0.1).
  const PolarPair pair = polar_pair(0.75, 0.6);
  qv::reset_sampler_caches(stream());
  script({0.75, 0.6, 0.6, 0.1});
  const double g = cheng_candidate(2.5, 0.6);
  EXPECT_EQ(bits(dist().rand_t(stream(), 5)), bits(pair.first / std::sqrt((g + g) / 5)));
  // Infinite degrees of freedom: the normal deviate (here the spare).
  EXPECT_EQ(dist().rand_t(stream(), kInf), pair.second);
  EXPECT_TRUE(script_used_up());
}

}  // namespace
}  // namespace qvtest
