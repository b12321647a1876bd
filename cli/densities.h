// The density (or mass) and distribution function of every distribution of the table, from Boost.Math,
// and the histogram with its chi-square goodness of fit that `qvrand hist` shows.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/draw_distributions.h"

namespace qvcli {

// True for the distributions whose values are whole numbers (bernoulli, binomial, poisson, ...).
bool is_discrete(const qvalea::Distribution& distribution);

// What the theory says about a distribution with its parameters.
struct Density {
  bool discrete = false;
  std::function<double(double)> cdf;  // P(X <= x); a row expects n (F(high) - F(low)) values
};

// The density of the request; nothing (and *error) when Boost.Math refuses its parameters.
std::optional<Density> density_of(const DistributionRequest& request, std::string* error);

// One row of a histogram: the values in [low, high) (for whole numbers: low to high - 1), how many of
// the sample fell there and how many the density expects. The first row takes everything below it, the
// last everything above it.
struct HistogramBin {
  double low;
  double high;
  int64_t observed;
  double expected;
};

struct GoodnessOfFit {
  double statistic = 0;        // Pearson's chi-square over bins merged to at least 5 expected each
  int degrees_of_freedom = 0;  // merged bins - 1; 0 when fewer than two remain
  double p_value = 1;          // P(chi-square >= statistic); 1 without degrees of freedom
};

struct Histogram {
  std::vector<HistogramBin> bins;
  GoodnessOfFit fit;
};

// The histogram of sample (no NaN in it) against density, in about `bins` rows.
Histogram make_histogram(std::vector<double> sample, const Density& density, int bins);

// The rows as text: each bin's range, a bar of Unicode blocks scaled to the fullest bin with the
// expected count marked on it, and the counts; then the goodness-of-fit line.
std::string render_histogram(const Histogram& histogram, bool discrete, int width);

}  // namespace qvcli
