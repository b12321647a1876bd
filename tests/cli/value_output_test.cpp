// cli/value_output.cpp: doubles as text through std::to_chars give printf's characters for every
// number of significant digits, on values spread over the whole range of bit patterns and on the
// edges (subnormals, the largest, negative zero, integers, infinities, NaN).
#include "cli/value_output.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/file_contents.h"

namespace qvtest {
namespace {

// NaN is spelled out by hand because printf may write it with a sign, depending on the platform.
// At 17 digits a double takes at most 24 characters.
std::string printf_text(double value, int digits) {
  if (std::isnan(value)) return "nan";
  char text[64];
  std::snprintf(text, sizeof text, "%.*g", digits, value);
  return text;
}

std::vector<double> edge_values() {
  using limits = std::numeric_limits<double>;
  // Some entries sit where the notation changes: 1e-4 is written plainly by %g and 1e-5 with an
  // exponent, and 999999.5 at 6 digits rounds up to 1e+06. The literal 9007199254740993.0 is not
  // representable and becomes 9007199254740992.
  std::vector<double> values = {0.0,
                                -0.0,
                                1.0,
                                -1.0,
                                0.1,
                                1.0 / 3,
                                2.0 / 3,
                                0.5,
                                1e-5,
                                1e-4,
                                123456.5,
                                999999.5,
                                9999995.0,
                                1e15,
                                1e16,
                                1e17,
                                9007199254740993.0,
                                limits::max(),
                                -limits::max(),
                                limits::min(),
                                limits::denorm_min(),
                                -limits::denorm_min(),
                                limits::min() - limits::denorm_min(),
                                limits::epsilon(),
                                limits::infinity(),
                                -limits::infinity(),
                                limits::quiet_NaN(),
                                -limits::quiet_NaN()};
  // The range runs past both ends of double on purpose: the lowest powers come out as 0 and the
  // highest as infinity.
  for (int exponent = -330; exponent <= 310; ++exponent)
    values.push_back(std::pow(10.0, exponent));
  // Powers below -1022 are subnormal; -1074 is the smallest double above zero.
  for (int power = -1074; power <= 1023; power += 7)
    values.push_back(std::ldexp(1.0, power));
  for (int64_t whole = -1000; whole <= 1000; whole += 7)
    values.push_back(static_cast<double>(whole));
  return values;
}

TEST(FormatDouble, WritesWhatPrintfWritesForEveryPrecision) {
  std::vector<double> values = edge_values();
  // A fixed seed makes this generator give the same bit patterns in each run, so a mismatch can be
  // reproduced.
  std::mt19937_64 bits(20270103);
  for (int i = 0; i < 200000; ++i)
    values.push_back(std::bit_cast<double>(bits()));  // every exponent, subnormals and NaNs among them
  // Random bit patterns are mostly huge or tiny numbers; these add values of everyday size.
  std::uniform_real_distribution<double> unit(-1000, 1000);
  for (int i = 0; i < 50000; ++i)
    values.push_back(unit(bits));
  for (int digits = 1; digits <= qvcli::kAllDigits; ++digits) {
    int mismatches = 0;
    // After five mismatches the rest of this precision is skipped, which keeps a broken format
    // from flooding the log.
    for (size_t i = 0; i < values.size() && mismatches < 5; ++i) {
      // Every value at 17 and 6 digits, gsl-randist's; a share of them at the others.
      if (digits != 17 && digits != 6 && i % 8 != 0) continue;
      const double value = values[i];
      const std::string expected = printf_text(value, digits);
      const std::string written = qvcli::double_text(value, digits);
      if (written != expected) ++mismatches;
      // The bits are shown too, since texts of few digits do not identify the value.
      EXPECT_EQ(written, expected) << "digits " << digits << ", bits " << std::bit_cast<uint64_t>(value);
    }
  }
}

TEST(BlockOutput, WritesItsValuesInOrderAsTheSingleWritesDo) {
  std::FILE* file = qvtest::temporary_file();
  ASSERT_NE(file, nullptr);
  std::string expected;
  {
    // The digits apply while this object lives. It is declared before the output and so outlasts
    // it, and the output's end must deliver the last block, as no flush is called.
    const qvcli::TextDigits six(6);
    qvcli::BlockOutput output(file);
    for (int i = 0; i < 300000; ++i) {  // several blocks
      // The exponent runs from -100 to 99, so both plain and exponent notation occur.
      const double value = std::ldexp(static_cast<double>(i) * 0.37, i % 200 - 100);
      output.text_line(value);
      expected += printf_text(value, 6) + "\n";
      // Text, integers and raw bytes alternate, so a kind of write that went round the shared
      // block would appear out of order.
      output.text_line(int64_t{-i});
      expected += std::to_string(-i) + "\n";
      output.little_endian(value);
      expected.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
  }
  EXPECT_EQ(qvcli::text_digits(), qvcli::kAllDigits);  // the scope has ended
  const std::string written = qvtest::contents(file);
  std::fclose(file);
  EXPECT_EQ(written.size(), expected.size());
  // Compared as a plain truth value, so a difference does not print megabytes of text and raw
  // bytes.
  EXPECT_TRUE(written == expected);
}

}  // namespace
}  // namespace qvtest
