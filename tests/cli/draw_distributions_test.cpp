// The distributions behind `qvrand draw`: names, parameter parsing, usage errors, the printed
// format, and the array form giving what the scalar form gives.
#include "cli/draw_distributions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "api/stream_access.h"
#include "qvalea/distributions.hpp"
#include "stream/rng_stream.h"
#include "support/file_contents.h"

namespace qvtest {
namespace {

using qvcli::draw_distribution;
using qvcli::is_distribution;
using qvcli::print_distribution_usage;

// Takes over the open file: it returns the whole text and closes the handle, so the caller must
// not use it again.
std::string read_back(std::FILE* out) {
  std::string text = qvtest::contents(out);
  std::fclose(out);
  return text;
}

// The fixture holds one stream whose state moves on from run to run. GoogleTest builds a new
// fixture for each test, so tests do not see each other's draws, but two runs inside one test give
// the same values only if seed() is called with the same number before both.
class DrawCommand : public ::testing::Test {
 protected:
  // Runs the command's distribution part and returns its status and what it printed.
  int run(const std::string& what, const std::vector<std::string>& params, int64_t count, bool fill,
          std::string* printed, qvcli::OutputFormat format = qvcli::OutputFormat::text) {
    std::FILE* out = qvtest::temporary_file();
    // The text is read back whatever the status is, so a failed run replaces what an earlier run
    // left in printed instead of keeping it.
    const int status = draw_distribution(stream_, what, params, count, fill, out, format);
    *printed = read_back(out);
    return status;
  }
  // A fresh stream of the same seed.
  void seed(uint64_t seed) { stream_ = qvalea::Stream("MT64", seed); }
  qvalea::Stream& stream() { return stream_; }

  qvalea::Stream stream_{"MT64", 1};
};

// Seventeen significant digits bring a double back unchanged when the text is parsed, so
// parameters passed as text lose nothing. The longest result, such as -1.7976931348623157e+308,
// has 24 characters and fits the buffer.
std::string number_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// Every row of the table as qvrand takes it: its name and its example parameters as text.
std::vector<std::string> example_parameters(const qvalea::DistributionRow& row) {
  std::vector<std::string> params;
  // Scalar parameters come before the list, the order in which the command reads them: multinomial
  // takes n first and then its pvals.
  for (double value : row.example_values)
    params.push_back(number_text(value));
  for (double value : row.example_list)
    params.push_back(number_text(value));
  return params;
}

TEST_F(DrawCommand, EveryRowIsReachedByItsNamesAndParameterCount) {
  for (const qvalea::DistributionRow& row : qvalea::distribution_table()) {
    // The count tells rows of one name apart: normal has a row without parameters and one with loc
    // and scale.
    const size_t count = example_parameters(row).size();
    for (std::string_view name : {row.name, row.cpp_name, row.numpy_name}) {
      // A row may have no name in one of the three columns, and the empty string must not count as
      // a distribution.
      if (name.empty()) continue;
      EXPECT_TRUE(is_distribution(name)) << name;
      if (name == row.name) {
        // The addresses are compared, so the lookup has to return this very row of the table and
        // not another one with the same name.
        EXPECT_EQ(qvalea::find_table_row(name, count), &row) << name << " with " << count;
      }
      if (name == row.numpy_name) {
        EXPECT_EQ(qvalea::find_numpy_row(name), &row) << name;
      }
    }
  }
  // Names match exactly: the empty name, another case, a trailing blank and an added digit are
  // refused.
  for (const char* name : {"", "Normal", "normal ", "poisson2"})
    EXPECT_FALSE(is_distribution(name)) << name;
}

TEST_F(DrawCommand, TheArrayFormPrintsWhatTheScalarFormPrints) {
  for (const qvalea::DistributionRow& row : qvalea::distribution_table()) {
    const std::string name(row.name);
    const std::vector<std::string> params = example_parameters(row);
    SCOPED_TRACE(name + " " + ::testing::PrintToString(params));
    std::string scalar, filled;
    // Both runs start from the same seed. Without the second seeding the array form would go on
    // where the scalar form stopped and print other values.
    seed(77);
    EXPECT_EQ(run(name, params, 7, false, &scalar), 0);
    seed(77);
    EXPECT_EQ(run(name, params, 7, true, &filled), 0);
    EXPECT_EQ(filled, scalar);
    // Seven draws give seven lines for vector rows too, since a vector stays on one line.
    EXPECT_EQ(std::count(scalar.begin(), scalar.end(), '\n'), 7);
    // The example parameters must give real values; two outputs made of nan would otherwise
    // compare equal and prove nothing.
    EXPECT_EQ(scalar.find("nan"), std::string::npos);
    // Once the run is over, the stream's record must hold no array pointer, or a later draw could
    // refer to a buffer of the finished run.
    EXPECT_EQ(qvalea::StreamAccess::record(stream())->fill_array, nullptr);
  }
}

// qvrand prints what the C++ face draws for the same row, stream and parameters.
TEST_F(DrawCommand, EveryRowPrintsWhatQvaleaDrawGives) {
  for (const qvalea::DistributionRow& row : qvalea::distribution_table()) {
    // The parameter count is part of the trace because the name alone does not identify a row.
    SCOPED_TRACE(std::string(row.name) + "/" + std::to_string(row.parameters.size()));
    std::string printed;
    seed(31);
    ASSERT_EQ(run(std::string(row.name), example_parameters(row), 4, false, &printed), 0);
    // A second stream of the same method and seed, apart from the fixture's, so the expected draws
    // start from the state the command started from.
    qvalea::Stream same("MT64", 31);
    const std::vector<double> values(row.example_values.begin(), row.example_values.end());
    std::string expected;
    for (int i = 0; i < 4; ++i) {
      // A vector row yields as many components as its example list has entries, a scalar row one
      // value.
      std::vector<double> draw(row.vector ? row.example_list.size() : 1);
      if (row.vector) {
        qvalea::fill(same, row, draw, values, row.example_list);
      } else {
        draw[0] = qvalea::draw(same, row, values, row.example_list);
      }
      // Components are parted by a blank and the last one ends the line, so three components read
      // "a b c" and a newline.
      for (size_t j = 0; j < draw.size(); ++j)
        expected += number_text(draw[j]) + (j + 1 == draw.size() ? "\n" : " ");
    }
    EXPECT_EQ(printed, expected);
  }
}

TEST_F(DrawCommand, PrintsSeventeenDigitsAndVectorsOnOneLine) {
  std::string printed;
  std::FILE* out = qvtest::temporary_file();
  // The double nearest to 0.1 shows its rounding at seventeen digits, while 0.25 is exact in
  // binary and prints without trailing zeros.
  qvcli::write_variate(out, 0.1, qvcli::OutputFormat::text);
  qvcli::write_variate(out, 0.25, qvcli::OutputFormat::text);
  qvcli::write_variate(out, std::nan(""), qvcli::OutputFormat::text);
  EXPECT_EQ(read_back(out), "0.10000000000000001\n0.25\nnan\n");
  EXPECT_EQ(run("multinomial", {"20", "0.2", "0.3", "0.5"}, 2, false, &printed), 0);
  // Two draws must give two lines. The scan below skips newlines like blanks, so it could not tell
  // whether a vector was split over lines.
  ASSERT_EQ(std::count(printed.begin(), printed.end(), '\n'), 2) << printed;
  int a, b, c;
  ASSERT_EQ(std::sscanf(printed.c_str(), "%d %d %d", &a, &b, &c), 3) << printed;
  // The components of a multinomial draw add up to its n, here 20.
  EXPECT_EQ(a + b + c, 20);
}

// A lenient stream does what the host does: the sampler's missing value, printed as nan.
TEST_F(DrawCommand, ALenientStreamPrintsTheMissingValueForParametersOutsideTheDomain) {
  stream_ = qvalea::Stream(qvalea::StreamOptions{"MT64", qvalea::Number(1), {}, 0, true});
  std::string printed;
  // The status is 0 although p lies above 1; with the fixture's own stream a parameter outside the
  // domain ends in status 2 and a message.
  EXPECT_EQ(run("bernoulli", {"2"}, 2, false, &printed), 0);
  EXPECT_EQ(printed, "nan\nnan\n");
  // The text nan is parsed as a number, unlike abc, and so reaches the sampler, here through the
  // array form.
  EXPECT_EQ(run("gamma", {"nan"}, 1, true, &printed), 0);
  EXPECT_EQ(printed, "nan\n");
  EXPECT_EQ(run("binomial", {"-2147483648", "0.5"}, 1, false, &printed), 0);
  EXPECT_EQ(printed, "nan\n");
  EXPECT_EQ(run("zipf", {"0.5"}, 1, false, &printed), 0);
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
  // The message is searched for this part, so a case needs to spell out just the piece that
  // matters to it.
  const struct {
    std::string what;
    std::vector<std::string> params;
    const char* message_part;
  } cases[] = {
      {"nosuch", {}, "unknown distribution 'nosuch'"},
      {"normal", {"1", "2", "3"}, "normal takes 0 parameters, or 2 ([loc=0] [scale=1]), got 3"},
      {"beta", {"1"}, "beta takes 2 parameters (a b), got 1"},
      {"hypergeometric", {"1", "2"}, "(N K n)"},
      {"gamma", {"abc"}, "shape is not a number: 'abc'"},
      {"gamma", {""}, "shape is not a number"},
      {"gamma", {" 1"}, "shape is not a number"},
      {"weibull", {"1", "2x"}, "scale is not a number: '2x'"},
      {"table", {}, "table takes 1 or more parameters (p1 p2 ...)"},
      {"table", {"0.5", "x"}, "p1 p2 ... value 2 is not a number: 'x'"},
      // Outside the domain: the parameter named, with what it must be.
      {"binomial", {"1.5", "0.5"}, "binomial: n must be a whole number from 0 to 2147483647, not 1.5"},
      {"binomial", {"3000000000", "0.5"}, "n must be a whole number"},
      {"binomial", {"10", "1.5"}, "binomial: p must be from 0 to 1, not 1.5"},
      {"hypergeometric", {"5", "2", "-99999999999999999999"}, "n must be a whole number from 0 to N"},
      {"poisson", {"-3"}, "poisson: lam must be from 0 to 1.2e305, not -3"},
      {"gamma", {"-1"}, "gamma: shape must be finite and at least 0, not -1"},
      {"triangular", {"2"}, "triangular: c must be from 0 to 1, not 2"},
      {"table", {"0.5", "0.6"}, "table: p1 p2 ... must add up to at most 1"},
      {"normal", {"0", "-1"}, "normal: scale must be finite and at least 0, not -1"},
      {"zipf", {"1"}, "zipf: a must be above 1, not 1"},
      {"dirichlet", {"1", "0"}, "dirichlet: alpha must all be finite and above 0"},
      {"multinomial", {"5", "0.7", "0.6", "0.1"}, "pvals must add up to at most 1 without the last"},
  };
  for (const auto& c : cases) {
    std::string printed;
    // GoogleTest allows one capture of stderr at a time, so each capture is ended before the next
    // one starts.
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(c.what, c.params, 3, false, &printed), 2) << c.what;
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find(c.message_part), std::string::npos) << message;
    // Three values were asked for and none is written: the parameters are checked before the first
    // draw is printed.
    EXPECT_EQ(printed, "");
    // Also when nothing is drawn.
    testing::internal::CaptureStderr();
    // A count of 0 does not skip the check of name and parameters.
    EXPECT_EQ(run(c.what, c.params, 0, true, &printed), 2) << c.what;
    testing::internal::GetCapturedStderr();
  }
}

TEST_F(DrawCommand, UsageListsEveryRowWithItsParameters) {
  std::FILE* out = qvtest::temporary_file();
  print_distribution_usage(out);
  const std::string text = read_back(out);
  for (const char* line : {"  hypergeometric N K n\n", "  normal\n", "  normal [loc=0] [scale=1]\n",
                           "  table p1 p2 ...\n", "  multinomial n pvals...\n"})
    EXPECT_NE(text.find(line), std::string::npos) << text;
  // One line per row and no heading: normal, with two rows, takes two lines.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'),
            static_cast<std::ptrdiff_t>(qvalea::distribution_table().size()));
}

TEST_F(DrawCommand, LocationAndScaleFormsByParameterCount) {
  std::string scaled, standard, defaults;
  seed(5);
  EXPECT_EQ(run("normal", {"0", "1"}, 4, false, &scaled), 0);
  seed(5);
  EXPECT_EQ(run("normal", {}, 4, false, &standard), 0);
  seed(5);
  // One parameter sets loc and leaves scale at its default 1, so this equals both the full form
  // and the form without parameters.
  EXPECT_EQ(run("normal", {"0"}, 4, false, &defaults), 0);
  EXPECT_EQ(scaled, standard);
  EXPECT_EQ(defaults, standard);
  testing::internal::CaptureStderr();
  EXPECT_EQ(run("exponential", {"-1"}, 1, true, &scaled), 2);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("scale must be finite and at least 0"),
            std::string::npos);
  // The text of the earlier normal run is gone, since the failing run printed nothing.
  EXPECT_EQ(scaled, "");
}

TEST_F(DrawCommand, WholeParametersInExponentForm) {
  std::string exponent, digits;
  seed(9);
  // Whether a parameter is whole is judged by its value and not its spelling: 1e3 is 1000 and
  // passes, 1.5e0 is 1.5 and is refused.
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
  // Five values of eight bytes make 40, with no separators or header. The check must stop the
  // test, because the loop below indexes the first eight bytes.
  ASSERT_EQ(binary.size(), 40u);
  double first;
  uint64_t bits = 0;
  // Going from byte 7 down to byte 0 puts the first byte lowest, which reads little-endian data
  // correctly whatever the byte order of the host.
  for (int b = 7; b >= 0; --b)
    bits = bits << 8 | static_cast<unsigned char>(binary[b]);
  std::memcpy(&first, &bits, sizeof first);
  // Exact equality is right here, because the text form carries seventeen digits.
  EXPECT_EQ(first, std::stod(text.substr(0, text.find('\n'))));
}

}  // namespace
}  // namespace qvtest
