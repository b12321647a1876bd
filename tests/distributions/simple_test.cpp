// The short samplers on scripted uniforms: results, draw counts and the invalid parameters.
#include <cmath>
#include <limits>
#include <random>

#include "core/host_context.h"
#include "distributions/samplers.h"
#include "math/math.h"
#include "support/hypergeometric_by_draws.h"
#include "support/scripted_stream.h"

namespace qvtest {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class SimpleSamplers : public ScriptedStream {};

TEST_F(SimpleSamplers, UniformAndExponentialTakeOneDraw) {
  script({0.375, 0.25});
  EXPECT_EQ(dist().rand_uniform(stream()), 0.375);
  EXPECT_EQ(dist().rand_exponential(stream()), 0 - qv::math::log(0.25));
  EXPECT_EQ(draws(), 2);
}

TEST_F(SimpleSamplers, BernoulliComparesPWithOneDraw) {
  const struct {
    double p, u, expected;
  } cases[] = {{0, 1e-300, 0}, {1, 0.9999999999999999, 1}, {0.3, 0.3, 1}, {0.3, 0.30000000000000004, 0}};
  for (const auto& c : cases) {
    script({c.u});
    EXPECT_EQ(dist().rand_bernoulli(stream(), c.p), c.expected) << c.p << " " << c.u;
    EXPECT_EQ(draws(), 1);
  }
  for (double p : {1.5, -0.1, kNaN}) {
    script({});
    EXPECT_TRUE(is_missing(dist().rand_bernoulli(stream(), p))) << p;
  }
}

TEST_F(SimpleSamplers, CauchyRedrawsPointsOutsideTheDiscAndItsCentre) {
  // (0.9, 0.9) lies outside the disc, (0.5, 0.5) is its centre, (0.7, 0.6) is inside.
  script({0.9, 0.9, 0.5, 0.5, 0.7, 0.6});
  EXPECT_EQ(dist().rand_cauchy(stream()), (0.7 - 0.5) / (0.6 - 0.5));
  EXPECT_TRUE(script_used_up());
  // On the rim: accepted.
  script({0.5, 1.0});
  EXPECT_EQ(dist().rand_cauchy(stream()), 0.0);
}

TEST_F(SimpleSamplers, TriangularInvertsEitherSideOfTheMode) {
  const struct {
    double c, u, expected;
  } cases[] = {
      {0, 0.36, 1 - std::sqrt(1 - 0.36)},
      {1, 0.36, std::sqrt(0.36)},
      {0.3, 0.5, 1 - std::sqrt(1 - 0.3 - 0.5 * (1 - 0.3))},
      {0.3, 0.2, std::sqrt(0.3 * 0.2)},
      {0.3, 0.3, std::sqrt(0.3 * 0.3)},
  };
  for (const auto& c : cases) {
    script({c.u});
    EXPECT_EQ(dist().rand_triangular(stream(), c.c), c.expected) << c.c << " " << c.u;
  }
  for (double c : {-0.01, 1.01, kNaN}) {
    script({});
    EXPECT_TRUE(is_missing(dist().rand_triangular(stream(), c)));
  }
}

TEST_F(SimpleSamplers, WeibullScalesAPowerOfAnExponential) {
  script({0.3});
  EXPECT_EQ(dist().rand_weibull(stream(), 1.5, 2), qv::math::pow(0 - qv::math::log(0.3), 1 / 1.5) * 2);
  const double invalid[][2] = {{0, 1}, {1, 0}, {-1, 1}, {1, -1}, {kNaN, 1}, {1, kNaN}};
  for (const auto& p : invalid) {
    script({});
    EXPECT_TRUE(is_missing(dist().rand_weibull(stream(), p[0], p[1])));
  }
}

TEST_F(SimpleSamplers, TableReturnsThePositionWhereTheSumReachesTheDraw) {
  const double probabilities[] = {0.2, 0.3};
  const struct {
    int32_t count;
    double u, expected;
  } cases[] = {{2, 0.6, 3}, {2, 0.2, 1},   {2, 0.2000001, 2}, {2, 0.5, 2},
               {0, 0.1, 1}, {-5, 0.1, -4}, {1, 0.3, 2}};
  for (const auto& c : cases) {
    script({c.u});
    EXPECT_EQ(dist().rand_table(stream(), c.count, probabilities), c.expected) << c.count << " " << c.u;
    EXPECT_EQ(draws(), 1);
  }
  // Past the int32 range without overflow; a missing table of a positive count has no variate.
  script({0.5});
  EXPECT_EQ(dist().rand_table(stream(), 0, nullptr), 1);
  script({});
  EXPECT_TRUE(is_missing(dist().rand_table(stream(), INT32_MAX, nullptr)));
}

TEST_F(SimpleSamplers, GeometricCountsTrialsOrInvertsForSmallP) {
  script({});
  EXPECT_EQ(dist().rand_geometric(stream(), 1), 1);
  script({0.9, 0.7, 0.5});
  EXPECT_EQ(dist().rand_geometric(stream(), 0.5), 3);
  EXPECT_TRUE(script_used_up());
  // Below 0.001, one draw: ceil(log(u) / log1p(-p)).
  script({0.5});
  EXPECT_EQ(dist().rand_geometric(stream(), 0.0005), std::ceil(qv::math::log(0.5) / std::log1p(-0.0005)));
  script({0.9999999999999999});
  EXPECT_EQ(dist().rand_geometric(stream(), 0.0009), 1);
  for (double p : {0.0, -0.0, -0.5, 1.0000000000000002, kNaN}) {
    script({});
    EXPECT_TRUE(is_missing(dist().rand_geometric(stream(), p))) << p;
  }
}

// Draws just either side of an integer value of log(u)/log1p(-p) tell an accurate log1p (the series
// near zero) from a rough one: the ratio must land on the right side of k.
TEST_F(SimpleSamplers, GeometricInversionUsesAnAccurateLog1p) {
  for (double p : {0.0005, 0.000999}) {
    for (double k : {7.0, 1000.0, 123456.0}) {
      const double log_u = k * std::log1p(-p);
      script({qv::math::exp(log_u * (1 - 2e-12))});
      EXPECT_EQ(dist().rand_geometric(stream(), p), k) << p << " " << k;
      script({qv::math::exp(log_u * (1 + 2e-12))});
      EXPECT_EQ(dist().rand_geometric(stream(), p), k + 1) << p << " " << k;
    }
  }
}

TEST_F(SimpleSamplers, HypergeometricDrawsOncePerItem) {
  // N = 10, K = 3, n = 2: 3/10 >= 0.3 is a success, then 2/9 < 0.25 is not.
  script({0.3, 0.25});
  EXPECT_EQ(dist().rand_hypergeometric(stream(), 10, 3, 2), 1);
  EXPECT_TRUE(script_used_up());
  // K = N: every draw succeeds; K = 0: none does, after n draws each.
  script({0.99, 0.99, 0.99});
  EXPECT_EQ(dist().rand_hypergeometric(stream(), 7, 7, 3), 3);
  EXPECT_EQ(draws(), 3);
  script({1e-300, 1e-300, 1e-300});
  EXPECT_EQ(dist().rand_hypergeometric(stream(), 7, 0, 3), 0);
  EXPECT_EQ(draws(), 3);
  script({0.5, 0.5, 0.5});
  EXPECT_EQ(dist().rand_hypergeometric(stream(), INT32_MAX, INT32_MAX, 3), 3);
  // n = 0 gives 0 without drawing; K < 0 or n < 0 is no distribution.
  script({});
  EXPECT_EQ(dist().rand_hypergeometric(stream(), 10, 3, 0), 0);
  const int32_t invalid[][3] = {{0, 0, 0},   {-1, 0, 0},         {10, 11, 2},
                                {10, 3, 11}, {INT32_MIN, 0, 0},  {10, -3, 5},
                                {10, 3, -1}, {10, 3, INT32_MIN}, {10, INT32_MIN, 0}};
  for (const auto& p : invalid) {
    EXPECT_TRUE(is_missing(dist().rand_hypergeometric(stream(), p[0], p[1], p[2])));
  }
  EXPECT_EQ(draws(), 0);
}

// A uniform of 0 with no success left counts one more success and stops the loop: the bulk form has
// drawn nothing beyond it.
TEST_F(SimpleSamplers, HypergeometricStopsWhereTheDrawByDrawLoopStops) {
  script({0.1, 0.1, 0.0, 0.7});
  EXPECT_EQ(dist().rand_hypergeometric(stream(), 10, 2, 6), 3);
  EXPECT_EQ(draws(), 3);
  script({0.0, 0.9});
  EXPECT_EQ(dist().rand_hypergeometric(stream(), 10, 0, 5), 1);
  EXPECT_EQ(draws(), 1);
}

// On engines with a bulk form, values and the stream afterwards are those of the draw-by-draw loop.
TEST(HypergeometricInBulk, GivesTheDrawByDrawValuesAndLeavesTheSameState) {
  HostContext* saved = qv::host_context;
  qv::host_context = nullptr;
  const int32_t cases[][3] = {{50, 20, 10},       {1000, 999, 1000},  {1000, 1, 1000}, {700, 300, 699},
                              {100000, 5, 90000}, {2000, 1000, 1500}, {1, 1, 1},       {300, 0, 300}};
  for (const char* method : {"MT64", "FRY4X64", "PCG32I"}) {
    qv::RngStream bulk{}, one_by_one{};
    for (qv::RngStream* s : {&bulk, &one_by_one}) {
      s->method_request = method;
      s->seed_value = 11;
      ASSERT_EQ(qv::stream_init(s), 0);
    }
    for (const auto& c : cases) {
      for (int i = 0; i < 20; ++i)
        EXPECT_EQ(bulk.dist.rand_hypergeometric(&bulk, c[0], c[1], c[2]),
                  hypergeometric_one_call_a_draw(&one_by_one, c[0], c[1], c[2]))
            << method << " " << c[0] << " " << c[1] << " " << c[2];
      EXPECT_EQ(bulk.uniform(bulk.engine_state), one_by_one.uniform(one_by_one.engine_state)) << method;
    }
  }
  qv::host_context = saved;
}

// The threshold decides every draw as the quotient does: random counts and shares, the uniforms at
// the quotient itself and the doubles next to it (where only the last bit decides), the ends of the
// range of p, powers of two, and uniforms outside (0, 1).
TEST(HypergeometricThreshold, DecidesAsTheQuotientDoes) {
  std::mt19937_64 engine(20270104);
  // The uniform against p and, as the next draw of a piece, against p - 1.
  const auto check = [](int64_t s, int64_t p, double u) {
    const double uniforms[] = {u, u};
    int64_t thresholds[2];
    const int64_t count = p > s && p > 1 ? 2 : 1;
    qv::hypergeometric_success_thresholds(uniforms, p, thresholds, count);
    for (int64_t k = 0; k < count; ++k) {
      const bool quotient = static_cast<double>(s) / static_cast<double>(p - k) >= u;
      if (quotient != (s >= thresholds[k]))
        ADD_FAILURE() << "s " << s << " p " << p - k << " u " << std::hexfloat << u;
    }
  };
  const int64_t kTop = 2147483647;
  for (int i = 0; i < 400000; ++i) {
    int64_t p = static_cast<int64_t>(engine() % kTop) + 1;
    if (i % 4 == 1) p = static_cast<int64_t>(engine() % 1000) + 1;
    if (i % 16 == 3) p = int64_t{1} << (engine() % 31);
    const int64_t s = static_cast<int64_t>(engine() % static_cast<uint64_t>(p + 1));
    const double share = static_cast<double>(s) / static_cast<double>(p);
    const double u = std::ldexp(static_cast<double>(engine() >> 11), -53);
    for (double v : {u, share, std::nextafter(share, 0.0), std::nextafter(share, 2.0), u * 1e-9})
      check(s, p, v);
    // Near the threshold's counts: s - 1, s + 1 against the same uniform.
    if (s > 0) check(s - 1, p, share);
    if (s < p) check(s + 1, p, share);
  }
  for (int64_t p : {int64_t{1}, int64_t{2}, int64_t{3}, kTop - 1, kTop}) {
    for (int64_t s : {int64_t{0}, int64_t{1}, p / 2, p - 1, p}) {
      if (s < 0 || s > p) continue;
      for (double u : {0.0, -0.0, -1.0, 1.0, 1.5, std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN(), 0x1p-31, std::nextafter(0x1p-31, 1.0),
                       4.9e-324, 0.5, std::nextafter(1.0, 0.0), std::nextafter(0.5, 0.0)})
        check(s, p, u);
    }
  }
}

}  // namespace
}  // namespace qvtest
