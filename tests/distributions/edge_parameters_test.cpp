// Every distribution over a table of awkward parameters (NaN, infinities, zeros, negatives, subnormals,
// huge values, the int32 limits): each call ends, gives a value of the distribution's support or the
// missing value, and the missing value comes without a draw.
#include <cmath>
#include <functional>
#include <limits>
#include <sstream>

#include "support/scripted_stream.h"

namespace qvtest {
namespace {

// Sweeps tables of extreme parameters through the samplers and asks of each result only that it is
// possible, not that it is likely. The three tests build the parameter combinations and pass
// check() a description, a call and a support predicate. check() resets the draw count in the
// shared source_, makes the call, and then judges either the draw count of a missing value or the
// support of an ordinary one.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMax = std::numeric_limits<double>::max();

// Besides the extremes, the table holds values next to a change of method or domain: 84.5 and 85
// for the Poisson, and the largest double below 1 for probabilities.
const std::vector<double> kReals = {kNaN,  kInf,  -kInf, 0.0,   -0.0,  -1.0, -1e300, 5e-324,       1e-310,
                                    1e-40, 1e-3,  0.05,  0.5,   1.0,   2.0,  84.5,   85.0,         1e15,
                                    1e154, 1e300, kMax,  1e305, 2e307, 1e-5, 0.1,    1.0 - 0x1p-53};
const std::vector<int32_t> kWholes = {INT32_MIN, -1, 0, 1, 2, 301, 1000, INT32_MAX};

bool whole(double x) {
  // Infinity passes, since its floor is itself, so predicates that must refuse it add isfinite;
  // NaN fails.
  return std::floor(x) == x;
}
bool between(double x, double low, double high) {
  return x >= low && x <= high;
}

class EdgeParameters : public ScriptedStream {
 protected:
  // Draws a few variates with these parameters; each must end and be missing (then without a draw,
  // unless `missing_after_draws`) or satisfy `in_support`.
  void check(const std::string& what, const std::function<double()>& variate,
             const std::function<bool(double)>& in_support, bool missing_after_draws = false) {
    // The first call may set up a cache for these parameters and the next two may reuse it, so
    // both paths run.
    for (int i = 0; i < 3; ++i) {
      source_.context = what;
      source_.draws = 0;
      // The tighter budget holds for this one call and is widened again afterwards.
      source_.draw_limit = 5'000'000;
      const double x = variate();
      source_.draw_limit = 10'000'000;
      // This test comes first because the missing value need not satisfy the support predicate.
      if (is_missing(x)) {
        if (!missing_after_draws) {
          EXPECT_EQ(draws(), 0) << what << ": missing value after draws";
        }
      } else {
        EXPECT_TRUE(in_support(x)) << what << " gave " << x;
      }
    }
  }
  static std::string describe(const char* name, std::initializer_list<double> params) {
    std::ostringstream text;
    // Seventeen digits keep neighbouring doubles apart; with fewer, 1 - 2^-53 would print as 1 in
    // a failure message.
    text.precision(17);
    text << name << "(";
    for (double p : params)
      text << p << " ";
    text << ")";
    return text.str();
  }
};

TEST_F(EdgeParameters, OneParameterDistributionsEnd) {
  seed(7);
  auto& d = dist();
  auto* s = stream();
  for (double p : kReals) {
    check(
        describe("bernoulli", {p}), [&] { return d.rand_bernoulli(s, p); },
        [](double x) { return x == 0 || x == 1; });
    check(
        describe("chisquare", {p}), [&] { return d.rand_chi_square(s, p); }, [](double x) { return x >= 0; });
    check(
        describe("gamma", {p}), [&] { return d.rand_gamma(s, p); }, [](double x) { return x >= 0; });
    // The count includes the successful trial, so the support starts at 1 and not 0.
    check(
        describe("geometric", {p}), [&] { return d.rand_geometric(s, p); },
        [](double x) { return whole(x) && x >= 1; });
    check(
        describe("poisson", {p}), [&] { return d.rand_poisson(s, p); },
        [](double x) { return whole(x) && std::isfinite(x) && x >= 0; });
    check(
        describe("t", {p}), [&] { return d.rand_t(s, p); }, [](double x) { return !std::isnan(x); });
    check(
        describe("triangular", {p}), [&] { return d.rand_triangular(s, p); },
        [](double x) { return between(x, 0, 1); });
  }
  for (int32_t n : kWholes) {
    check(
        describe("erlang", {double(n)}), [&] { return d.rand_erlang(s, n); },
        [](double x) { return x >= 0; });
  }
}

TEST_F(EdgeParameters, TwoParameterDistributionsEnd) {
  seed(11);
  auto& d = dist();
  auto* s = stream();
  // The 26 values give 676 ordered pairs, each drawn three times per distribution, so a new entry
  // in kReals adds cost quadratically.
  for (double a : kReals) {
    for (double b : kReals) {
      check(
          describe("beta", {a, b}), [&] { return d.rand_beta(s, a, b); },
          [](double x) { return between(x, 0, 1); });
      check(
          describe("f", {a, b}), [&] { return d.rand_f(s, a, b); }, [](double x) { return x >= 0; });
      // The gamma mean is drawn before the Poisson step can refuse it as too large, so a missing
      // value after draws is allowed here.
      check(
          describe("negbinomial", {a, b}), [&] { return d.rand_neg_binomial(s, a, b); },
          [](double x) { return whole(x) && std::isfinite(x) && x >= 0; }, true);
      check(
          describe("weibull", {a, b}), [&] { return d.rand_weibull(s, a, b); },
          [](double x) { return x >= 0; });
    }
    for (int32_t n : kWholes) {
      // For a negative n the range from 0 to n is empty, so the missing value is the one result
      // that passes.
      check(
          describe("binomial", {double(n), a}), [&] { return d.rand_binomial(s, n, a); },
          [n](double x) { return whole(x) && between(x, 0, n); });
    }
  }
}

TEST_F(EdgeParameters, HypergeometricAndTableEnd) {
  seed(13);
  auto& d = dist();
  auto* s = stream();
  const std::vector<int32_t> sizes = {INT32_MIN, -1, 0, 1, 5, INT32_MAX};
  // Draw counts stop at 5 while the sizes go up to INT32_MAX.
  const std::vector<int32_t> draw_counts = {INT32_MIN, -1, 0, 1, 5};
  for (int32_t population : sizes) {
    for (int32_t successes : sizes) {
      for (int32_t n : draw_counts) {
        check(
            describe("hypergeometric", {double(population), double(successes), double(n)}),
            [&] { return d.rand_hypergeometric(s, population, successes, n); },
            [&](double x) {
              // Clamping the bounds at 0 means a negative n or successes admits nothing but 0 or
              // the missing value.
              return whole(x) && x >= 0 && x <= std::max(n, 0) && x <= std::max(successes, 0);
            });
      }
    }
  }
  for (double p : kReals) {
    // The result is one past the last entry when the uniform lies beyond the sum: with p = 0.1 the
    // entries add up to 0.6, leaving 0.4 for the value 4.
    const double table[] = {0.25, p, 0.25};
    check(
        describe("table", {0.25, p, 0.25}), [&] { return d.rand_table(s, 3, table); },
        [](double x) { return whole(x) && between(x, 1, 4); });
  }
  for (int32_t count : kWholes) {
    // Positive counts would need entries behind the null pointer. For the others the result is
    // count + 1, so 0 gives 1 and -1 gives 0.
    if (count > 0) continue;
    check(
        describe("table count", {double(count)}), [&] { return d.rand_table(s, count, nullptr); },
        [count](double x) { return x == count + 1.0; });
  }
}

}  // namespace
}  // namespace qvtest
