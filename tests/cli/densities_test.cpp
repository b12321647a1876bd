// hist's densities against the samplers: every distribution of the table fits its Boost.Math density,
// and a density that is wrong, even slightly, is caught by the chi-square test.
#include "cli/densities.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace qvtest {
namespace {

// More parameters than the rows' examples: the other regions of the samplers.
const std::map<std::pair<std::string, size_t>, std::vector<std::vector<std::string>>> kMoreParameters = {
    {{"beta", 2}, {{"2", "2"}}},
    {{"binomial", 2}, {{"20", "0.1"}}},
    {{"chisquare", 1}, {{"0.5"}}},
    {{"poisson", 1}, {{"3"}, {"500"}}},
    {{"table", 1}, {{"0.5", "0.5"}}},
    {{"vonmises", 2}, {{"0", "1e-6"}, {"1", "2e6"}}},
    {{"noncentral_chisquare", 2}, {{"0.5", "2"}, {"3", "0"}}},
    {{"zipf", 1}, {{"1.5"}}},
};

std::vector<double> sample(const qvcli::DistributionRequest& request, uint64_t seed, int count) {
  qvalea::Stream stream("MT64", seed);
  std::vector<double> values;
  for (int i = 0; i < count; ++i)
    values.push_back(request.draw(stream));
  return values;
}

qvcli::DistributionRequest request(const std::string& name, const std::vector<std::string>& params) {
  std::string error;
  const std::optional<qvcli::DistributionRequest> parsed = qvcli::parse_distribution(name, params, &error);
  EXPECT_TRUE(parsed) << name << ": " << error;
  return *parsed;
}

qvcli::DistributionRequest example_request(const qvalea::DistributionRow& row) {
  qvcli::DistributionRequest example;
  example.row = &row;
  example.values.assign(row.example_values.begin(), row.example_values.end());
  example.list.assign(row.example_list.begin(), row.example_list.end());
  return example;
}

// With 40000 values and fixed seeds, a p-value below 1e-4 would be a real misfit (of the density or
// the sampler): a true density gives one about once in ten thousand.
TEST(Densities, EveryRowWithADensityFitsIt) {
  for (const qvalea::DistributionRow& row : qvalea::distribution_table()) {
    if (!qvcli::has_density(row)) continue;
    std::vector<qvcli::DistributionRequest> requests = {example_request(row)};
    const auto more = kMoreParameters.find({std::string(row.name), row.parameters.size()});
    if (more != kMoreParameters.end())
      for (const std::vector<std::string>& params : more->second)
        requests.push_back(request(std::string(row.name), params));
    for (const qvcli::DistributionRequest& wanted : requests) {
      const std::string label = std::string(row.name) + " " + ::testing::PrintToString(wanted.values) +
                                ::testing::PrintToString(wanted.list);
      std::string error;
      const std::optional<qvcli::Density> density = qvcli::density_of(wanted, &error);
      ASSERT_TRUE(density) << label << ": " << error;
      EXPECT_EQ(density->discrete, row.integral) << label;
      const qvcli::Histogram histogram = qvcli::make_histogram(sample(wanted, 11, 40000), *density, 20);
      EXPECT_GT(histogram.fit.degrees_of_freedom, 0) << label;
      EXPECT_GT(histogram.fit.p_value, 1e-4) << label << ": chi-square " << histogram.fit.statistic;
    }
  }
}

// The rows without a Boost.Math density against their known moments, with a fixed seed: von Mises's
// circular mean and mean resultant length I1(kappa) / I0(kappa), the means of zipf and logseries.
TEST(Densities, RowsWithoutADensityHaveTheirMoments) {
  const std::vector<double> angles = sample(request("vonmises", {"0.5", "2"}), 5, 100000);
  double sines = 0, cosines = 0;
  for (double x : angles) {
    sines += std::sin(x);
    cosines += std::cos(x);
  }
  EXPECT_NEAR(std::atan2(sines, cosines), 0.5, 0.01);
  EXPECT_NEAR(std::hypot(sines, cosines) / 100000, 1.590636854637329 / 2.279585302336067, 0.005);
  const struct {
    const char* name;
    std::vector<std::string> params;
    double mean;
    double tolerance;
  } cases[] = {
      {"logseries", {"0.6"}, -0.6 / (0.4 * std::log(0.4)), 0.02},
      {"zipf", {"3.5"}, 1.341487257250917 / 1.126733867317057, 0.015},  // zeta(2.5) / zeta(3.5)
  };
  for (const auto& c : cases) {
    const std::vector<double> values = sample(request(c.name, c.params), 5, 100000);
    double sum = 0;
    for (double x : values)
      sum += x;
    EXPECT_NEAR(sum / static_cast<double>(values.size()), c.mean, c.tolerance) << c.name;
  }
}

TEST(Densities, AWrongDensityGivesASmallPValue) {
  const struct {
    const char* drawn;
    std::vector<std::string> drawn_params;
    const char* density;
    std::vector<std::string> density_params;
  } cases[] = {
      {"normal", {"0", "1"}, "normal", {"0.05", "1"}},
      {"normal", {}, "t", {"30"}},
      {"poisson", {"10"}, "poisson", {"10.2"}},
      {"geometric", {"0.3"}, "negbinomial", {"0.3", "1"}},  // trials are not failures: off by one
      {"table", {"0.2", "0.3"}, "table", {"0.3", "0.2"}},
      {"gamma", {"2"}, "erlang", {"3"}},
  };
  for (const auto& c : cases) {
    std::string error;
    const std::optional<qvcli::Density> density =
        qvcli::density_of(request(c.density, c.density_params), &error);
    ASSERT_TRUE(density) << error;
    const qvcli::Histogram histogram =
        qvcli::make_histogram(sample(request(c.drawn, c.drawn_params), 11, 40000), *density, 20);
    EXPECT_LT(histogram.fit.p_value, 1e-6) << c.drawn << " against " << c.density;
  }
}

TEST(Densities, BinsCoverEveryValueAndMergeSmallOnes) {
  const qvcli::DistributionRequest coin = request("bernoulli", {"0.5"});
  std::string error;
  const qvcli::Histogram histogram =
      qvcli::make_histogram(sample(coin, 3, 1000), *qvcli::density_of(coin, &error), 20);
  ASSERT_EQ(histogram.bins.size(), 2u);  // one row a value
  EXPECT_EQ(histogram.bins[0].observed + histogram.bins[1].observed, 1000);
  EXPECT_DOUBLE_EQ(histogram.bins[0].expected, 500);
  EXPECT_EQ(histogram.fit.degrees_of_freedom, 1);
  // A value the density never gives merges into its neighbour: no division by zero.
  const qvcli::DistributionRequest certain = request("bernoulli", {"1"});
  const qvcli::Histogram impossible =
      qvcli::make_histogram({0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, *qvcli::density_of(certain, &error), 20);
  EXPECT_EQ(impossible.fit.degrees_of_freedom, 0);  // everything expected in one bin: no test
  const std::string text = qvcli::render_histogram(histogram, true, 30);
  EXPECT_NE(text.find("<=0 "), std::string::npos) << text;
  EXPECT_NE(text.find(">=1 "), std::string::npos) << text;
  EXPECT_NE(text.find("1 degrees of freedom, p-value "), std::string::npos) << text;
  // Parameters Boost.Math refuses are an error, not an exception.
  EXPECT_FALSE(qvcli::density_of(request("beta", {"-1", "2"}), &error));
  EXPECT_NE(error.find("beta: no density for these parameters"), std::string::npos) << error;
}

// Values where doubles are sparse, or spread over the whole range, still give at most the rows asked
// for (a row narrower than the spacing of doubles would never end).
TEST(Densities, FarAndWideValuesGetAtMostTheBinsAsked) {
  std::string error;
  const std::optional<qvcli::Density> poisson = qvcli::density_of(request("poisson", {"3"}), &error);
  const std::optional<qvcli::Density> normal = qvcli::density_of(request("normal", {}), &error);
  const struct {
    const qvcli::Density& density;
    std::vector<double> sample;
  } cases[] = {
      {*poisson, {2.2e66, 2.2e66, 2.2e66 + 1e51, 2.2e66 + 4e51}},
      {*poisson, {1e17, 1e17 + 16, 1e17 + 32}},
      {*normal, {-1.7e308, 0, 1.7e308}},
      {*normal, {-INFINITY, 1, 2, INFINITY}},
      {*normal, {INFINITY, INFINITY}},
      {*normal, {5, 5, 5}},
  };
  for (const auto& c : cases) {
    const qvcli::Histogram histogram = qvcli::make_histogram(c.sample, c.density, 7);
    EXPECT_GE(histogram.bins.size(), 1u);
    EXPECT_LE(histogram.bins.size(), 7u);
    int64_t counted = 0;
    for (const qvcli::HistogramBin& bin : histogram.bins)
      counted += bin.observed;
    EXPECT_EQ(counted, static_cast<int64_t>(c.sample.size()));
  }
}

// Ends the process when one case runs longer than its bound: a hang detector, not a timing test.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds bound) : bound_(bound), thread_([this] { watch(); }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  void start(std::string label) {
    std::lock_guard<std::mutex> lock(mutex_);
    label_ = std::move(label);
    ++case_number_;
    changed_.notify_all();
  }

 private:
  void watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!done_) {
      const uint64_t watched = case_number_;
      if (!changed_.wait_for(lock, bound_, [&] { return done_ || case_number_ != watched; })) {
        std::fprintf(stderr, "hist did not end within %lld s: %s\n", static_cast<long long>(bound_.count()),
                     label_.c_str());
        std::abort();
      }
    }
  }

  std::chrono::seconds bound_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string label_;
  uint64_t case_number_ = 0;
  bool done_ = false;
  std::thread thread_;
};

// What hist does for one request: values, the density with its bounded evaluations, the histogram
// (without its line where the density cannot be evaluated) and its text.
void run_hist_parts(const qvcli::DistributionRequest& wanted) {
  qvalea::Stream stream("MT64", 3);
  std::vector<double> values;
  try {
    for (int i = 0; i < 300; ++i) {
      const double x = wanted.draw(stream);
      if (!std::isnan(x)) values.push_back(x);
    }
  } catch (const qvalea::Error& error) {
    EXPECT_EQ(error.code(), qvalea::status::stream_repeats) << error.what();
  }
  // A sampler without values here (its parameters overflow it): the density is still evaluated, at
  // values about the mean of most distributions.
  if (values.empty()) values = {0.25, 0.5, 0.5, 1, 1, 2};
  std::string error;
  const std::optional<qvcli::Density> density = qvcli::density_of(wanted, &error);
  qvcli::Density shown;
  shown.discrete = wanted.row->integral;
  if (density) shown = *density;
  const qvcli::Histogram histogram = qvcli::make_histogram(values, shown, 20);
  EXPECT_FALSE(qvcli::render_histogram(histogram, shown.discrete, 50).empty());
}

// Every row at extreme values of each real parameter in turn (and of all at once): hist ends for each
// one inside the domain, with or without its density line.
TEST(Densities, HistEndsAtExtremeParametersOfEveryRow) {
  constexpr double kExtremes[] = {1e300, 1e-300, 4.9406564584124654e-324, 2.2250738585072009e-308, -1e300};
  Watchdog watchdog(std::chrono::seconds(60));
  int cases = 0;
  for (const qvalea::DistributionRow& row : qvalea::distribution_table()) {
    if (row.vector) continue;
    const qvcli::DistributionRequest example = example_request(row);
    for (double extreme : kExtremes) {
      for (size_t i = 0; i <= example.values.size(); ++i) {
        qvcli::DistributionRequest wanted = example;
        for (size_t j = 0; j < wanted.values.size(); ++j) {
          const bool real = row.parameters[j].kind == qvalea::ParameterKind::real;
          if (real && (i == j || i == wanted.values.size())) wanted.values[j] = extreme;
        }
        if (qvalea::parameter_problem(row, wanted.values, wanted.list)) continue;
        watchdog.start(std::string(row.name) + " " + ::testing::PrintToString(wanted.values));
        run_hist_parts(wanted);
        ++cases;
      }
    }
  }
  EXPECT_GT(cases, 100);
}

// Where Boost.Math cannot evaluate the distribution function, the histogram has no expected counts and
// says why; a row without a density says so as well.
TEST(Densities, AHistogramWithoutItsDensitySaysSo) {
  qvcli::Density none;
  const qvcli::Histogram plain = qvcli::make_histogram({1, 2, 2, 3}, none, 5);
  EXPECT_FALSE(plain.expected_known);
  EXPECT_NE(qvcli::render_histogram(plain, false, 30).find("no density line: none is known"),
            std::string::npos);
  qvcli::Density failing;
  failing.cdf = [](double) -> double { throw std::runtime_error("series did not converge"); };
  const qvcli::Histogram failed = qvcli::make_histogram({1, 2, 2, 3}, failing, 5);
  EXPECT_FALSE(failed.expected_known);
  const std::string text = qvcli::render_histogram(failed, false, 30);
  EXPECT_NE(text.find("cannot be evaluated here (series did not converge)"), std::string::npos) << text;
  EXPECT_EQ(text.find("┊"), std::string::npos) << text;
  std::string error;
  EXPECT_FALSE(qvcli::density_of(request("zipf", {"2"}), &error));
  EXPECT_NE(error.find("zipf: no density"), std::string::npos) << error;
}

}  // namespace
}  // namespace qvtest
