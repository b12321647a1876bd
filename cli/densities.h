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

// True for the rows Boost.Math gives a distribution function for.
bool has_density(const qvalea::DistributionRow& row);

// What the theory says about a distribution with its parameters.
struct Density {
  bool discrete = false;
  std::function<double(double)> cdf;  // P(X <= x); a row expects n (F(high) - F(low)) values; empty: none
};

// The density of the request, evaluated with bounded iterations (an evaluation that cannot finish
// throws); nothing (and *error) when there is none or Boost.Math refuses its parameters.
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
  bool expected_known = true;  // false: no density line (none, or it could not be evaluated)
  std::string no_density;      // why it could not be evaluated
};

// The histogram of sample (no NaN in it) against density, in about `bins` rows; without the expected
// counts when density has no cdf or it cannot be evaluated at the bins.
Histogram make_histogram(std::vector<double> sample, const Density& density, int bins);

// The rows as text: each bin's range, a bar of Unicode blocks scaled to the fullest bin with the
// expected count marked on it, and the counts; then the goodness-of-fit line (or why there is no
// density line).
std::string render_histogram(const Histogram& histogram, bool discrete, int width);

}  // namespace qvcli
