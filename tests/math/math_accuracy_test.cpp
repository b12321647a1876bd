// The module's log, exp and pow against MPFR (correctly rounded at 80 bits): a million arguments per
// function over the whole range and its hard regions, and the thresholds where results overflow,
// underflow or become subnormal. Built with MPFR where it is installed; elsewhere the tests skip.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

#include "math/math.h"

#ifdef QVALEA_HAVE_MPFR
#include <mpfr.h>
#endif

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kDenormMin = std::numeric_limits<double>::denorm_min();
constexpr double kMax = std::numeric_limits<double>::max();
constexpr int kSamples = 1000000;

constexpr double kLogBound = 0.52;
constexpr double kExpBound = 0.52;
constexpr double kPowBound = 0.6;

#ifdef QVALEA_HAVE_MPFR

enum class Function { kLog, kExp, kPow };

// |got - exact| in units of the last place of a double at exact's binade (subnormal ulp below 2^-1022),
// with exact computed by MPFR at 80 bits. Non-finite results count as exact only when they are right.
// Results that the x87 long double functions (good to about 2^-63, 0.001 ulp of a double) put within
// kScreen ulp are not sent to MPFR: that keeps a million arguments within a second, and every error
// above kScreen, the maximum among them, comes from MPFR.
class Reference {
 public:
  static constexpr double kScreen = 0.45;

  double screened_ulp_error(Function f, double got, double x, double y = 0) {
    if (std::numeric_limits<long double>::digits >= 64 && std::isfinite(got) && std::fabs(got) > 0x1p-1000) {
      const long double lx = x;
      const long double approx = f == Function::kLog   ? std::log(lx)
                                 : f == Function::kExp ? std::exp(lx)
                                                       : std::pow(lx, static_cast<long double>(y));
      if (std::isfinite(approx) && std::fabs(approx) > 0x1p-1000L) {
        const int exponent = std::ilogb(static_cast<double>(approx));
        const double estimate = static_cast<double>(std::fabs(static_cast<long double>(got) - approx) /
                                                    std::ldexp(1.0L, exponent - 52));
        if (estimate < kScreen) return estimate;
      }
    }
    return ulp_error(f, got, x, y);
  }

  Reference() { mpfr_inits2(80, x_, y_, exact_, diff_, static_cast<mpfr_ptr>(nullptr)); }
  ~Reference() { mpfr_clears(x_, y_, exact_, diff_, static_cast<mpfr_ptr>(nullptr)); }
  Reference(const Reference&) = delete;
  Reference& operator=(const Reference&) = delete;

  double ulp_error(Function f, double got, double x, double y = 0) {
    mpfr_set_d(x_, x, MPFR_RNDN);
    mpfr_set_d(y_, y, MPFR_RNDN);
    switch (f) {
      case Function::kLog:
        mpfr_log(exact_, x_, MPFR_RNDN);
        break;
      case Function::kExp:
        mpfr_exp(exact_, x_, MPFR_RNDN);
        break;
      case Function::kPow:
        mpfr_pow(exact_, x_, y_, MPFR_RNDN);
        break;
    }
    const double nearest = mpfr_get_d(exact_, MPFR_RNDN);
    if (std::isnan(nearest) || std::isnan(got)) return std::isnan(nearest) && std::isnan(got) ? 0 : kInf;
    if (std::isinf(got) || std::isinf(nearest) || mpfr_zero_p(exact_)) {
      return got == nearest ? 0 : kInf;
    }
    mpfr_sub_d(diff_, exact_, got, MPFR_RNDN);
    const long exponent = mpfr_get_exp(exact_) - 1;  // exact = m * 2^exponent, 1 <= m < 2
    const long ulp_exponent = std::max(exponent - 52, -1074L);
    mpfr_mul_2si(diff_, diff_, -ulp_exponent, MPFR_RNDN);
    return std::fabs(mpfr_get_d(diff_, MPFR_RNDN));
  }

 private:
  mpfr_t x_, y_, exact_, diff_;
};

// Argument generators from a fixed-seed engine, the same on every run.
class Arguments {
 public:
  double unit() { return std::ldexp(static_cast<double>(engine_() >> 11), -53); }
  double between(double lo, double hi) { return lo + (hi - lo) * unit(); }
  // Any positive finite double, subnormals included, uniform in its bits (so in its exponent).
  double any_positive() {
    for (;;) {
      const double x = std::bit_cast<double>(engine_() & 0x7fffffffffffffffULL);
      if (std::isfinite(x) && x > 0) return x;
    }
  }
  // +-u * 2^-e, e uniform in [0, max_shift]: dense around zero at every scale.
  double near_zero(int max_shift) {
    const double magnitude = std::ldexp(unit(), -static_cast<int>(engine_() % (max_shift + 1)));
    return (engine_() & 1) ? magnitude : -magnitude;
  }
  uint64_t word() { return engine_(); }

 private:
  std::mt19937_64 engine_{20261224};
};

struct Worst {
  double ulp = 0;
  double x = 0;
  double y = 0;
  void update(double err, double at_x, double at_y = 0) {
    if (err > ulp) {
      ulp = err;
      x = at_x;
      y = at_y;
    }
  }
};

// The worst error of f over kSamples arguments, argument i drawn by draw(args, i).
template <class Draw>
Worst worst_of_samples(Function f, double (*function)(double), Draw draw) {
  Arguments args;
  Reference ref;
  Worst worst;
  for (int i = 0; i < kSamples; ++i) {
    const double x = draw(args, i);
    worst.update(ref.screened_ulp_error(f, function(x), x), x);
  }
  return worst;
}

TEST(RuntimeMathMpfr, LogOverTheWholeRange) {
  const Worst worst = worst_of_samples(Function::kLog, qv::math::log, [](Arguments& args, int i) {
    double x;
    switch (i % 4) {
      case 0:
      case 1:
        x = args.any_positive();
        break;
      case 2:
        x = 1 + args.near_zero(60);  // cancellation next to 1
        break;
      default:
        x = args.between(0.5, 2.0);  // every table interval
        break;
    }
    return x;
  });
  std::printf("log: max %.4f ulp at %a\n", worst.ulp, worst.x);
  EXPECT_LT(worst.ulp, kLogBound) << std::hexfloat << worst.x;
}

TEST(RuntimeMathMpfr, ExpOverTheWholeRange) {
  const Worst worst = worst_of_samples(Function::kExp, qv::math::exp, [](Arguments& args, int i) {
    double x;
    switch (i % 8) {
      case 0:
      case 1:
      case 2:
        x = args.between(-745.2, 709.8);
        break;
      case 3:
      case 4:
        x = args.near_zero(60);
        break;
      case 5:
        x = args.between(-745.2, -708.3);  // subnormal results
        break;
      case 6:
        x = args.between(700.0, 709.79);  // next to overflow
        break;
      default:
        x = args.between(-1.0, 1.0);
        break;
    }
    return x;
  });
  std::printf("exp: max %.4f ulp at %a\n", worst.ulp, worst.x);
  EXPECT_LT(worst.ulp, kExpBound) << std::hexfloat << worst.x;
}

TEST(RuntimeMathMpfr, PowOverTheWholeRange) {
  Arguments args;
  Reference ref;
  Worst worst;
  for (int i = 0; i < kSamples; ++i) {
    double x;
    double y;
    switch (i % 6) {
      case 0:
      case 1: {  // any x, y such that the result spans the whole range, subnormals and overflow included
        x = args.any_positive();
        const double l = std::log(x);
        y = l == 0 ? args.between(-1e6, 1e6) : args.between(-760.0, 760.0) / l;
        break;
      }
      case 2:  // x next to 1 with large exponents
        x = 1 + args.near_zero(52);
        y = std::ldexp(args.between(-1.0, 1.0), static_cast<int>(args.word() % 60));
        break;
      case 3:  // the samplers' shapes u^(1/a) with u uniform in (0, 1)
        x = std::ldexp(static_cast<double>((args.word() >> 11) | 1), -53);
        y = 1 / args.between(0.01, 50.0);
        break;
      case 4:  // negative bases with integer exponents, odd and even
        x = -args.between(0.01, 100.0);
        y = static_cast<double>(static_cast<int>(args.word() % 301) - 150);
        break;
      default:
        x = args.between(0.0, 40.0);
        y = args.between(-1.0, 5.0);
        break;
    }
    worst.update(ref.screened_ulp_error(Function::kPow, qv::math::pow(x, y), x, y), x, y);
  }
  std::printf("pow: max %.4f ulp at (%a, %a)\n", worst.ulp, worst.x, worst.y);
  EXPECT_LT(worst.ulp, kPowBound) << std::hexfloat << worst.x << ", " << worst.y;
}

// Arguments at the edges: near the overflow and underflow thresholds, subnormal inputs and results,
// the largest and smallest doubles, next to 1.
TEST(RuntimeMathMpfr, EdgesOfTheRange) {
  Reference ref;
  const double log_cases[] = {kDenormMin,
                              3 * kDenormMin,
                              0x1p-1022,
                              0x1.fffffffffffffp-1023,
                              kMax,
                              1 + 0x1p-52,
                              1 - 0x1p-53,
                              0x1.6a09e667f3bcdp-1,
                              2.0,
                              0.5,
                              0x1.6100000000001p-1};
  for (double x : log_cases)
    EXPECT_LT(ref.ulp_error(Function::kLog, qv::math::log(x), x), kLogBound) << x;
  const double exp_cases[] = {0x1.62e42fefa39efp+9,
                              0x1.62e42fefa39eep+9,
                              -0x1.74910d52d3051p+9,
                              -0x1.6232bdd7abcd2p+9,
                              -0x1.6232bdd7abcd3p+9,
                              -708.0,
                              512.0,
                              -512.0,
                              0x1p-54,
                              -0x1p-54,
                              0x1p-53,
                              0x1.62e42fefa39efp-1};
  for (double x : exp_cases)
    EXPECT_LT(ref.ulp_error(Function::kExp, qv::math::exp(x), x), kExpBound) << x;
  struct PowCase {
    double x, y;
  };
  const PowCase pow_cases[] = {
      {2.0, 1023.0},          {2.0, -1022.0},     {2.0, -1073.5}, {0.5, 1074.0},    {10.0, 308.25},
      {10.0, -323.5},         {kDenormMin, -0.5}, {kMax, 0.5},    {kMax, -1.0 / 3}, {1 + 0x1p-52, 0x1p60},
      {1 - 0x1p-53, -0x1p62}, {-3.0, 645.0},      {-3.0, -677.0}, {-0.5, 1075.0},   {3.0, 0x1p-70},
      {kDenormMin, -0x1p-70}, {0.75, 0x1p64}};
  for (const auto& c : pow_cases) {
    EXPECT_LT(ref.ulp_error(Function::kPow, qv::math::pow(c.x, c.y), c.x, c.y), kPowBound)
        << c.x << ", " << c.y;
  }
}

#else

TEST(RuntimeMathMpfr, LogOverTheWholeRange) {
  GTEST_SKIP() << "MPFR not available";
}
TEST(RuntimeMathMpfr, ExpOverTheWholeRange) {
  GTEST_SKIP() << "MPFR not available";
}
TEST(RuntimeMathMpfr, PowOverTheWholeRange) {
  GTEST_SKIP() << "MPFR not available";
}
TEST(RuntimeMathMpfr, EdgesOfTheRange) {
  GTEST_SKIP() << "MPFR not available";
}

#endif

// Results that do not depend on rounding: the thresholds of overflow and underflow, exact powers and
// the cases C fixes.
TEST(RuntimeMathExact, ThresholdsAndExactCases) {
  EXPECT_LT(qv::math::exp(0x1.62e42fefa39efp+9), kInf);
  EXPECT_EQ(qv::math::exp(0x1.62e42fefa39f0p+9), kInf);
  EXPECT_EQ(qv::math::exp(-0x1.74910d52d3051p+9), kDenormMin);
  EXPECT_EQ(qv::math::exp(-0x1.74910d52d3052p+9), 0.0);
  EXPECT_EQ(qv::math::exp(-1023.9), 0.0);
  EXPECT_EQ(qv::math::exp(1023.9), kInf);
  EXPECT_EQ(qv::math::log(1.0), 0.0);
  EXPECT_FALSE(std::signbit(qv::math::log(1.0)));
  struct Case {
    double x, y, expected;
  };
  const Case cases[] = {
      {3.0, 2.0, 9.0},
      {0.1, 2.0, 0.1 * 0.1},
      {1e200, 2.0, kInf},
      {1e-200, 2.0, 0.0},
      {-3.0, 3.0, -27.0},
      {-3.0, 4.0, 81.0},
      {-2.0, -3.0, -0.125},
      {-0.5, 1075.0, -0.0},
      {-2.0, 1025.0, -kInf},
      {2.0, 0.5, std::sqrt(2.0)},
      {1.0, 1e300, 1.0},
      {1.0, -kInf, 1.0},
      {5.0, 0.0, 1.0},
      {-kInf, -0.0, 1.0},
      {2.0, 1023.0, 0x1p1023},
      {2.0, -1074.0, kDenormMin},
      {0.5, 1074.0, kDenormMin},
      {4.0, -537.0, 0x1p-1074},
      {-8.0, 343.0, -kInf},
      {7.0, -1.0, 1.0 / 7.0},
      {1 + 0x1p-52, 0x1p70, kInf},
      {1 - 0x1p-53, 0x1p70, 0.0},
  };
  for (const auto& c : cases) {
    const double got = qv::math::pow(c.x, c.y);
    EXPECT_TRUE(std::bit_cast<uint64_t>(got) == std::bit_cast<uint64_t>(c.expected))
        << "pow(" << c.x << ", " << c.y << ") = " << got << ", expected " << c.expected;
  }
}

}  // namespace
