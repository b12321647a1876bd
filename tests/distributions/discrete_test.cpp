// Binomial, Poisson and negative binomial on scripted uniforms: the method chosen by the parameters,
// inversion against exact distribution functions, the normal approximations, the caches, the limits.
#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/poisson.hpp>
#include <cmath>
#include <limits>

#include "math/math.h"
#include "support/scripted_stream.h"

namespace qvtest {
namespace {

// Hands the samplers known uniforms and demands one exact count back, so a changed formula, draw
// order or method boundary shows at once. Most tests load uniforms with script(), call through the
// CountSamplers wrappers, then look at the result, the number of draws and the setup values cached
// in the stream. Expected counts come from exact_inverse for inversion and search, and from the
// same formula built on qv::math for the normal approximations, where equality must hold exactly.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kTwoPi = 6.283185307179586;

// The smallest k with cdf(k) >= u, or -1 when u lies too close to a cdf value to tell.
template <typename Distribution>
double exact_inverse(const Distribution& d, double u, double k_max) {
  for (double k = 0; k <= k_max; ++k) {
    const double c = boost::math::cdf(d, k);
    // The sampler adds up rounded terms, so this close to a step it may rightly land on either
    // neighbour.
    if (std::fabs(c - u) < 1e-9) return -1;
    if (c >= u) return k;
  }
  // Running past k_max gives the same -1, so callers skip the case rather than compare a wrong
  // count.
  return -1;
}

const double kUniforms[] = {0.001, 0.05, 0.2, 0.5, 0.77, 0.95, 0.999};

class CountSamplers : public ScriptedStream {
 protected:
  double binomial(int32_t n, double p) { return dist().rand_binomial(stream(), n, p); }
  double poisson(double mean) { return dist().rand_poisson(stream(), mean); }
};

TEST_F(CountSamplers, BinomialEdgeValuesTakeOneDraw) {
  for (int32_t n : {0, 5, 1000, INT32_MAX}) {
    script({0.7});
    EXPECT_EQ(binomial(n, 0), 0) << n;
    script({0.7});
    EXPECT_EQ(binomial(n, 1), n) << n;
    script({0.7});
    // Here n only supplies a range of small p values, 1/5 down to 1/INT32_MAX; zero trials must
    // give 0 for each.
    EXPECT_EQ(binomial(0, n == 0 ? 0.5 : 1.0 / n), 0) << n;
    EXPECT_EQ(draws(), 1);
  }
}

// Inversion runs on the smaller of p and 1 - p; above 0.5 the count is mirrored, n - k.
TEST_F(CountSamplers, BinomialInversionMatchesTheExactCdf) {
  // (300, 0.5) has mean 150 yet still takes a single inversion draw, while (1000, 0.5) in a later
  // test takes the approximation, so the mean alone does not decide.
  const struct {
    int32_t n;
    double p;
  } cases[] = {{10, 0.3}, {10, 0.7}, {301, 0.01}, {300, 0.5}, {1000, 0.004}, {1000, 0.996}, {1, 0.5}};
  for (const auto& c : cases) {
    const bool mirrored = c.p > 0.5;
    const boost::math::binomial_distribution<double> exact(c.n, mirrored ? 1 - c.p : c.p);
    for (double u : kUniforms) {
      const double k = exact_inverse(exact, u, c.n);
      if (k < 0) continue;
      // For (10, 0.7) and u 0.5, the cdf at 0.3 is 0.383 at 2 and 0.650 at 3, so k is 3 and the
      // sampler must give 7.
      const double expected = mirrored ? c.n - k : k;
      script({u});
      EXPECT_EQ(binomial(c.n, c.p), expected) << c.n << " " << c.p << " u " << u;
      EXPECT_EQ(draws(), 1);
    }
  }
  // (301, 0.01) is below the approximation's p * n > 5: inversion set it up.
  EXPECT_GT(stream()->binom_p0, 0);
}

TEST_F(CountSamplers, BinomialInversionNeverPassesN) {
  // The rounded sum of the three terms of (2, 0.051) stays below the largest double under 1.
  script({0.9999999999999999});
  // No sum reaches this u, so comparing u with the sums alone would step on to 3; the search has
  // to stop at n.
  EXPECT_EQ(binomial(2, 0.051), 2);
}

TEST_F(CountSamplers, BinomialNormalApproximationRedrawsOutsideZeroToN) {
  qv::RngStream* s = stream();
  const double sd = std::sqrt((1 - 0.5) * (0.5 * 1000));
  // A far tail (above 1001) is drawn again.
  script({1e-230, 1e-9, 0.3, 0.2});
  // The first pair gives about 500.5 + 32.5 * 15.8 = 1015 and is rejected; the second gives
  // 508.08, hence 508. The order of operations matters, because the comparisons allow no rounding
  // difference.
  const double x = (0.5 + 500.0) + (std::sqrt(qv::math::log(0.3) * -2) * qv::math::cos(0.2 * kTwoPi)) * sd;
  EXPECT_EQ(binomial(1000, 0.5), std::trunc(x));
  EXPECT_TRUE(script_used_up());
  EXPECT_EQ(s->binom_mean, 500);
  EXPECT_EQ(s->binom_sd, sd);

  // p * n = 5.1: a value in (-1, 0) truncates to +0; one below -1 is drawn again.
  script({qv::math::exp(-3.5 * 3.5 / 2), 0.5, qv::math::exp(-2.7 * 2.7 / 2), 0.5});
  // With sd 2.253 the first pair gives 5.6 - 3.5 * 2.253 = -2.28, a redraw, and the second 5.6 -
  // 2.7 * 2.253 = -0.48. Truncation alone would leave -0, which equals 0 but differs in its bits.
  EXPECT_EQ(bits(binomial(1000, 0.0051)), bits(0.0));
  EXPECT_TRUE(script_used_up());

  // At the int32 limit the values stay in 0..n without overflow.
  seed(8);
  for (int i = 0; i < 100; ++i) {
    const double k = binomial(INT32_MAX, 0.5);
    EXPECT_TRUE(k >= 0 && k <= INT32_MAX && std::floor(k) == k) << k;
    const double low = binomial(INT32_MAX, 1e-9);
    EXPECT_TRUE(low >= 0 && low < 100) << low;
    // The mirrored count is n minus a variate of mean about 2.1, so 100 leaves ample room.
    const double high = binomial(INT32_MAX, 1 - 1e-9);
    EXPECT_TRUE(high <= INT32_MAX && high > INT32_MAX - 100.0) << high;
  }
}

TEST_F(CountSamplers, BinomialOutsideItsDomainGivesTheMissingValueWithoutDrawing) {
  script({});
  const struct {
    int32_t n;
    double p;
  } cases[] = {{-1, 0.5},  {INT32_MIN, 0.5}, {10, -0.1}, {10, 1.0000000000000002},
               {10, kNaN}, {10, kInf},       {10, -kInf}};
  for (const auto& c : cases)
    EXPECT_TRUE(is_missing(binomial(c.n, c.p))) << c.n << " " << c.p;
}

TEST_F(CountSamplers, BinomialSetsUpOncePerNAndP) {
  qv::RngStream* s = stream();
  seed(10);
  binomial(10, 0.3);
  // A planted value shows whether setup ran: it survives a repeat of the same n and p, and is
  // overwritten when either one changes.
  s->binom_ratio_n1 = 0.125;
  binomial(10, 0.3);
  EXPECT_EQ(s->binom_ratio_n1, 0.125);
  binomial(11, 0.3);
  EXPECT_EQ(s->binom_ratio_n1, 12 * (0.3 / (1 - 0.3)));
  s->binom_ratio_n1 = 0.125;
  binomial(11, 0.31);
  EXPECT_NE(s->binom_ratio_n1, 0.125);
}

TEST_F(CountSamplers, PoissonChoosesItsMethodByTheMean) {
  // Method 0 inverts from zero, 1 searches from the mode and 2 is the normal approximation. A mean
  // of 8.5 needs one draw for Poisson(8) and another for the remaining 0.5.
  const struct {
    double mean;
    int32_t method;
    int draws;
  } cases[] = {{0, 1, 1},   {3, 1, 1},    {7.5, 0, 1}, {8, 1, 1},
               {8.5, 1, 2}, {84.5, 1, 2}, {85, 2, 2},  {1e6, 2, 2}};
  for (const auto& c : cases) {
    script({0.5, 0.5});
    poisson(c.mean);
    EXPECT_EQ(stream()->pois_method, c.method) << c.mean;
    EXPECT_EQ(draws(), c.draws) << c.mean;
  }
  script({0.3});
  EXPECT_EQ(poisson(0), 0);
}

TEST_F(CountSamplers, PoissonSearchAndInversionMatchTheExactCdf) {
  for (double mean : {0.5, 3.0, 7.5, 8.0, 20.0, 84.0}) {
    const boost::math::poisson_distribution<double> exact(mean);
    for (double u : kUniforms) {
      const double expected = exact_inverse(exact, u, 400);
      if (expected < 0) continue;
      script({u});
      EXPECT_EQ(poisson(mean), expected) << mean << " u " << u;
      EXPECT_EQ(draws(), 1);
    }
  }
  // 84.5: the mode search on Poisson(84), then an inversion at rate 0.5.
  const boost::math::poisson_distribution<double> whole(84), rest(0.5);
  for (double u1 : kUniforms) {
    for (double u2 : kUniforms) {
      const double k1 = exact_inverse(whole, u1, 400), k2 = exact_inverse(rest, u2, 400);
      if (k1 < 0 || k2 < 0) continue;
      script({u1, u2});
      // With u1 0.5 and u2 0.77 the parts are 84 and 1, so the result is 85.
      EXPECT_EQ(poisson(84.5), k1 + k2) << u1 << " " << u2;
    }
  }
}

TEST_F(CountSamplers, PoissonNormalApproximationIsNeverNegative) {
  script({0.3, 0.2});
  EXPECT_EQ(poisson(100), std::floor((0.5 + 100.0) + std::sqrt((-2 * 100.0) * qv::math::log(0.3)) *
                                                         qv::math::cos(0.2 * kTwoPi)));
  script({1e-300, 0.5});
  // The value is near 85.5 - 342.7; unlike the binomial, it is raised to zero instead of drawn
  // again, so one pair is enough.
  EXPECT_EQ(bits(poisson(85)), bits(0.0));
}

TEST_F(CountSamplers, PoissonSetsUpOncePerMean) {
  qv::RngStream* s = stream();
  seed(12);
  poisson(3);
  s->pois_p0 = 0.125;
  poisson(3);
  EXPECT_EQ(s->pois_p0, 0.125);
  poisson(4);
  EXPECT_EQ(s->pois_p0, qv::math::exp(0 - 4.0));
  EXPECT_NEAR(s->pois_mode_pmf, boost::math::pdf(boost::math::poisson_distribution<double>(4), 4.0), 1e-15);
  EXPECT_NEAR(s->pois_mode_cdf, boost::math::cdf(boost::math::poisson_distribution<double>(4), 4.0), 1e-15);
}

TEST_F(CountSamplers, PoissonOutsideItsDomainGivesTheMissingValueWithoutDrawing) {
  script({});
  // The accepted means end somewhere between 1e305, which must still work below, and 1e306.
  for (double mean : {-1e-300, -1.0, -kInf, kNaN, kInf, 1e306, std::numeric_limits<double>::max()}) {
    EXPECT_TRUE(is_missing(poisson(mean))) << mean;
  }
  seed(2);
  EXPECT_GT(poisson(1e305), 0);
}

TEST_F(CountSamplers, NegativeBinomialIsAPoissonWithAGammaMean) {
  qv::RngStream* s = stream();
  // r = 1: G = -log(u1), then one inversion draw of Poisson(G (1 - p) / p).
  const double g = 0 - qv::math::log(0.5);
  const double mean = g * (1 - 0.25) / 0.25;
  // G is 0.693 and the mean 2.079; the cdf runs 0.125, 0.385, 0.655, so u 0.6 gives 2.
  const double expected = exact_inverse(boost::math::poisson_distribution<double>(mean), 0.6, 100);
  script({0.5, 0.6});
  EXPECT_EQ(dist().rand_neg_binomial(s, 0.25, 1), expected);
  EXPECT_TRUE(script_used_up());
  EXPECT_EQ(bits(s->pois_mean), bits(mean));
  EXPECT_EQ(s->gamma_shape, 1);

  script({});
  // With p = 1 the Poisson mean is 0 whatever the gamma part, so the answer needs no uniform.
  EXPECT_EQ(dist().rand_neg_binomial(s, 1, 3), 0);
  const double invalid[][2] = {{0, 1}, {-0.5, 1}, {1.5, 1}, {0.5, 0}, {0.5, -1}, {kNaN, 1}, {0.5, kNaN}};
  for (const auto& p : invalid)
    EXPECT_TRUE(is_missing(dist().rand_neg_binomial(s, p[0], p[1])));
}

}  // namespace
}  // namespace qvtest
