// Beta by region and F on scripted uniforms: set-up values, accept and reject paths, the cache keyed
// by both shapes, and the shapes for which no variate is drawn.
#include <cmath>
#include <limits>

#include "math/math.h"
#include "support/scripted_stream.h"

namespace qvtest {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class BetaF : public ScriptedStream {
 protected:
  double beta(double a, double b) { return dist().rand_beta(stream(), a, b); }
  const double* work() { return stream()->beta_work; }
};

TEST_F(BetaF, AShapeOfOneInvertsOneDraw) {
  script({0.3});
  EXPECT_EQ(beta(1, 1), 0.3);
  script({0.36});
  EXPECT_EQ(beta(1, 2), 1 - qv::math::pow(0.36, 1 / 2.0));
  EXPECT_EQ(work()[1], 0.5);
  script({0.36});
  EXPECT_EQ(beta(2, 1), qv::math::pow(0.36, 1 / 2.0));
  EXPECT_EQ(work()[0], 0.5);
  script({0.36});
  EXPECT_EQ(beta(1, kInf), 0);
  EXPECT_EQ(draws(), 1);
}

TEST_F(BetaF, ShapesWithoutARegionOrBelowZeroGiveTheMissingValueWithoutDrawing) {
  // (0, 0) also matches the zero beta cache of a fresh stream.
  const double pairs[][2] = {{0, 0},       {0, 2},           {-1, 5},        {0.5, 0},  {-0.5, 0.5},
                             {0.5, -kInf}, {1, 0},           {1, -2},        {0, 1},    {-2, 1},
                             {kNaN, 2},    {2, kNaN},        {kNaN, 1},      {1, kNaN}, {kNaN, 0.5},
                             {-kInf, 3},   {5e-324, 5e-324}, {1e200, 1e200}, {2, kInf}, {kInf, kInf}};
  script({});
  for (const auto& p : pairs)
    EXPECT_TRUE(is_missing(beta(p[0], p[1]))) << p[0] << " " << p[1];
}

TEST_F(BetaF, BothBelowOneSwitchesAtT) {
  const double a = 0.3, b = 0.7;
  seed(1);
  beta(a, b);
  const double t = 1 / (std::sqrt((((1 - b) * b) / a) / (1 - a)) + 1);
  EXPECT_EQ(work()[0], t);
  EXPECT_EQ(work()[1], (b * t) / ((1 - t) * a + b * t));

  // (0.5, 0.5): t = p = 0.5. Attempt 1 on the left part fails both tests, attempt 2 on the right part
  // passes the first.
  script({0.3, 0.99, 0.8, 0.5});
  EXPECT_EQ(beta(0.5, 0.5), 1 - qv::math::pow((1 - 0.8) / (1 - 0.5), 1 / 0.5) * (1 - 0.5));
  EXPECT_TRUE(script_used_up());
  script({0.3, 0.5});
  EXPECT_EQ(beta(0.5, 0.5), qv::math::pow(0.3 / 0.5, 1 / 0.5) * 0.5);
  EXPECT_EQ(draws(), 2);
}

TEST_F(BetaF, BothBelowOneWithASwitchPointOnABoundReturnsThatBound) {
  script({});
  EXPECT_EQ(beta(0.5, 1e-40), 1);
  EXPECT_EQ(beta(1e-310, 0.5), 0);
}

TEST_F(BetaF, BothAboveOneUsesChengsBB) {
  seed(2);
  beta(2, 3);
  const double beta_value = std::sqrt((5.0 - 2) / ((3.0 * 2) * 2 - 5));
  const double expected[] = {2, 3, 5, beta_value, 1 / beta_value + 2};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(work()[i], expected[i]) << i;

  // (0.99, 0.99) fails all three tests; (0.5, 0.5) gives v = 0, w = m and passes the first.
  script({0.99, 0.99, 0.5, 0.5});
  EXPECT_EQ(beta(2, 3), 2.0 / (2 + 3));
  EXPECT_TRUE(script_used_up());
  script({0.5, 0.5});
  EXPECT_EQ(beta(3, 2), 3.0 / (2 + 3));
  script({0.5, 0.5});
  EXPECT_EQ(beta(3, 3), 3.0 / (3 + 3));
  // (0.5, 0.99) fails the first test and passes the second.
  script({0.5, 0.99});
  EXPECT_EQ(beta(2, 3), 2.0 / (2 + 3));

  const double u1 = 0.6;
  const double v = qv::math::log(u1 / (1 - u1)) * beta_value;
  const double w = qv::math::exp(v) * 2;
  script({u1, 0.3});
  EXPECT_EQ(beta(2, 3), w / (w + 3));
}

TEST_F(BetaF, OneShapeEachSideUsesChengsBCWithTheSameSetUpEitherWay) {
  seed(3);
  beta(0.5, 3);
  const double delta = (1 - 0.5) + 3;
  const double expected[] = {3,
                             0.5,
                             3.5,
                             2,
                             delta,
                             ((0.0416666667 * 0.5 + 0.0138888889) * delta) / (2.0 * 3 - 0.777777778),
                             (0.25 / delta + 0.5) * 0.5 + 0.25,
                             709.782712893384 - qv::math::log(3.0)};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(work()[i], expected[i]) << i;
  beta(3, 0.5);
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(work()[i], expected[i]) << i;

  // (0.1, 0.5) rejected by k1, (0.9, 0.9) by k2, (0.3, 0.05) accepted by the full test.
  const double w = qv::math::exp(qv::math::log(0.3 / (1 - 0.3)) * 2) * 3;
  script({0.1, 0.5, 0.9, 0.9, 0.3, 0.05});
  EXPECT_EQ(beta(0.5, 3), 0.5 / (0.5 + w));
  EXPECT_TRUE(script_used_up());
  script({0.1, 0.5, 0.9, 0.9, 0.3, 0.05});
  EXPECT_EQ(beta(3, 0.5), w / (0.5 + w));
  // (0.6, 0.5): z <= 0.25, accepted without a test.
  const double w2 = qv::math::exp(qv::math::log(0.6 / (1 - 0.6)) * 2) * 3;
  script({0.6, 0.5});
  EXPECT_EQ(beta(0.5, 3), 0.5 / (0.5 + w2));
}

TEST_F(BetaF, OneShapeEachSideStopsAtTheBoundsWhenExpWouldOverflow) {
  // M = 1e300: L is about 19, and u1 = 0.99999 gives v = 2 log(99999), about 23.
  for (double u2 : {0.2, 0.3}) {  // z at most 0.25, then above it (the full test)
    script({0.99999, u2});
    EXPECT_EQ(beta(0.5, 1e300), 0);
    script({0.99999, u2});
    EXPECT_EQ(beta(1e300, 0.5), 1);
    // F of the same beta: X = 1 gives 0.
    script({0.99999, u2});
    EXPECT_EQ(dist().rand_f(stream(), 2e300, 1), 0);
  }
}

TEST_F(BetaF, FTransformsABetaOnTheSameCache) {
  script({0.3});
  EXPECT_EQ(dist().rand_f(stream(), 2, 2), ((2 * 0.3) / 2) / (1 - 0.3));
  EXPECT_EQ(draws(), 1);

  seed(6);
  dist().rand_f(stream(), 6, 8);
  EXPECT_EQ(stream()->beta_a, 3);
  EXPECT_EQ(stream()->beta_b, 4);
  // A hit on (3, 4) skips the set-up: a marked value survives; (4, 3) is another key.
  stream()->beta_work[3] = 0.125;
  beta(3, 4);
  EXPECT_EQ(stream()->beta_work[3], 0.125);
  beta(4, 3);
  EXPECT_NE(stream()->beta_work[3], 0.125);

  script({});
  const double invalid[][2] = {{0, 3}, {3, 0}, {-1, 3}, {kNaN, 3}, {3, kNaN}, {3, kInf}};
  for (const auto& p : invalid)
    EXPECT_TRUE(is_missing(dist().rand_f(stream(), p[0], p[1])));
}

}  // namespace
}  // namespace qvtest
