// The distributions behind `qvrand draw`: names, parameter parsing, usage errors, the printed
// format, and the array form giving what the scalar form gives.
#include "cli/draw_distributions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "api/stream_access.h"
#include "qvalea/distributions.hpp"
#include "stream/rng_stream.h"

namespace qvtest {
namespace {

using qvcli::draw_distribution;
using qvcli::is_distribution;
using qvcli::print_distribution_usage;

// Reads the whole file from its start and closes it. A file made by std::tmpfile disappears when
// closed, so the handle is dead after this call and each file can be read back only once.
std::string read_back(std::FILE* out) {
  std::rewind(out);
  std::string text;
  // The character is kept as an int so that EOF stays distinct from the byte 0xFF, which binary
  // output may well contain.
  for (int c; (c = std::fgetc(out)) != EOF;)
    text.push_back(static_cast<char>(c));
  std::fclose(out);
  return text;
}

// The stream lives as long as the test, so a second run() draws on from where the first one
// stopped. Tests that compare two runs must therefore call seed() with the same number before each
// of them.
class DrawCommand : public ::testing::Test {
 protected:
  // Runs the command's distribution part and returns its status and what it printed.
  int run(const std::string& what, const std::vector<std::string>& params, int64_t count, bool fill,
          std::string* printed, qvcli::OutputFormat format = qvcli::OutputFormat::text) {
    // Each run gets its own temporary file, so the printed text holds this run's output alone and
    // replaces what an earlier run left in the caller's string.
    std::FILE* out = std::tmpfile();
    const int status = draw_distribution(stream_, what, params, count, fill, out, format);
    *printed = read_back(out);
    return status;
  }
  // A fresh stream of the same seed.
  void seed(uint64_t seed) { stream_ = qvalea::Stream("MT64", seed); }
  qvalea::Stream& stream() { return stream_; }

  qvalea::Stream stream_{"MT64", 1};
};

// One valid parameter set for each name, all in the form without location and scale. Two tests
// walk this list, so a distribution left out of it would go unchecked by both.
const std::vector<std::pair<std::string, std::vector<std::string>>> kEveryDistribution = {
    {"bernoulli", {"0.3"}},
    {"beta", {"0.5", "3"}},
    {"binomial", {"1000", "0.5"}},
    {"cauchy", {}},
    {"chisquare", {"3"}},
    {"erlang", {"3"}},
    {"exponential", {}},
    {"f", {"6", "8"}},
    {"gamma", {"0.5"}},
    {"geometric", {"0.2"}},
    {"hypergeometric", {"50", "20", "10"}},
    {"lognormal", {}},
    {"negbinomial", {"0.3", "2.5"}},
    {"normal", {}},
    {"poisson", {"30.5"}},
    {"table", {"0.2", "0.3", "0.4"}},
    {"t", {"3"}},
    {"triangular", {"0.3"}},
    {"uniform", {}},
    {"weibull", {"1.5", "2"}},
};

TEST_F(DrawCommand, KnowsTheTwentyNames) {
  for (const auto& [name, params] : kEveryDistribution)
    EXPECT_TRUE(is_distribution(name)) << name;
  // Names must match exactly: the empty name, another case, a trailing blank and an extra digit
  // are all refused.
  for (const char* name : {"", "Normal", "normal ", "poisson2"}) {
    EXPECT_FALSE(is_distribution(name)) << name;
  }
  // The C++ names are accepted as well.
  for (const char* name : {"chi_square", "neg_binomial"})
    EXPECT_TRUE(is_distribution(name)) << name;
}

TEST_F(DrawCommand, TheArrayFormPrintsWhatTheScalarFormPrints) {
  for (const auto& [name, params] : kEveryDistribution) {
    std::string scalar, filled;
    // Both forms start from the same seed, so equal text means that the array form uses the
    // stream's numbers in the same order as the scalar form does.
    seed(77);
    EXPECT_EQ(run(name, params, 7, false, &scalar), 0) << name;
    seed(77);
    EXPECT_EQ(run(name, params, 7, true, &filled), 0) << name;
    EXPECT_EQ(filled, scalar) << name;
    EXPECT_EQ(std::count(scalar.begin(), scalar.end(), '\n'), 7) << name;
    // After both runs the record's fill_array is null, so the command leaves nothing set there for
    // a later draw on this stream to find.
    EXPECT_EQ(qvalea::StreamAccess::record(stream())->fill_array, nullptr);
  }
}

TEST_F(DrawCommand, PrintsSeventeenDigitsAndNaNAsNan) {
  std::string printed;
  std::FILE* out = std::tmpfile();
  // 0.1 has no exact double and shows all seventeen significant digits, while 0.25 is exact and
  // prints without padding zeros.
  qvcli::write_variate(out, 0.1, qvcli::OutputFormat::text);
  qvcli::write_variate(out, 0.25, qvcli::OutputFormat::text);
  EXPECT_EQ(read_back(out), "0.10000000000000001\n0.25\n");
  // A parameter that parses but lies outside the distribution's range is not a usage error: the
  // status is 0 and each requested value prints as nan. A probability of 2 asked for twice gives
  // two such lines.
  EXPECT_EQ(run("bernoulli", {"2"}, 2, false, &printed), 0);
  EXPECT_EQ(printed, "nan\nnan\n");
  EXPECT_EQ(run("gamma", {"nan"}, 1, true, &printed), 0);
  EXPECT_EQ(printed, "nan\n");
  // The lowest 32-bit integer still passes the whole-number check, so it reaches the sampler,
  // which answers a negative n with NaN.
  EXPECT_EQ(run("binomial", {"-2147483648", "0.5"}, 1, false, &printed), 0);
  EXPECT_EQ(printed, "nan\n");
  // 1e999 is too large for a double, yet it counts as a number here and ends as nan rather than as
  // a usage error.
  EXPECT_EQ(run("poisson", {"1e999"}, 1, false, &printed), 0);
  EXPECT_EQ(printed, "nan\n");
}

TEST_F(DrawCommand, ACountBelowOnePrintsNothing) {
  std::string printed;
  for (bool fill : {false, true}) {
    EXPECT_EQ(run("normal", {}, 0, fill, &printed), 0);
    EXPECT_EQ(run("exponential", {}, -5, fill, &printed), 0);
    EXPECT_EQ(printed, "");
  }
}

TEST_F(DrawCommand, UsageErrorsReturnTwoWithAMessage) {
  // The whole-number cases fail for different reasons under one message: 1.5 has a fraction,
  // 3000000000 is above the 32-bit limit of 2147483647, and the last one does not even fit 64
  // bits. A leading blank or a trailing letter also spoils a number, since the entire text has to
  // parse.
  const struct {
    std::string what;
    std::vector<std::string> params;
    const char* message_part;
  } cases[] = {
      {"nosuch", {}, "unknown distribution 'nosuch'"},
      {"normal", {"1"}, "normal takes 0 parameters"},
      {"beta", {"1"}, "beta takes 2 parameters (a b), got 1"},
      {"hypergeometric", {"1", "2"}, "(N K n)"},
      {"gamma", {"abc"}, "shape is not a number: 'abc'"},
      {"gamma", {""}, "shape is not a number"},
      {"gamma", {" 1"}, "shape is not a number"},
      {"weibull", {"1", "2x"}, "scale is not a number: '2x'"},
      {"binomial", {"1.5", "0.5"}, "n must be a whole number"},
      {"binomial", {"3000000000", "0.5"}, "n must be a whole number"},
      {"hypergeometric", {"5", "2", "-99999999999999999999"}, "n must be a whole number"},
      {"table", {}, "table takes one or more probabilities"},
      {"table", {"0.5", "x"}, "probability 2 is not a number: 'x'"},
  };
  for (const auto& c : cases) {
    std::string printed;
    // The message goes to stderr and not to the output file, so it has to be captured apart from
    // what run() returns.
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(c.what, c.params, 3, false, &printed), 2) << c.what;
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find(c.message_part), std::string::npos) << message;
    // Three values were asked for and none appears, so the parameters are checked before the first
    // value is written.
    EXPECT_EQ(printed, "");
  }
}

TEST_F(DrawCommand, UsageListsEveryDistributionWithItsParameters) {
  std::FILE* out = std::tmpfile();
  print_distribution_usage(out);
  const std::string text = read_back(out);
  EXPECT_NE(text.find("  hypergeometric N K n\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  normal\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  table p1 p2 ...\n"), std::string::npos) << text;
  // One line for each distribution and no heading; a header or a wrapped line would break this
  // count.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'),
            static_cast<std::ptrdiff_t>(qvalea::kDistributionCount));
}

TEST_F(DrawCommand, LocationAndScaleFormsByParameterCount) {
  std::string scaled, standard;
  // A mean of 0 and a deviation of 1 must give the very digits of the form without parameters, so
  // scaling may neither use up extra random numbers nor round differently in this case.
  seed(5);
  EXPECT_EQ(run("normal", {"0", "1"}, 4, false, &scaled), 0);
  seed(5);
  EXPECT_EQ(run("normal", {}, 4, false, &standard), 0);
  EXPECT_EQ(scaled, standard);
  testing::internal::CaptureStderr();
  // One parameter fits neither the form with none nor the form with two, and the message names
  // both.
  EXPECT_EQ(run("normal", {"1"}, 1, false, &scaled), 2);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("normal takes 0 parameters, or 2 (mean sd), got 1"),
            std::string::npos);
  testing::internal::CaptureStderr();
  // A negative scale is a usage error with status 2, unlike the out-of-range shape parameters
  // above, which print nan.
  EXPECT_EQ(run("exponential", {"-1"}, 1, true, &scaled), 2);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("scale must be finite and at least 0"),
            std::string::npos);
  EXPECT_EQ(scaled, "");

  std::FILE* out = std::tmpfile();
  qvcli::print_scaled_usage(out);
  const std::string text = read_back(out);
  for (const char* line : {"  normal mean sd\n", "  lognormal mu sigma\n", "  exponential scale\n",
                           "  gamma shape scale\n", "  uniform low high\n"})
    EXPECT_NE(text.find(line), std::string::npos) << text;
  // Exactly five distributions have a second form, and each takes one line.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5);
}

TEST_F(DrawCommand, WholeParametersInExponentForm) {
  std::string exponent, digits;
  seed(9);
  // What counts is the value and not the spelling: 1e3 is the whole number 1000, while 1.5e0 below
  // is still 1.5 and is refused.
  EXPECT_EQ(run("binomial", {"1e3", "0.5"}, 3, false, &exponent), 0);
  seed(9);
  EXPECT_EQ(run("binomial", {"1000", "0.5"}, 3, false, &digits), 0);
  EXPECT_EQ(exponent, digits);
  testing::internal::CaptureStderr();
  EXPECT_EQ(run("binomial", {"1.5e0", "0.5"}, 1, false, &exponent), 2);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("n must be a whole number"), std::string::npos);
}

TEST_F(DrawCommand, BinaryFormatWritesEightBytesPerValue) {
  std::string binary, text;
  seed(2);
  EXPECT_EQ(run("gamma", {"3"}, 5, true, &binary, qvcli::OutputFormat::binary), 0);
  seed(2);
  EXPECT_EQ(run("gamma", {"3"}, 5, true, &text), 0);
  // Five values of eight bytes make 40, which leaves no room for separators or line ends.
  ASSERT_EQ(binary.size(), 40u);
  double first;
  // The loop runs from the last byte to the first, so binary[0] ends up in the lowest eight bits.
  // This fixes the format as little-endian whatever the byte order of the machine running the
  // test.
  uint64_t bits = 0;
  for (int b = 7; b >= 0; --b)
    bits = bits << 8 | static_cast<unsigned char>(binary[b]);
  std::memcpy(&first, &bits, sizeof first);
  // Seventeen significant digits are enough to recover a double exactly, so the two formats can be
  // compared with plain equality.
  EXPECT_EQ(first, std::stod(text.substr(0, text.find('\n'))));
}

}  // namespace
}  // namespace qvtest
