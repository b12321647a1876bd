#include "cli/densities.h"

#include <algorithm>
#include <boost/math/distributions/bernoulli.hpp>
#include <boost/math/distributions/beta.hpp>
#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/cauchy.hpp>
#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/exponential.hpp>
#include <boost/math/distributions/extreme_value.hpp>
#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/gamma.hpp>
#include <boost/math/distributions/geometric.hpp>
#include <boost/math/distributions/hypergeometric.hpp>
#include <boost/math/distributions/inverse_gaussian.hpp>
#include <boost/math/distributions/laplace.hpp>
#include <boost/math/distributions/logistic.hpp>
#include <boost/math/distributions/lognormal.hpp>
#include <boost/math/distributions/negative_binomial.hpp>
#include <boost/math/distributions/non_central_chi_squared.hpp>
#include <boost/math/distributions/non_central_f.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/pareto.hpp>
#include <boost/math/distributions/poisson.hpp>
#include <boost/math/distributions/rayleigh.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <boost/math/distributions/triangular.hpp>
#include <boost/math/distributions/uniform.hpp>
#include <boost/math/distributions/weibull.hpp>
#include <boost/math/policies/policy.hpp>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string_view>

namespace qvcli {
namespace {

namespace bm = boost::math;

// Every evaluation runs with bounded series and root searches and throws where it cannot finish
// (evaluation_error) or the parameters are refused: a density that cannot be evaluated is left out of
// the histogram instead of running on.
using Bounded =
    bm::policies::policy<bm::policies::max_series_iterations<20000>, bm::policies::max_root_iterations<200>,
                         bm::policies::evaluation_error<bm::policies::throw_on_error>,
                         bm::policies::domain_error<bm::policies::throw_on_error>,
                         bm::policies::overflow_error<bm::policies::throw_on_error>>;

// A Boost distribution as a Density; x outside the support is clamped to it (Boost refuses it).
// shift moves the support: a distribution counting from 1 where Boost's counts from 0.
template <class D>
Density from_boost(const D& d, double shift = 0) {
  const auto [low, high] = bm::support(d);
  Density density;
  density.cdf = [d, low = low, high = high, shift](double x) -> double {
    x -= shift;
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
    if (!(p >= 0)) throw std::domain_error("table's probabilities must be at least 0");
    mass.push_back(p);
    total += p;
  }
  if (total < 1) mass.push_back(1 - total);
  Density density;
  density.cdf = [mass](double x) -> double {
    double below = 0;
    for (size_t i = 0; i < mass.size() && static_cast<double>(i + 1) <= x; ++i)
      below += mass[i];
    return std::min(below, 1.0);
  };
  return density;
}

// Boost.Math's incomplete beta sums a continued fraction without a bound on its terms; for shapes
// above about 1e15 near the mean it takes seconds, then ever longer, and its values are no longer
// accurate. The densities built on it (beta, F, the negative binomial, power, noncentral F) are left out
// there.
constexpr double kLargestBetaShape = 1e15;
double beta_shape(double shape) {
  if (shape > kLargestBetaShape)
    throw std::domain_error("Boost.Math's incomplete beta cannot be evaluated for shapes above 1e15");
  return shape;
}

using P = std::vector<double>;
using Maker = Density (*)(const P& p, const std::vector<double>& list);

// The Boost distribution D<double, Bounded> of the row's parameters Index... in that order (none: D's
// defaults, which are the standard forms: normal(0, 1), exponential(1), a scale of 1, ...).
template <template <class, class> class D, size_t... Index>
Density boost_of(const P& p, const P&) {
  return from_boost(D<double, Bounded>(p[Index]...));
}

// The density of each row by its name and parameter count; rows without one (vonmises, zipf,
// logseries, the vectors) have none.
const std::map<std::pair<std::string_view, size_t>, Maker>& density_makers() {
  static const auto* makers = new std::map<std::pair<std::string_view, size_t>, Maker>{
      {{"bernoulli", 1}, boost_of<bm::bernoulli_distribution, 0>},
      {{"beta", 2},
       [](const P& p, const P&) {
         return from_boost(bm::beta_distribution<double, Bounded>(beta_shape(p[0]), beta_shape(p[1])));
       }},
      {{"binomial", 2}, boost_of<bm::binomial_distribution, 0, 1>},
      {{"cauchy", 0}, boost_of<bm::cauchy_distribution>},
      {{"chisquare", 1}, boost_of<bm::chi_squared_distribution, 0>},
      {{"erlang", 1}, boost_of<bm::gamma_distribution, 0>},
      {{"exponential", 0}, boost_of<bm::exponential_distribution>},
      {{"exponential", 1},
       [](const P& p, const P&) {
         return from_boost(bm::exponential_distribution<double, Bounded>(1 / p[0]));
       }},
      {{"f", 2},
       [](const P& p, const P&) {
         return from_boost(
             bm::fisher_f_distribution<double, Bounded>(beta_shape(p[0] / 2) * 2, beta_shape(p[1] / 2) * 2));
       }},
      {{"gamma", 1}, boost_of<bm::gamma_distribution, 0>},
      {{"gamma", 2}, boost_of<bm::gamma_distribution, 0, 1>},
      // The number of trials up to the first success: Boost counts the failures before it.
      {{"geometric", 1},
       [](const P& p, const P&) { return from_boost(bm::geometric_distribution<double, Bounded>(p[0]), 1); }},
      {{"hypergeometric", 3},
       [](const P& p, const P&) {
         return from_boost(bm::hypergeometric_distribution<double, Bounded>(
             static_cast<unsigned>(p[1]), static_cast<unsigned>(p[2]), static_cast<unsigned>(p[0])));
       }},
      {{"lognormal", 0}, boost_of<bm::lognormal_distribution>},
      {{"lognormal", 2}, boost_of<bm::lognormal_distribution, 0, 1>},
      {{"negbinomial", 2},
       [](const P& p, const P&) {
         return from_boost(bm::negative_binomial_distribution<double, Bounded>(beta_shape(p[1]), p[0]));
       }},
      {{"normal", 0}, boost_of<bm::normal_distribution>},
      {{"normal", 2}, boost_of<bm::normal_distribution, 0, 1>},
      {{"poisson", 1}, boost_of<bm::poisson_distribution, 0>},
      {{"table", 1}, [](const P&, const P& list) { return table_density(list); }},
      {{"t", 1}, boost_of<bm::students_t_distribution, 0>},
      {{"triangular", 1},
       [](const P& p, const P&) {
         return from_boost(bm::triangular_distribution<double, Bounded>(0, p[0], 1));
       }},
      {{"uniform", 0}, boost_of<bm::uniform_distribution>},
      {{"uniform", 2}, boost_of<bm::uniform_distribution, 0, 1>},
      {{"weibull", 2}, boost_of<bm::weibull_distribution, 0, 1>},
      {{"numpy_hypergeometric", 3},
       [](const P& p, const P&) {
         return from_boost(bm::hypergeometric_distribution<double, Bounded>(
             static_cast<unsigned>(p[0]), static_cast<unsigned>(p[2]), static_cast<unsigned>(p[0] + p[1])));
       }},
      {{"negative_binomial", 2},
       [](const P& p, const P&) {
         return from_boost(bm::negative_binomial_distribution<double, Bounded>(beta_shape(p[0]), p[1]));
       }},
      {{"triangular", 3}, boost_of<bm::triangular_distribution, 0, 1, 2>},
      {{"weibull", 1}, boost_of<bm::weibull_distribution, 0>},
      {{"wald", 2}, boost_of<bm::inverse_gaussian_distribution, 0, 1>},
      {{"gumbel", 2}, boost_of<bm::extreme_value_distribution, 0, 1>},
      {{"laplace", 2}, boost_of<bm::laplace_distribution, 0, 1>},
      {{"logistic", 2}, boost_of<bm::logistic_distribution, 0, 1>},
      // Pareto II (Lomax) is Pareto I of scale 1 moved down by 1; power(a) is beta(a, 1).
      {{"pareto", 1},
       [](const P& p, const P&) {
         return from_boost(bm::pareto_distribution<double, Bounded>(1, p[0]), -1);
       }},
      {{"power", 1},
       [](const P& p, const P&) {
         return from_boost(bm::beta_distribution<double, Bounded>(beta_shape(p[0]), 1));
       }},
      {{"rayleigh", 1}, boost_of<bm::rayleigh_distribution, 0>},
      {{"noncentral_chisquare", 2}, boost_of<bm::non_central_chi_squared_distribution, 0, 1>},
      {{"noncentral_f", 3},
       [](const P& p, const P&) {
         return from_boost(bm::non_central_f_distribution<double, Bounded>(beta_shape(p[0] / 2) * 2,
                                                                           beta_shape(p[1] / 2) * 2, p[2]));
       }},
  };
  return *makers;
}

Density make_density(const DistributionRequest& request) {
  const qvalea::DistributionRow& row = *request.row;
  if (row.vector) throw std::domain_error("it draws vectors");
  const auto found = density_makers().find({row.name, row.parameters.size()});
  if (found == density_makers().end()) throw std::domain_error("Boost.Math has no density for it");
  return found->second(request.values, request.list);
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
// expected count marked (▓ inside the bar, ┊ beyond it; a negative marker marks nothing).
std::string bar(double length, double marker, int width) {
  static const char* const kEighths[] = {"", "▏", "▎", "▍", "▌", "▋", "▊", "▉"};
  const int marker_cell = marker < 0 ? -1 : std::clamp(static_cast<int>(marker), 0, width);
  std::string text;
  const int full = static_cast<int>(length);
  const int eighths = static_cast<int>((length - full) * 8);
  int cells = 0;
  for (; cells < full; ++cells)
    text += cells == marker_cell ? "▓" : "█";
  if (eighths > 0) {
    text += cells == marker_cell ? "▓" : kEighths[eighths];
    ++cells;
  }
  for (; cells <= marker_cell; ++cells)
    text += cells == marker_cell ? "┊" : " ";
  for (; cells <= width; ++cells)
    text += " ";
  return text;
}

}  // namespace

bool has_density(const qvalea::DistributionRow& row) {
  return !row.vector && density_makers().contains({row.name, row.parameters.size()});
}

std::optional<Density> density_of(const DistributionRequest& request, std::string* error) {
  try {
    Density density = make_density(request);
    density.discrete = request.row->integral;
    if (density.discrete)
      density.cdf = [whole = std::move(density.cdf)](double x) { return whole(std::floor(x)); };
    density.cdf(0.5);  // Boost checks the parameters when it first evaluates
    return density;
  } catch (const std::exception& refused) {
    *error = std::string(request.row->name) + ": no density for these parameters (" + refused.what() + ")";
    return std::nullopt;
  }
}

Histogram make_histogram(std::vector<double> sample, const Density& density, int bins) {
  Histogram histogram;
  if (sample.empty()) return histogram;
  std::sort(sample.begin(), sample.end());
  histogram.bins = empty_bins(sample, density.discrete, std::max(1, bins));
  std::vector<HistogramBin>& rows = histogram.bins;
  for (double x : sample) {
    auto row = std::upper_bound(rows.begin(), rows.end(), x,
                                [](double value, const HistogramBin& bin) { return value < bin.low; });
    if (row != rows.begin()) --row;
    ++row->observed;
  }
  if (!density.cdf) {
    histogram.expected_known = false;
    return histogram;
  }
  const double n = static_cast<double>(sample.size());
  try {
    for (size_t i = 0; i < rows.size(); ++i) {
      // For whole numbers a bin holds low to high - 1: F(high - 1) - F(low - 1).
      const double shift = density.discrete ? 1 : 0;
      const double below = i == 0 ? 0 : density.cdf(rows[i].low - shift);
      const double upto = i + 1 == rows.size() ? 1 : density.cdf(rows[i].high - shift);
      rows[i].expected = n * std::max(0.0, upto - below);
    }
  } catch (const std::exception& failed) {
    // Boost.Math gave up (a series or root search used up its iterations, or a value it refuses).
    for (HistogramBin& row : rows)
      row.expected = 0;
    histogram.expected_known = false;
    histogram.no_density =
        std::string("the distribution function cannot be evaluated here (") + failed.what() + ")";
    return histogram;
  }
  histogram.fit = chi_square(rows);
  return histogram;
}

std::string render_histogram(const Histogram& histogram, bool discrete, int width) {
  const bool expected = histogram.expected_known;
  double fullest = 1;
  for (const HistogramBin& bin : histogram.bins)
    fullest = std::max({fullest, static_cast<double>(bin.observed), expected ? bin.expected : 0.0});
  std::string text;
  for (size_t i = 0; i < histogram.bins.size(); ++i) {
    const HistogramBin& bin = histogram.bins[i];
    const std::string range = range_text(bin, discrete, i == 0, i + 1 == histogram.bins.size());
    char counts[64];
    if (expected) {
      std::snprintf(counts, sizeof counts, " %8lld  %10.1f", static_cast<long long>(bin.observed),
                    bin.expected);
    } else {
      std::snprintf(counts, sizeof counts, " %8lld  %10s", static_cast<long long>(bin.observed), "-");
    }
    char label[32];
    std::snprintf(label, sizeof label, "%12s ", range.c_str());
    const double marker = expected ? bin.expected / fullest * width : -1.0;  // -1: no marker
    text += label + bar(static_cast<double>(bin.observed) / fullest * width, marker, width) + counts + "\n";
  }
  char fit[160];
  if (!expected) {
    return text +
           "no density line: " + (histogram.no_density.empty() ? "none is known" : histogram.no_density) +
           "\n";
  }
  if (histogram.fit.degrees_of_freedom == 0) {
    std::snprintf(fit, sizeof fit, "chi-square: too few bins with 5 or more expected values for a test\n");
  } else {
    std::snprintf(fit, sizeof fit, "chi-square %.4g, %d degrees of freedom, p-value %.4g\n",
                  histogram.fit.statistic, histogram.fit.degrees_of_freedom, histogram.fit.p_value);
  }
  return text + fit;
}

}  // namespace qvcli
