/*
 * Turns a distribution request into its distribution function and measures a sample against it.
 * density_of picks the matching Boost distribution and wraps it in a Density; make_histogram then
 * sorts the sample, lays bins over it, counts the values and asks the function what each bin
 * should hold. The chi-square test runs on those finished rows, and render_histogram turns rows
 * and test into text. The discrete flag shapes the bin widths, the expected counts and the row
 * labels, so rendering needs the same flag as the histogram was built with.
 */
#include "cli/densities.h"

#include <algorithm>
#include <boost/math/distributions/bernoulli.hpp>
#include <boost/math/distributions/beta.hpp>
#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/cauchy.hpp>
#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/exponential.hpp>
#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/gamma.hpp>
#include <boost/math/distributions/geometric.hpp>
#include <boost/math/distributions/hypergeometric.hpp>
#include <boost/math/distributions/lognormal.hpp>
#include <boost/math/distributions/negative_binomial.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/poisson.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <boost/math/distributions/triangular.hpp>
#include <boost/math/distributions/uniform.hpp>
#include <boost/math/distributions/weibull.hpp>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string_view>

namespace qvcli {
namespace {

namespace bm = boost::math;

// A Boost distribution as a Density; x outside the support is clamped to it (Boost refuses it).
// shift moves the support: a distribution counting from 1 where Boost's counts from 0.
template <class D>
Density from_boost(const D& d, bool discrete, double shift = 0) {
  const auto [low, high] = bm::support(d);
  Density density;
  density.discrete = discrete;
  // The distribution and its bounds are copied into the closure, so the function stays valid after
  // d is gone. With shift 1, the geometric F(1) becomes Boost's F(0), the chance of no failure
  // before the first success, and F(0.5) floors to -1 and gives 0.
  density.cdf = [d, low = low, high = high, shift, discrete](double x) -> double {
    x -= shift;
    if (discrete) x = std::floor(x);
    if (x < low) return 0;
    if (x >= high) return 1;
    return bm::cdf(d, x);
  };
  return density;
}

// table's mass: value i (1 to k) with probability p_i, and k + 1 with what the list leaves below 1.
Density table_density(const std::vector<double>& probabilities) {
  std::vector<double> mass;
  double total = 0;
  for (double p : probabilities) {
    // Written as a negation so that NaN, which fails every comparison, is refused too.
    if (!(p >= 0)) throw std::domain_error("table's probabilities must be at least 0");
    mass.push_back(p);
    total += p;
  }
  // For 0.2 0.3 the masses become 0.2, 0.3 and 0.5, so the value 3 can occur. A list that reaches
  // 1 or more gets no extra value.
  if (total < 1) mass.push_back(1 - total);
  Density density;
  density.discrete = true;
  // Adds the masses of the whole values up to x: F(2.5) is the mass of 1 and 2. The cap at 1
  // covers rounding and lists that sum to more; with 0.7 0.6, F(2) is 1, not 1.3.
  density.cdf = [mass](double x) -> double {
    double below = 0;
    for (size_t i = 0; i < mass.size() && static_cast<double>(i + 1) <= x; ++i)
      below += mass[i];
    return std::min(below, 1.0);
  };
  return density;
}

// real and whole share one index, the parameter's position, as parse_parameters stores them. That
// is why binomial reads whole[0] but real[1]. Bad parameters leave here as exceptions, which
// density_of catches.
Density make_density(std::string_view name, const DistributionRequest& request) {
  const double* real = request.values.real;
  const int32_t* whole = request.values.whole;
  // The form is recognised by its address, so request.form has to point into request.distribution
  // itself, not at a copy.
  const bool scaled = request.form == &request.distribution->scaled;
  if (name == "bernoulli") return from_boost(bm::bernoulli_distribution<>(real[0]), true);
  if (name == "beta") return from_boost(bm::beta_distribution<>(real[0], real[1]), false);
  if (name == "binomial") return from_boost(bm::binomial_distribution<>(whole[0], real[1]), true);
  if (name == "cauchy") return from_boost(bm::cauchy_distribution<>(0, 1), false);
  if (name == "chisquare") return from_boost(bm::chi_squared_distribution<>(real[0]), false);
  if (name == "erlang") return from_boost(bm::gamma_distribution<>(whole[0], 1), false);
  // Boost takes a rate where the scaled form gives a mean: a mean of 4 becomes the rate 0.25.
  if (name == "exponential")
    return from_boost(bm::exponential_distribution<>(scaled ? 1 / real[0] : 1), false);
  if (name == "f") return from_boost(bm::fisher_f_distribution<>(real[0], real[1]), false);
  if (name == "gamma") return from_boost(bm::gamma_distribution<>(real[0], scaled ? real[1] : 1), false);
  // The number of trials up to the first success: Boost counts the failures before it.
  if (name == "geometric") return from_boost(bm::geometric_distribution<>(real[0]), true, 1);
  if (name == "hypergeometric") {
    // Checked before the casts, which would turn -1 into 4294967295. Boost wants the arguments in
    // the order K, n, N, hence the indices 1, 2, 0.
    if (whole[0] < 0 || whole[1] < 0 || whole[2] < 0)
      throw std::domain_error("N, K and n must be at least 0");
    return from_boost(
        bm::hypergeometric_distribution<>(static_cast<unsigned>(whole[1]), static_cast<unsigned>(whole[2]),
                                          static_cast<unsigned>(whole[0])),
        true);
  }
  if (name == "lognormal")
    return from_boost(bm::lognormal_distribution<>(scaled ? real[0] : 0, scaled ? real[1] : 1), false);
  // Boost takes the number of successes first and the probability second, the reverse of the
  // request's order.
  if (name == "negbinomial") return from_boost(bm::negative_binomial_distribution<>(real[1], real[0]), true);
  if (name == "normal")
    return from_boost(bm::normal_distribution<>(scaled ? real[0] : 0, scaled ? real[1] : 1), false);
  if (name == "poisson") return from_boost(bm::poisson_distribution<>(real[0]), true);
  if (name == "table") return table_density(request.list);
  if (name == "t") return from_boost(bm::students_t_distribution<>(real[0]), false);
  if (name == "triangular") return from_boost(bm::triangular_distribution<>(0, real[0], 1), false);
  if (name == "uniform")
    return from_boost(bm::uniform_distribution<>(scaled ? real[0] : 0, scaled ? real[1] : 1), false);
  if (name == "weibull") return from_boost(bm::weibull_distribution<>(real[0], real[1]), false);
  // Names are matched one by one above, so a distribution new to the table needs its own line
  // here; until then density_of reports this message.
  throw std::domain_error("no density is known for " + std::string(name));
}

// Bins of equal width over the sample's bulk (whole-number widths for discrete samples); the outer
// bins reach to the ends of the line, so infinite values land there. At most `wanted` bins, each wider
// than the spacing of doubles where the values lie.
std::vector<HistogramBin> empty_bins(const std::vector<double>& sorted, bool discrete, int wanted) {
  // Sorting puts -infinity in front and +infinity at the back, so the finite values are one
  // unbroken run. This relies on the sample being sorted and free of NaN.
  const auto finite_begin =
      std::find_if(sorted.begin(), sorted.end(), [](double x) { return std::isfinite(x); });
  const auto finite_end =
      std::find_if(finite_begin, sorted.end(), [](double x) { return !std::isfinite(x); });
  const size_t finite = static_cast<size_t>(finite_end - finite_begin);
  if (finite == 0) return {{-INFINITY, INFINITY, 0, 0}};
  const size_t cut =
      discrete ? 0 : finite / 1000;  // a continuous sample's extreme tenth of a percent is not drawn
  // With 5000 continuous values cut is 5, so the bins span the sixth smallest to the sixth
  // largest. Below 1000 values nothing is cut. The values left out still count, in the outer rows.
  const double low = finite_begin[static_cast<ptrdiff_t>(cut)];
  const double high = finite_begin[static_cast<ptrdiff_t>(finite - 1 - cut)];
  const double spacing = std::max(std::fabs(low), std::fabs(high)) * DBL_EPSILON;
  // Divided before subtracted: the span of two finite doubles may overflow.
  const double share = high / wanted - low / wanted + (discrete ? 1.0 / wanted : 0.0);
  // Whole numbers 0 to 25 in 10 wanted bins give a share of 2.6, rounded up to a width of 3.
  // pieces is then about 8.7, which makes 9 bins, the last being 24 to 26. The two other lower
  // bounds keep the width above zero when the values are equal or nearly so.
  const double width = std::max({discrete ? std::max(1.0, std::ceil(share)) : share, 2 * spacing, DBL_MIN});
  const double pieces = share * wanted / width;
  // The negated test also sends NaN to a single bin, and the cast is reached only for a value
  // between 1 and wanted.
  const int count = !(pieces > 1) ? 1 : pieces >= wanted ? wanted : static_cast<int>(std::ceil(pieces));
  std::vector<HistogramBin> bins;
  for (int i = 0; i < count; ++i)
    bins.push_back({low + width * i, i + 1 == count && !discrete ? high : low + width * (i + 1), 0, 0});
  return bins;
}

// Pearson's statistic over adjacent bins merged until each expects at least five values.
GoodnessOfFit chi_square(const std::vector<HistogramBin>& bins) {
  // Expected counts of 2, 4, 7 and 1 become groups of 6 and 8: 2 and 4 join, 7 stands alone, and
  // the leftover 1 goes into the last group.
  std::vector<std::pair<double, double>> merged;  // observed, expected
  double observed = 0, expected = 0;
  for (const HistogramBin& bin : bins) {
    observed += static_cast<double>(bin.observed);
    expected += bin.expected;
    if (expected >= 5) {
      merged.emplace_back(observed, expected);
      observed = expected = 0;
    }
  }
  if (expected > 0 || observed > 0) {
    // No group reached five, so the whole histogram becomes one group, which leaves no degrees of
    // freedom and no test.
    if (merged.empty()) {
      merged.emplace_back(observed, expected);
    } else {
      merged.back().first += observed;
      merged.back().second += expected;
    }
  }
  GoodnessOfFit fit;
  for (const auto& [o, e] : merged)
    fit.statistic += e > 0 ? (o - e) * (o - e) / e : (o > 0 ? INFINITY : 0);
  fit.degrees_of_freedom = static_cast<int>(merged.size()) - 1;
  if (fit.degrees_of_freedom < 1) {
    fit.degrees_of_freedom = 0;
    fit.p_value = 1;
  } else if (!std::isfinite(fit.statistic)) {
    fit.p_value = 0;
  } else {
    // The complement computes the upper tail directly; 1 - cdf would lose the digits of a very
    // small p-value.
    fit.p_value =
        bm::cdf(bm::complement(bm::chi_squared_distribution<>(fit.degrees_of_freedom), fit.statistic));
  }
  return fit;
}

// Four significant digits keep the labels short: 123456 becomes 1.235e+05.
std::string number_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", value);
  return text;
}

// The values a row holds; the first holds all below it, the last all above it.
std::string range_text(const HistogramBin& bin, bool discrete, bool first, bool last) {
  // A whole-number bin [3, 6) holds 3 to 5, so its label is "3..5", and a bin of width one shows
  // just its value. A continuous row in the middle shows only its lower edge, since the next row's
  // label gives the upper one.
  const double top = discrete ? bin.high - 1 : bin.high;
  if (first && last) return "all";
  if (first) return (discrete ? "<=" : "<") + number_text(top);
  if (last) return ">=" + number_text(bin.low);
  if (discrete && top > bin.low) return number_text(bin.low) + ".." + number_text(top);
  return number_text(bin.low);
}

// A bar width + 1 cells wide: length cells of blocks (to an eighth of a cell), and the cell of the
// expected count marked (▓ inside the bar, ┊ beyond it).
std::string bar(double length, double marker, int width) {
  static const char* const kEighths[] = {"", "▏", "▎", "▍", "▌", "▋", "▊", "▉"};
  // A marker equal to width falls in the cell after the last full one, which is why the bar has
  // width + 1 cells.
  const int marker_cell = std::clamp(static_cast<int>(marker), 0, width);
  std::string text;
  // A length of 3.5 gives three full cells and four eighths, drawn as a half block. Cells are
  // counted apart from the text because a block character takes several bytes.
  const int full = static_cast<int>(length);
  const int eighths = static_cast<int>((length - full) * 8);
  int cells = 0;
  for (; cells < full; ++cells)
    text += cells == marker_cell ? "▓" : "█";
  if (eighths > 0) {
    text += cells == marker_cell ? "▓" : kEighths[eighths];
    ++cells;
  }
  // Runs only when the marker lies beyond the bar; blanks lead up to it. The last loop pads to the
  // full width so that the counts after the bar line up.
  for (; cells <= marker_cell; ++cells)
    text += cells == marker_cell ? "┊" : " ";
  for (; cells <= width; ++cells)
    text += " ";
  return text;
}

}  // namespace

// A name missing from this list is treated as continuous, so a new whole-number distribution has
// to be added here as well.
bool is_discrete(const qvalea::Distribution& distribution) {
  constexpr std::string_view kDiscrete[] = {"bernoulli",   "binomial", "geometric", "hypergeometric",
                                            "negbinomial", "poisson",  "table"};
  return std::find(std::begin(kDiscrete), std::end(kDiscrete), distribution.name) != std::end(kDiscrete);
}

std::optional<Density> density_of(const DistributionRequest& request, std::string* error) {
  try {
    Density density = make_density(request.distribution->name, request);
    // This replaces the flag make_density set, so the list in is_discrete has the last word. The
    // trial call after it must stay inside the try, so that an exception it raises becomes an
    // error text.
    density.discrete = is_discrete(*request.distribution);
    density.cdf(0.5);  // Boost checks the parameters when it first evaluates
    return density;
  } catch (const std::exception& refused) {
    *error = std::string(request.distribution->name) + ": no density for these parameters (" +
             refused.what() + ")";
    return std::nullopt;
  }
}

// Taken by value because it is sorted here. An empty sample gives no rows and the default fit,
// which has no degrees of freedom.
Histogram make_histogram(std::vector<double> sample, const Density& density, int bins) {
  Histogram histogram;
  if (sample.empty()) return histogram;
  std::sort(sample.begin(), sample.end());
  // At least one bin is asked for because empty_bins divides by this number.
  histogram.bins = empty_bins(sample, density.discrete, std::max(1, bins));
  std::vector<HistogramBin>& rows = histogram.bins;
  for (double x : sample) {
    // Finds the first row that starts above x and steps back one. With rows starting at 0, 3 and
    // 6, the value 4 finds 6 and lands in 3. A value below the first row stays in the first, and
    // one past the end goes to the last.
    auto row = std::upper_bound(rows.begin(), rows.end(), x,
                                [](double value, const HistogramBin& bin) { return value < bin.low; });
    if (row != rows.begin()) --row;
    ++row->observed;
  }
  const double n = static_cast<double>(sample.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    // For whole numbers a bin holds low to high - 1: F(high - 1) - F(low - 1).
    const double shift = density.discrete ? 1 : 0;
    // The whole-number row [3, 6) expects n (F(5) - F(2)). Starting at 0 and ending at 1 gives the
    // outer rows the tails, so the expected counts add up to the sample size, apart from rounding.
    const double below = i == 0 ? 0 : density.cdf(rows[i].low - shift);
    const double upto = i + 1 == rows.size() ? 1 : density.cdf(rows[i].high - shift);
    rows[i].expected = n * std::max(0.0, upto - below);
  }
  histogram.fit = chi_square(rows);
  return histogram;
}

std::string render_histogram(const Histogram& histogram, bool discrete, int width) {
  // Starts at 1 so that the divisions below never meet a zero. With a fullest count of 200 and a
  // width of 40, a row of 50 gets a bar 10 cells long.
  double fullest = 1;
  for (const HistogramBin& bin : histogram.bins)
    fullest = std::max({fullest, static_cast<double>(bin.observed), bin.expected});
  std::string text;
  for (size_t i = 0; i < histogram.bins.size(); ++i) {
    const HistogramBin& bin = histogram.bins[i];
    const std::string range = range_text(bin, discrete, i == 0, i + 1 == histogram.bins.size());
    char counts[64];
    std::snprintf(counts, sizeof counts, " %8lld  %10.1f", static_cast<long long>(bin.observed),
                  bin.expected);
    char label[32];
    std::snprintf(label, sizeof label, "%12s ", range.c_str());
    text += label +
            bar(static_cast<double>(bin.observed) / fullest * width, bin.expected / fullest * width, width) +
            counts + "\n";
  }
  char fit[160];
  if (histogram.fit.degrees_of_freedom == 0) {
    std::snprintf(fit, sizeof fit, "chi-square: too few bins with 5 or more expected values for a test\n");
  } else {
    std::snprintf(fit, sizeof fit, "chi-square %.4g, %d degrees of freedom, p-value %.4g\n",
                  histogram.fit.statistic, histogram.fit.degrees_of_freedom, histogram.fit.p_value);
  }
  return text + fit;
}

}  // namespace qvcli
