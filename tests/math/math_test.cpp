// The module's log, exp, pow and cos: C special values, and accuracy over a million random arguments
// per function against long double references (x87 80-bit where available) and the platform libm.
#include "math/math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// Several cases use infinity both as an argument and as the expected result, and ulp_error returns
// it as the error of a result that is wrong beyond measuring.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Smallest positive normal double, 2^-1022. Positive results below it are subnormal and carry
// fewer significant bits.
constexpr double kMin = std::numeric_limits<double>::min();
constexpr double kDenormMin = std::numeric_limits<double>::denorm_min();
constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kTwoPi = 6.283185307179586;
constexpr int kSamples = 1000000;

// Any NaN matches any other NaN, whatever its sign bit or payload. All other values must agree in
// every bit, so a result one unit off in the last place fails.
bool same_value(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);  // also tells -0 from +0
}

// |got - exact| in units of the last place of the double nearest exact.
double ulp_error(double got, long double exact) {
  // A NaN on one side only must become an infinite error. Left as NaN it would make every later
  // "greater than" test false, and the wrong result would go unnoticed.
  if (std::isnan(got) || std::isnan(exact)) return std::isnan(got) && std::isnan(exact) ? 0 : kInf;
  const double nearest = static_cast<double>(exact);
  // An exact value beyond the double range rounds to infinity here, and only the infinity of the
  // same sign is then correct. Below this line both values are finite.
  if (std::isinf(nearest) || std::isinf(got)) return got == nearest ? 0 : kInf;
  // A double with binary exponent e has neighbours 2^(e-52) apart: for 1.0 that is 2^-52. Below
  // 2^-1022 the spacing stays at 2^-1074, hence the lower clamp. Zero is handled apart because
  // ilogb(0) returns a special value, possibly INT_MIN, from which 52 cannot be subtracted.
  const int exponent = nearest == 0 ? -1074 : std::max(std::ilogb(nearest) - 52, -1074);
  // The difference is taken against the unrounded reference, so where long double is wider than
  // double even a correctly rounded result can score up to 0.5.
  return static_cast<double>(std::fabs(static_cast<long double>(got) - exact) / std::ldexp(1.0L, exponent));
}

// Largest error over the arguments and how often the result differs from the platform libm.
struct Accuracy {
  double max_ulp = 0;
  double worst_argument = 0;
  double worst_second = 0;
  // Only printed, never asserted: two results may differ in the last bit and both still be within
  // the error bound.
  int libm_differences = 0;
};

// Calls ours once per argument and uses that one result for both comparisons. The argument widens
// to long double without rounding, so the reference is evaluated at exactly the same point.
template <class Ours, class Exact, class Libm>
Accuracy measure(const std::vector<double>& xs, Ours ours, Exact exact, Libm libm) {
  Accuracy acc;
  for (double x : xs) {
    const double got = ours(x);
    const double err = ulp_error(got, exact(static_cast<long double>(x)));
    // The strict comparison keeps the first argument that reached the largest error. If every
    // error is 0, worst_argument stays 0.
    if (err > acc.max_ulp) {
      acc.max_ulp = err;
      acc.worst_argument = x;
    }
    if (!same_value(got, libm(x))) ++acc.libm_differences;
  }
  return acc;
}

// Shows how a function did over count arguments (its worst error, where, how often libm differs) and
// checks the error bound.
void expect_within_ulp(const char* name, const Accuracy& acc, size_t count, double bound) {
  std::printf("%s: max %.3f ulp at %a, %d of %zu differ from libm\n", name, acc.max_ulp, acc.worst_argument,
              acc.libm_differences, count);
  EXPECT_LE(acc.max_ulp, bound) << name << " at " << std::hexfloat << acc.worst_argument;
}

// ---- special values --------------------------------------------------------------------------------

struct UnaryCase {
  double x;
  double expected;
};

TEST(RuntimeMath, LogSpecialValues) {
  // The finite results are compared bit for bit: log(2^-1074) is -1074 * ln 2 = -744.44, and
  // log(kMax) is just under 1024 * ln 2 = 709.78. For 1.0 the zero must be positive.
  const UnaryCase cases[] = {{kNaN, kNaN},
                             {0.0, -kInf},
                             {-0.0, -kInf},
                             {-1.0, kNaN},
                             {-kInf, kNaN},
                             {kInf, kInf},
                             {1.0, 0.0},
                             {kDenormMin, -744.4400719213812},
                             {kMax, 709.782712893384}};
  for (const auto& c : cases)
    EXPECT_PRED2(same_value, qv::math::log(c.x), c.expected) << "log(" << c.x << ")";
}

TEST(RuntimeMath, ExpSpecialValues) {
  // The finite arguments lie on both sides of the range limits. Results overflow above ln(kMax),
  // about 709.783, so 709.79 gives infinity. They round to zero below -1075 * ln 2, about
  // -745.133, where the result is under half of the smallest subnormal: -745.2 gives 0 and -745.1
  // still gives kDenormMin.
  const UnaryCase cases[] = {{kNaN, kNaN},   {0.0, 1.0},          {-0.0, 1.0},   {-kInf, 0.0},
                             {kInf, kInf},   {709.79, kInf},      {-745.2, 0.0}, {1e-300, 1.0},
                             {-1e-300, 1.0}, {-745.1, kDenormMin}};
  for (const auto& c : cases)
    EXPECT_PRED2(same_value, qv::math::exp(c.x), c.expected) << "exp(" << c.x << ")";
  // Just inside the overflow limit of about 709.783, so the result must still be finite.
  EXPECT_LT(qv::math::exp(709.78), kInf);
  EXPECT_GT(qv::math::exp(-740.0), 0.0);
  // Results turn subnormal below about -708.4. With the line above, this requires a nonzero
  // subnormal, so flushing small results to zero would fail.
  EXPECT_LT(qv::math::exp(-740.0), kMin);
}

TEST(RuntimeMath, CosSpecialValues) {
  // For 1e-300 the term x*x/2 is far below half a unit in the last place of 1, so the result is
  // exactly 1.
  const UnaryCase cases[] = {{kNaN, kNaN}, {kInf, kNaN}, {-kInf, kNaN},
                             {0.0, 1.0},   {-0.0, 1.0},  {1e-300, 1.0}};
  for (const auto& c : cases)
    EXPECT_PRED2(same_value, qv::math::cos(c.x), c.expected) << "cos(" << c.x << ")";
  // Huge arguments stay deterministic and inside [-1, 1].
  for (double x : {1e7, 1e15, 1e300, kMax}) {
    EXPECT_LE(std::fabs(qv::math::cos(x)), 1.0) << x;
    // Cosine is even, so the sign of the argument must not matter. A NaN result fails here too,
    // since NaN compares unequal to itself.
    EXPECT_EQ(qv::math::cos(x), qv::math::cos(-x)) << x;
  }
}

TEST(RuntimeMath, PowSpecialValues) {
  struct Case {
    double x, y, expected;
  };
  // A zero y or an x of 1 wins over a NaN in the other argument. A negative base keeps its sign
  // only for odd integer y: (-2)^1025 is -infinity and (-2)^-1077 is -0, while 1e300 counts as
  // even, like every finite double from 2^54 up. A finite negative base with a non-integer y gives
  // NaN, which includes 1.0 / 3. 2^-1075 lies halfway between 0 and the smallest subnormal, and
  // the tie goes to the even neighbour, 0.
  const Case cases[] = {
      {kNaN, 0.0, 1.0},
      {kNaN, -0.0, 1.0},
      {1.0, kNaN, 1.0},
      {1.0, kInf, 1.0},
      {-1.0, kInf, 1.0},
      {-1.0, -kInf, 1.0},
      {kNaN, 1.0, kNaN},
      {2.0, kNaN, kNaN},
      {0.0, 3.0, 0.0},
      {-0.0, 3.0, -0.0},
      {-0.0, 2.0, 0.0},
      {-0.0, 0.5, 0.0},
      {0.0, -3.0, kInf},
      {-0.0, -3.0, -kInf},
      {-0.0, -2.0, kInf},
      {0.0, -0.5, kInf},
      {kInf, 2.5, kInf},
      {kInf, -2.5, 0.0},
      {-kInf, 3.0, -kInf},
      {-kInf, 2.0, kInf},
      {-kInf, -3.0, -0.0},
      {-kInf, -2.0, 0.0},
      {-kInf, 0.5, kInf},
      {0.5, kInf, 0.0},
      {0.5, -kInf, kInf},
      {2.0, kInf, kInf},
      {2.0, -kInf, 0.0},
      {-0.5, kInf, 0.0},
      {-2.0, -kInf, 0.0},
      {-2.0, 3.0, -8.0},
      {-2.0, 2.0, 4.0},
      {-2.0, -1.0, -0.5},
      {-2.0, 0.5, kNaN},
      {-1.0, 0.5, kNaN},
      {-8.0, 1.0 / 3, kNaN},
      {-1.0, 1e300, 1.0},
      {-1.0, 3.0, -1.0},
      {2.0, 1024.0, kInf},
      {2.0, -1074.0, kDenormMin},
      {2.0, -1075.0, 0.0},
      {-2.0, 1025.0, -kInf},
      {-2.0, -1077.0, -0.0},
      {1.5, 1e20, kInf},
      {1.5, -1e20, 0.0},
      {4.0, 0.5, 2.0},
      {2.0, 10.0, 1024.0},
      {10.0, -2.0, 0.01},
      {kMax, 1.0, kMax},
      {kMin, 0.5, std::sqrt(kMin)},
  };
  for (const auto& c : cases) {
    EXPECT_PRED2(same_value, qv::math::pow(c.x, c.y), c.expected) << "pow(" << c.x << ", " << c.y << ")";
  }
  // x within 2^-20 of 1 and |y| beyond 2^31: the result neither over- nor underflows too early.
  for (double x : {1 + 0x1p-40, 1 - 0x1p-40}) {
    // x - 1 is exact here, so log1p keeps the digits that a rounded logarithm near 1 would lose.
    // The results are close to e and 1/e, so a shortcut that looked only at the size of y and
    // returned infinity or 0 would miss them by far.
    const long double exact = std::exp(std::log1p(static_cast<long double>(x) - 1) * 0x1p40L);
    EXPECT_LE(ulp_error(qv::math::pow(x, 0x1p40), exact), 2.0) << x;
  }
}

// ---- accuracy --------------------------------------------------------------------------------------

class RuntimeMathAccuracy : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so each test starts from this seed and
  // its arguments do not depend on which tests ran before.
  std::mt19937_64 engine{20261222};
  // The standard does not fix how this distribution turns engine words into doubles, so the
  // arguments can differ between standard libraries. The digest test draws from the engine
  // directly instead.
  double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(engine); }
  // Any positive finite double, subnormals included, uniform in its bits.
  double any_positive() {
    for (;;) {
      // The mask clears the sign bit. Patterns with all exponent bits set, about 1 in 2048, are
      // infinities or NaNs and are drawn again, as is zero.
      const double x = std::bit_cast<double>(engine() & 0x7fffffffffffffffULL);
      if (std::isfinite(x) && x > 0) return x;
    }
  }
};

TEST_F(RuntimeMathAccuracy, LogWithinOneUlp) {
  std::vector<double> xs;
  for (int i = 0; i < kSamples / 2; ++i)
    xs.push_back(any_positive());
  for (int i = 0; i < kSamples / 4; ++i)
    xs.push_back(uniform(0.5, 2.0));  // near the cancellation
  for (int i = 0; i < kSamples / 4; ++i)
    xs.push_back(std::nextafter(0.0, 1.0) * (i + 1));  // subnormals
  const Accuracy acc = measure(
      xs, [](double x) { return qv::math::log(x); }, [](long double x) { return std::log(x); },
      [](double x) { return std::log(x); });
  expect_within_ulp("log", acc, xs.size(), 1.0);
}

TEST_F(RuntimeMathAccuracy, ExpWithinOneUlp) {
  std::vector<double> xs;
  for (int i = 0; i < kSamples / 2; ++i)
    xs.push_back(uniform(-745.0, 709.78));
  for (int i = 0; i < kSamples / 4; ++i)
    xs.push_back(uniform(-1.0, 1.0));
  for (int i = 0; i < kSamples / 8; ++i)
    xs.push_back(uniform(-745.13, -708.0));  // subnormal results
  for (int i = 0; i < kSamples / 8; ++i)
    xs.push_back(std::ldexp(uniform(-1.0, 1.0), -static_cast<int>(i % 60)));
  const Accuracy acc = measure(
      xs, [](double x) { return qv::math::exp(x); }, [](long double x) { return std::exp(x); },
      [](double x) { return std::exp(x); });
  expect_within_ulp("exp", acc, xs.size(), 1.0);
}

TEST_F(RuntimeMathAccuracy, CosWithinOneUlp) {
#ifdef _WIN32
  // MinGW's long double cos is the x87 instruction, whose own reduction is too coarse to serve as the
  // reference far from zero; the digest test below shows the results equal those checked on Linux.
  GTEST_SKIP() << "no accurate long double cos on this platform";
#endif
  std::vector<double> xs;
  for (int i = 0; i < kSamples / 2; ++i)
    xs.push_back(uniform(0.0, kTwoPi));
  for (int i = 0; i < kSamples / 4; ++i)
    xs.push_back(uniform(-1e6, 1e6));
  // The samplers' argument u * 2pi, and arguments next to multiples of pi/2 where reduction cancels.
  for (int i = 0; i < kSamples / 8; ++i)
    xs.push_back(std::ldexp(static_cast<double>(engine() >> 11), -53) * kTwoPi);
  for (int i = 0; i < kSamples / 8; ++i) {
    const double near = (1 + static_cast<int>(engine() % 600000)) * 1.5707963267948966;
    xs.push_back(std::nextafter(near, (i & 1) ? kInf : -kInf));
  }
  const Accuracy acc = measure(
      xs, [](double x) { return qv::math::cos(x); }, [](long double x) { return std::cos(x); },
      [](double x) { return std::cos(x); });
  expect_within_ulp("cos", acc, xs.size(), 1.0);
}

TEST_F(RuntimeMathAccuracy, PowWithinTwoUlp) {
  struct Pair {
    double x, y;
  };
  std::vector<Pair> args;
  for (int i = 0; i < kSamples / 2; ++i) {
    // Drawing the logarithm uniformly spreads the bases evenly over the exponents. With y up to
    // 100 in size many results overflow or underflow, and ulp_error then demands the right
    // infinity or a value next to zero.
    args.push_back({std::exp(uniform(std::log(1e-300), std::log(1e300))), uniform(-100.0, 100.0)});
  }
  // The samplers' shapes: u^(1/a), (-log u)^(1/k), (2t)^(a-1) with u uniform in (0, 1).
  for (int i = 0; i < kSamples / 4; ++i) {
    // Setting the lowest bit keeps u from being 0: the smallest value is 2^-53. The exponent 1/a
    // runs from 0.02 to 100.
    args.push_back({std::ldexp(static_cast<double>((engine() >> 11) | 1), -53), 1 / uniform(0.01, 50.0)});
  }
  for (int i = 0; i < kSamples / 4; ++i)
    args.push_back({uniform(0.0, 40.0), uniform(-1.0, 5.0)});
  // The loop of measure is written out here because each sample is a pair of arguments.
  double max_ulp = 0;
  Pair worst{0, 0};
  int libm_differences = 0;
  for (const auto& a : args) {
    const double got = qv::math::pow(a.x, a.y);
    const double err = ulp_error(got, std::pow(static_cast<long double>(a.x), static_cast<long double>(a.y)));
    if (err > max_ulp) {
      max_ulp = err;
      worst = a;
    }
    if (!same_value(got, std::pow(a.x, a.y))) ++libm_differences;
  }
  std::printf("pow: max %.3f ulp at (%a, %a), %d of %zu differ from libm\n", max_ulp, worst.x, worst.y,
              libm_differences, args.size());
  EXPECT_LE(max_ulp, 2.0) << std::hexfloat << worst.x << ", " << worst.y;
}

// The same bits on every platform: a digest of each function's results over arguments made only from
// the engine's raw words and exact scaling, compared with the value recorded on Linux x86-64.
TEST(RuntimeMath, ResultsAreTheSameOnEveryPlatform) {
  // The C++ standard fixes the word sequence of this engine for a given seed, so every platform
  // sees the same words.
  std::mt19937_64 engine(5489);
  // The top 53 bits of a word fit a double exactly and the scaling only changes the exponent, so
  // the result is an exact multiple of 2^-53 in [0, 1).
  const auto unit = [&] { return std::ldexp(static_cast<double>(engine() >> 11), -53); };
  // One digest per function, so a mismatch names the function that changed.
  uint64_t digest[4] = {0xcbf29ce484222325ULL, 0xcbf29ce484222325ULL, 0xcbf29ce484222325ULL,
                        0xcbf29ce484222325ULL};
  // Both steps can be undone modulo 2^64, as the multiplier is odd, so a change in a single result
  // always changes the digest. The digest also depends on the order of the results.
  const auto fold = [](uint64_t& h, double v) { h = (h ^ std::bit_cast<uint64_t>(v)) * 0x100000001b3ULL; };
  for (int i = 0; i < 200000; ++i) {
    // The draws are separate statements because the order of two draws within one call's arguments
    // would be up to the compiler. Adding, removing or moving a draw changes the later arguments
    // and with them the recorded digests.
    const double u = unit();
    const double v = unit();
    // The exponent runs from -1074 to 1023. The remainder is unsigned and must become int before
    // the subtraction, or small values would wrap around.
    fold(digest[0], qv::math::log(std::ldexp(u, static_cast<int>(engine() % 2098) - 1074)));
    // Covers [-745, 710), so the few arguments above about 709.783 fold infinities into the digest
    // as well.
    fold(digest[1], qv::math::exp(u * 1455 - 745));
    fold(digest[2], qv::math::pow(std::ldexp(u, static_cast<int>(engine() % 1992) - 996), v * 200 - 100));
    // Odd rounds take one turn, [0, 2pi), and even rounds take [-1e6, 1e6), where the reduction
    // has more to do.
    fold(digest[3], qv::math::cos((i & 1) ? u * 6.283185307179586 : v * 2e6 - 1e6));
  }
  std::printf("digests: %016llx %016llx %016llx %016llx\n", static_cast<unsigned long long>(digest[0]),
              static_cast<unsigned long long>(digest[1]), static_cast<unsigned long long>(digest[2]),
              static_cast<unsigned long long>(digest[3]));
  EXPECT_EQ(digest[0], 0x4daf54ce152e51abULL) << "log";
  EXPECT_EQ(digest[1], 0x7948c69aaa4e5cddULL) << "exp";
  EXPECT_EQ(digest[2], 0x5a13a749635eca9aULL) << "pow";
  EXPECT_EQ(digest[3], 0xa86bf29dd5608b87ULL) << "cos";
}

// acos (within 2 ulp), log1p and expm1 (within 3 ulp), which numpy's distributions need, against the
// long double functions over their ranges, the small arguments where the plain forms cancel, and the ends.
TEST_F(RuntimeMathAccuracy, AcosLog1pExpm1Accurate) {
  std::vector<double> unit, small, wide;
  for (int i = 0; i < kSamples / 10; ++i) {
    unit.push_back(uniform(-1, 1));
    small.push_back(std::ldexp(uniform(-1, 1), -static_cast<int>(engine() % 60)));
    wide.push_back(uniform(-700, 700));
  }
  for (double end : {-1.0, 1.0, 0.0, -0.0, std::nextafter(1.0, 0.0), std::nextafter(-1.0, 0.0)})
    unit.push_back(end);
  const Accuracy acos = measure(
      unit, [](double x) { return qv::math::acos(x); }, [](long double x) { return std::acos(x); },
      [](double x) { return std::acos(x); });
  EXPECT_LE(acos.max_ulp, 2.0) << std::hexfloat << acos.worst_argument;
  for (const std::vector<double>* xs : {&unit, &small, &wide}) {
    std::vector<double> above_minus_one;
    for (double x : *xs)
      if (x > -1) above_minus_one.push_back(x);
    const Accuracy log1p = measure(
        above_minus_one, [](double x) { return qv::math::log1p(x); },
        [](long double x) { return std::log1p(x); }, [](double x) { return std::log1p(x); });
    EXPECT_LE(log1p.max_ulp, 3.0) << std::hexfloat << log1p.worst_argument;
    const Accuracy expm1 = measure(
        *xs, [](double x) { return qv::math::expm1(x); }, [](long double x) { return std::expm1(x); },
        [](double x) { return std::expm1(x); });
    EXPECT_LE(expm1.max_ulp, 3.0) << std::hexfloat << expm1.worst_argument;
  }
  EXPECT_TRUE(std::isnan(qv::math::acos(1.5)));
  EXPECT_EQ(qv::math::log1p(-1), -kInf);
  EXPECT_EQ(qv::math::expm1(-kInf), -1);
  EXPECT_EQ(qv::math::expm1(kInf), kInf);
  EXPECT_EQ(qv::math::expm1(1000), kInf);
}

}  // namespace
