// The Poisson search from the mode on its ladder (the first steps each way computed once per mean)
// against the search as the recurrence alone computes it: the same variates over millions of draws and
// for uniforms that fall exactly on the recorded sums and next to them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "math/math.h"
#include "support/scripted_stream.h"

namespace qvtest {
namespace {

constexpr double kBelowOne = 0.9999999999999999;
constexpr double kTinyTerm = 1.110223024625157e-16;

// The Poisson variate for a mean below 85 by the recurrences alone, each step as the sampler takes it.
double recurrence_poisson(double mean, const std::function<double()>& uniform) {
  const double m = std::floor(mean);
  const double e = qv::math::exp(0 - m);
  double pmf = e;
  double cdf = e;
  for (int32_t j = 1; j <= static_cast<int32_t>(m); ++j) {
    pmf = pmf * (m / j);
    cdf = cdf + pmf;
  }
  auto from_zero = [&](double r, double p0) {
    const double u = uniform();
    int64_t j = 0;
    double f = p0;
    double c = p0;
    while (!(u <= c)) {
      const double g = f * (r / static_cast<double>(j + 1));
      if (c > kBelowOne) break;
      c = c + g;
      if (f < kTinyTerm) break;
      j = j + 1;
      f = g;
    }
    return j;
  };
  if (!(mean >= 8 || mean == m)) return static_cast<double>(from_zero(mean, qv::math::exp(0 - mean)));
  int64_t k = static_cast<int64_t>(m);
  double f = pmf;
  double c = cdf;
  const double u = uniform();
  if (u <= c) {
    for (;;) {
      c = c - f;
      if (u > c) break;
      f = f * static_cast<double>(k) / m;
      k = k - 1;
      if (k == 0) break;
    }
  } else {
    do {
      f = f * m / static_cast<double>(k + 1);
      c = c + f;
      k = k + 1;
    } while (!(u <= c || c >= kBelowOne || f <= kTinyTerm));
  }
  if (mean == m) return static_cast<double>(k);
  return static_cast<double>(k + from_zero(mean - m, qv::math::exp(m - mean)));
}

const double kMeans[] = {0, 1, 2, 3, 7, 8, 8.5, 12.75, 25, 30, 50, 60.5, 84, 84.99};

class PoissonLadder : public ScriptedStream {};

TEST_F(PoissonLadder, GivesTheRecurrencesVariatesOverMillionsOfDraws) {
  for (double mean : kMeans) {
    SCOPED_TRACE(mean);
    constexpr uint64_t kSeed = 4049;
    seed(kSeed);
    UniformSource reference;
    reference.scripted = false;
    reference.engine.seed(kSeed);
    reference.draw_limit = INT64_MAX;
    const std::function<double()> uniform = [&] { return source_uniform(&reference); };
    for (int i = 0; i < 600000; ++i)
      ASSERT_EQ(dist().rand_poisson(stream(), mean), recurrence_poisson(mean, uniform)) << "draw " << i;
  }
}

// Uniforms on the recorded sums, one ulp either side, and at the far ends, once the ladder is built.
TEST_F(PoissonLadder, DecidesUniformsOnAndBesideTheRecordedSumsAsTheRecurrence) {
  for (double mean : {0.0, 1.0, 3.0, 30.0, 84.0}) {
    SCOPED_TRACE(mean);
    seed(7);
    dist().rand_poisson(stream(), mean);
    dist().rand_poisson(stream(), mean);  // the second draw of the mean builds the ladder
    const qv::PoissonLadder& ladder = stream()->pois_ladder;
    std::vector<double> uniforms = {1e-300, 0.5, kBelowOne, 1 - 0x1p-53, stream()->pois_mode_cdf};
    for (int32_t step = 0; step < ladder.down_steps; ++step)
      uniforms.push_back(ladder.down_cdf[step]);
    for (int32_t step = 0; step < qv::kPoissonLadderSteps; ++step)
      uniforms.push_back(ladder.up_cdf[step]);
    for (size_t i = 0, n = uniforms.size(); i < n; ++i) {
      uniforms.push_back(std::nextafter(uniforms[i], 0.0));
      uniforms.push_back(std::nextafter(uniforms[i], 1.0));
    }
    for (double u : uniforms) {
      if (!(u > 0 && u < 1)) continue;
      script({u});
      const double got = dist().rand_poisson(stream(), mean);
      script({u});
      const std::function<double()> uniform = [&] { return source_uniform(&source_); };
      EXPECT_EQ(got, recurrence_poisson(mean, uniform)) << "u " << u;
    }
  }
}

}  // namespace
}  // namespace qvtest
