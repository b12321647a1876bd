// qvrand hist: draws values of a distribution and shows their histogram in the terminal, with the
// density (or mass) of the distribution marked on every row and a chi-square goodness of fit.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_common.h"
#include "cli/cmd_support.h"
#include "cli/densities.h"
#include "cli/draw_distributions.h"

namespace qvcli {
namespace {

// Draws a sample of one distribution into memory, sorts the values into bins and prints them as
// rows of bars next to the expected counts. run_hist checks the options, parses the distribution
// and looks for its density before it opens the stream. Missing values are counted apart and never
// reach the bins. A distribution without a density is still shown, with the reason passed along in
// place of the expected counts.
constexpr int64_t kDefaultCount = 10000;
constexpr int64_t kMostValues = 100000000;  // the sample is kept in memory: 800 MB at most
constexpr int kDefaultBins = 20;
constexpr int kMostBins = 200;
constexpr int kBarWidth = 50;

// The help texts spell out the default and largest counts and the default number of bins, so they
// have to change together with the constants above.
constexpr CommandOption kHistOwnOptions[] = {
    {"n", "COUNT", "number of values drawn (default 10000, at most 10^8)"},
    {"bins", "B", "number of rows (default 20; discrete values get one row each where they fit)"},
};
constexpr auto kHistOptions = join_options(kStreamOptions, kHistOwnOptions);

constexpr const char* kHistUsage =
    "hist [--method M] [--seed S] [-n N] [--bins B] DIST [PARAM...]\n\n"
    "Draws N values of the distribution DIST (as 'qvrand draw' takes it) and shows their histogram, one\n"
    "row a bin: the bin's values, a bar of their count, the count the distribution expects marked on it\n"
    "(┊, or ▓ inside the bar), and both counts. The first and last rows take everything below and above\n"
    "them. A last line gives Pearson's chi-square over the bins (merged to at least 5 expected values),\n"
    "its degrees of freedom and its p-value: a small p-value says the values do not follow the density.\n"
    "Where Boost.Math has no density for DIST, or cannot evaluate it for these parameters within its\n"
    "iteration limits, the histogram is shown without the expected counts and says so.";

// Returns the fallback when the option is absent and nothing when its value is unusable, so an
// empty result always means a mistake to report. For --bins, leaving it out gives 20, while 0, 201
// and 'x' each give nothing.
std::optional<int64_t> whole_option(const CommandLine& line, const char* name, int64_t fallback,
                                    int64_t least, int64_t most) {
  const std::optional<std::string> text = line.value(name);
  if (!text) return fallback;
  const std::optional<int64_t> value = parse_integer(*text);
  if (!value || *value < least || *value > most) return std::nullopt;
  return value;
}

int run_hist(const CommandLine& line) {
  const Command& hist = line.command();
  const std::optional<int64_t> count = whole_option(line, "n", kDefaultCount, 1, kMostValues);
  if (!count) return usage_error(hist, "-n needs a whole number from 1 to " + std::to_string(kMostValues));
  const std::optional<int64_t> bins = whole_option(line, "bins", kDefaultBins, 1, kMostBins);
  if (!bins) return usage_error(hist, "--bins needs a whole number from 1 to " + std::to_string(kMostBins));
  const std::vector<std::string>& positional = line.positional();
  if (positional.empty()) return usage_error(hist, "hist needs a distribution and its parameters");
  const std::vector<std::string> params(positional.begin() + 1, positional.end());
  std::string error;
  const std::optional<DistributionRequest> request = parse_distribution(positional.front(), params, &error);
  if (!request) return usage_error(hist, error);
  if (request->row->vector)
    return usage_error(hist, positional.front() + " draws vectors: hist shows one value at a time");
  std::string no_density;
  // A missing density is not an error: the reason is kept in no_density and handed to the
  // histogram further down.
  const std::optional<Density> density = density_of(*request, &no_density);

  int exit_code = kExitOk;
  std::optional<qvalea::Stream> stream = open_stream(line, &exit_code);
  if (!stream) return exit_code;
  std::vector<double> sample;
  // The count is known to lie between 1 and kMostValues. Reserving it all at once avoids regrowing
  // the vector, which would briefly hold two copies of a large sample.
  sample.reserve(static_cast<size_t>(*count));
  int64_t missing = 0;
  try {
    for (int64_t i = 0; i < *count; ++i) {
      const double value = request->draw(*stream);
      // NaN is the missing value. It compares with nothing, so it has no place in any bin.
      if (std::isnan(value)) {
        ++missing;
      } else {
        sample.push_back(value);
      }
    }
  } catch (const qvalea::Error& refused) {
    if (refused.code() == qvalea::status::parameter_outside_domain) return usage_error(hist, refused.what());
    print_error(refused.what());
    return kExitFailure;
  }
  // At least one value was drawn, so an empty sample means that every one was missing. Stopping
  // here also means make_histogram gets at least one value.
  if (sample.empty()) {
    print_error(positional.front() + " gave the missing value every time: it does not take these parameters");
    return kExitFailure;
  }
  // Without a density only the discrete flag is set, taken from the distribution's table row. A
  // density that was found replaces the whole object, flag included.
  Density shown;
  shown.discrete = request->row->integral;
  if (density) shown = *density;
  // The sample is moved away here and must not be read afterwards.
  Histogram histogram = make_histogram(std::move(sample), shown, static_cast<int>(*bins));
  if (!density) histogram.no_density = no_density;
  std::FILE* out = console().out;
  std::fprintf(out, "%12s %-*s %8s  %10s\n", "values", kBarWidth + 1, "count", "observed", "expected");
  const std::string text = render_histogram(histogram, shown.discrete, kBarWidth);
  // The text goes out as plain bytes, so a percent sign in it is not taken for a format.
  std::fwrite(text.data(), 1, text.size(), out);
  // If 3 of 100 values were missing, the rows above add up to 97 and this line accounts for the
  // rest.
  if (missing > 0)
    std::fprintf(out, "%lld of the values were the missing value and are left out\n",
                 static_cast<long long>(missing));
  return kExitOk;
}

}  // namespace
}  // namespace qvcli

QVRAND_COMMAND(hist, 35, "show a histogram of a distribution's values with its density and a fit test",
               qvcli::kHistUsage, qvcli::kHistOptions, qvcli::run_hist);
