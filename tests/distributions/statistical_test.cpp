// Statistical tests with fixed seeds: every sampler, in each of its methods, against the exact
// distribution function. Kolmogorov-Smirnov for continuous laws and for the normal approximations,
// chi-square goodness of fit for exact count samplers; both at the 0.1% level.
#include <algorithm>
#include <boost/math/distributions.hpp>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "support/scripted_stream.h"

namespace qvtest {
namespace {

namespace bm = boost::math;
using qv::RngStream;

// Draws a large sample for each case and measures its distance from a Boost reference
// distribution. continuous_cases() and count_cases() pair a sampler call with its reference,
// Statistical::sample() produces the values from a given seed, and one test per table turns them
// into a statistic and compares it with a limit. Seeds count up from 1001 and 2001 in table order,
// so a failure repeats exactly, but inserting a case gives all later cases in that table new
// samples. A further test ties the case names to the stream's distribution list.
constexpr int kSamples = 20000;
// For 20000 samples this allows a largest gap of about 1.95 / 141.4 = 0.0138 between the two
// distribution functions.
constexpr double kKolmogorovLimit = 1.95;  // sqrt(n) * D exceeds it with probability 0.001

struct ContinuousCase {
  // The part before the first space must be the distribution's name in the stream's list;
  // parameters may follow, as in "t 0.5".
  const char* name;
  std::function<double(RngStream*)> draw;
  std::function<double(double)> cdf;
};

struct CountCase {
  const char* name;
  std::function<double(RngStream*)> draw;
  std::function<double(double)> pmf;
  // Smallest value of the support: smaller results fail, and the summing loops start here.
  double lowest;
  bool approximate;  // a normal approximation: compared by Kolmogorov-Smirnov only
};

template <typename D>
std::function<double(double)> cdf_of(D d) {
  return [d](double x) { return bm::cdf(d, x); };
}
template <typename D>
std::function<double(double)> pmf_of(D d, double shift = 0) {
  // The shift lines up different starting points: Boost's geometric counts failures from 0 and the
  // sampler counts trials from 1, so k = 1 reads the pdf at 0. Values below the shift give 0
  // without asking Boost about a negative count.
  return [d, shift](double k) { return k - shift < 0 ? 0.0 : bm::pdf(d, k - shift); };
}

std::vector<ContinuousCase> continuous_cases() {
  auto beta = [](double a, double b) -> ContinuousCase {
    return {"beta", [a, b](RngStream* s) { return s->dist.rand_beta(s, a, b); },
            cdf_of(bm::beta_distribution<double>(a, b))};
  };
  auto gamma = [](double shape) -> ContinuousCase {
    return {"gamma", [shape](RngStream* s) { return s->dist.rand_gamma(s, shape); },
            cdf_of(bm::gamma_distribution<double>(shape, 1))};
  };
  // The gamma shapes lie below, at and above 1, and the beta pairs mix both sides of 1 in either
  // order, so that the different methods are reached.
  return {
      {"uniform", [](RngStream* s) { return s->dist.rand_uniform(s); },
       cdf_of(bm::uniform_distribution<double>())},
      {"normal", [](RngStream* s) { return s->dist.rand_normal(s); },
       cdf_of(bm::normal_distribution<double>())},
      {"lognormal", [](RngStream* s) { return s->dist.rand_lognormal(s); },
       cdf_of(bm::lognormal_distribution<double>())},
      {"exponential", [](RngStream* s) { return s->dist.rand_exponential(s); },
       cdf_of(bm::exponential_distribution<double>())},
      {"cauchy", [](RngStream* s) { return s->dist.rand_cauchy(s); },
       cdf_of(bm::cauchy_distribution<double>())},
      {"triangular", [](RngStream* s) { return s->dist.rand_triangular(s, 0.3); },
       cdf_of(bm::triangular_distribution<double>(0, 0.3, 1))},
      {"weibull", [](RngStream* s) { return s->dist.rand_weibull(s, 1.5, 2); },
       cdf_of(bm::weibull_distribution<double>(1.5, 2))},
      gamma(0.05),
      gamma(0.3),
      gamma(0.9),
      gamma(1),
      gamma(1.2),
      gamma(2.5),
      gamma(30),
      {"erlang", [](RngStream* s) { return s->dist.rand_erlang(s, 4); },
       cdf_of(bm::gamma_distribution<double>(4, 1))},
      {"chi_square", [](RngStream* s) { return s->dist.rand_chi_square(s, 3); },
       cdf_of(bm::chi_squared_distribution<double>(3))},
      {"t 3", [](RngStream* s) { return s->dist.rand_t(s, 3); },
       cdf_of(bm::students_t_distribution<double>(3))},
      {"t 0.5", [](RngStream* s) { return s->dist.rand_t(s, 0.5); },
       cdf_of(bm::students_t_distribution<double>(0.5))},
      beta(0.5, 0.5),
      beta(0.3, 0.8),
      beta(0.8, 0.3),
      beta(0.05, 0.6),
      beta(2, 3),
      beta(3, 2),
      beta(5, 5),
      beta(1.5, 40),
      beta(0.5, 3),
      beta(3, 0.5),
      beta(0.2, 40),
      beta(0.9, 1.1),
      beta(1, 2),
      beta(2, 1),
      {"f 6 8", [](RngStream* s) { return s->dist.rand_f(s, 6, 8); },
       cdf_of(bm::fisher_f_distribution<double>(6, 8))},
      {"f 5 1", [](RngStream* s) { return s->dist.rand_f(s, 5, 1); },
       cdf_of(bm::fisher_f_distribution<double>(5, 1))},
      {"f 1 1", [](RngStream* s) { return s->dist.rand_f(s, 1, 1); },
       cdf_of(bm::fisher_f_distribution<double>(1, 1))},
  };
}

std::vector<CountCase> count_cases() {
  // The caller states whether the normal approximation applies; a case moved across that boundary
  // needs its flag changed as well.
  auto binomial = [](int32_t n, double p, bool approximate) -> CountCase {
    return {"binomial", [n, p](RngStream* s) { return s->dist.rand_binomial(s, n, p); },
            pmf_of(bm::binomial_distribution<double>(n, p)), 0, approximate};
  };
  auto poisson = [](double mean, bool approximate) -> CountCase {
    return {"poisson", [mean](RngStream* s) { return s->dist.rand_poisson(s, mean); },
            pmf_of(bm::poisson_distribution<double>(mean)), 0, approximate};
  };
  // Argument orders differ between the two sides: the sampler takes population, successes, draws
  // as 50, 20, 10 where Boost takes 20, 10, 50, and neg_binomial swaps p and r.
  return {
      {"bernoulli", [](RngStream* s) { return s->dist.rand_bernoulli(s, 0.3); },
       pmf_of(bm::bernoulli_distribution<double>(0.3)), 0, false},
      {"table",
       [](RngStream* s) {
         // The entries add up to 0.9 on purpose; the remaining 0.1 is the probability of the value
         // 4.
         static const double p[] = {0.2, 0.3, 0.4};
         return s->dist.rand_table(s, 3, p);
       },
       [](double k) { return k == 1   ? 0.2
                             : k == 2 ? 0.3
                             : k == 3 ? 0.4
                             : k == 4 ? 0.1
                                      : 0.0; }, 1, false},
      {"geometric 0.3", [](RngStream* s) { return s->dist.rand_geometric(s, 0.3); },
       pmf_of(bm::geometric_distribution<double>(0.3), 1), 1, false},
      {"geometric 0.0005", [](RngStream* s) { return s->dist.rand_geometric(s, 0.0005); },
       pmf_of(bm::geometric_distribution<double>(0.0005), 1), 1, false},
      {"hypergeometric", [](RngStream* s) { return s->dist.rand_hypergeometric(s, 50, 20, 10); },
       pmf_of(bm::hypergeometric_distribution<double>(20, 10, 50)), 0, false},
      {"neg_binomial", [](RngStream* s) { return s->dist.rand_neg_binomial(s, 0.3, 2.5); },
       pmf_of(bm::negative_binomial_distribution<double>(2.5, 0.3)), 0, false},
      binomial(20, 0.3, false),
      binomial(20, 0.7, false),
      binomial(301, 0.01, false),
      binomial(300, 0.5, false),
      binomial(1000, 0.5, true),
      binomial(5000, 0.2, true),
      poisson(0.7, false),
      poisson(3, false),
      poisson(7.5, false),
      poisson(30.5, false),
      poisson(84.5, false),
      poisson(100, true),
      poisson(1000, true),
  };
}

class Statistical : public ScriptedStream {
 protected:
  std::vector<double> sample(const std::function<double(RngStream*)>& draw, uint64_t seed_value) {
    seed(seed_value);
    // Without the reset, setup or a kept normal from the case before could change this sample
    // although the seed is the same.
    qv::reset_sampler_caches(stream());
    std::vector<double> values(kSamples);
    for (double& x : values)
      x = draw(stream());
    return values;
  }
};

// Every distribution of the stream's list has a statistical case (named by the distribution first).
TEST(StatisticalCases, CoverEveryDistribution) {
  std::set<std::string> covered;
  const auto distribution_of = [](const char* name) {
    // A name without a space makes find() return npos, and substr then keeps it whole; "f 6 8"
    // becomes "f".
    return std::string(name).substr(0, std::string(name).find(' '));
  };
  for (const ContinuousCase& c : continuous_cases())
    covered.insert(distribution_of(c.name));
  for (const CountCase& c : count_cases())
    covered.insert(distribution_of(c.name));
  for (const char* name : qv::kDistributionNames)
    EXPECT_EQ(covered.count(name), 1u) << name << " has no statistical case";
}

TEST_F(Statistical, ContinuousSamplersFollowTheirDistributions) {
  uint64_t seed_value = 1000;
  for (const ContinuousCase& c : continuous_cases()) {
    std::vector<double> values = sample(c.draw, ++seed_value);
    std::sort(values.begin(), values.end());
    double largest_gap = 0;
    for (int i = 0; i < kSamples; ++i) {
      const double f = c.cdf(values[i]);
      // The empirical function jumps from i/n to (i+1)/n at the i-th sorted value, so the gap is
      // taken on both sides of the jump; one side alone could miss the largest.
      largest_gap = std::max({largest_gap, (i + 1.0) / kSamples - f, f - double(i) / kSamples});
    }
    EXPECT_LT(largest_gap * std::sqrt(double(kSamples)), kKolmogorovLimit)
        << c.name << " case " << seed_value;
  }
}

TEST_F(Statistical, CountSamplersFollowTheirDistributions) {
  uint64_t seed_value = 2000;
  for (const CountCase& c : count_cases()) {
    const std::vector<double> values = sample(c.draw, ++seed_value);
    std::map<double, int> counts;
    for (double x : values) {
      // A NaN fails here too. Going on would be pointless, since a value below lowest or between
      // whole numbers is never visited by the loops that follow.
      ASSERT_TRUE(x >= c.lowest && std::floor(x) == x) << c.name << " gave " << x;
      ++counts[x];
    }
    // Kolmogorov-Smirnov on the distribution function, over the values seen.
    double cdf = 0, seen = 0, largest_gap = 0;
    // Stopping at the largest value seen loses nothing: beyond it the empirical function stays at
    // 1 and the gap can only shrink.
    for (double k = c.lowest; k <= counts.rbegin()->first; ++k) {
      cdf += c.pmf(k);
      // Asking count() first keeps operator[] from inserting an empty entry for k.
      seen += counts.count(k) ? counts[k] : 0;
      largest_gap = std::max(largest_gap, std::fabs(seen / kSamples - cdf));
    }
    EXPECT_LT(largest_gap * std::sqrt(double(kSamples)), kKolmogorovLimit)
        << c.name << " case " << seed_value;
    // Single probabilities of a rounded normal differ from the exact ones, so a test by bins would
    // measure the approximation's own error.
    if (c.approximate) continue;

    // Chi-square over bins holding at least 5 expected values each; the last takes the upper tail.
    double statistic = 0, expected = 0, observed = 0, below = 0;
    int bins = 0;
    // Ends once fewer than 5 expected values lie above k, which also bounds the loop for laws
    // without a largest value.
    for (double k = c.lowest; (1 - below) * kSamples >= 5; ++k) {
      const double p = c.pmf(k);
      below += p;
      expected += p * kSamples;
      observed += counts.count(k) ? counts[k] : 0;
      // A bin closes only if enough remains above it for the last one. For Bernoulli 0.3, k = 0
      // closes with 14000 expected and 6000 left; k = 1 stays open and becomes the tail.
      if (expected >= 5 && (1 - below) * kSamples >= 5) {
        statistic += (observed - expected) * (observed - expected) / expected;
        ++bins;
        expected = observed = 0;
        // Values already binned are removed, so what is left in counts is exactly what the last
        // bin observed.
        for (auto it = counts.begin(); it != counts.end() && it->first <= k; it = counts.erase(it)) {
        }
      }
    }
    double rest = 0;
    for (const auto& [k, n] : counts)
      rest += n;
    // The last bin joins the unfinished one and the rest of the upper tail. The max guards against
    // rounding that takes the summed probability slightly above 1.
    const double tail = std::max(0.0, 1 - below) * kSamples + expected;
    statistic += (rest - tail) * (rest - tail) / tail;
    ++bins;
    // The test has bins - 1 degrees of freedom, which must be at least 1 for the quantile below.
    ASSERT_GE(bins, 2) << c.name;
    // No parameter is estimated from the sample, so one degree is lost and no more; two bins give
    // a limit of about 10.8.
    const double limit = bm::quantile(bm::chi_squared_distribution<double>(bins - 1), 0.999);
    EXPECT_LT(statistic, limit) << c.name << " case " << seed_value << " with " << bins << " bins";
  }
}

}  // namespace
}  // namespace qvtest
