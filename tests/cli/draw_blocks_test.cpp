// cli/draw_blocks.cpp: values drawn through the array forms a block at a time are the values the
// scalar forms give one at a time, bit for bit, across the blocks' edges, for every distribution,
// its location and scale forms, and parameters the samplers refuse (the missing value each time).
#include "cli/draw_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/value_output.h"
#include "support/file_contents.h"

namespace qvtest {
namespace {

TEST(DrawInBlocks, GivesTheScalarFormsValues) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> requests = {
      {"bernoulli", {"0.3"}},
      {"beta", {"0.5", "3"}},
      {"binomial", {"1000", "0.5"}},
      {"cauchy", {}},
      {"chisquare", {"3"}},
      {"erlang", {"3"}},
      {"exponential", {}},
      {"exponential", {"2"}},
      {"f", {"6", "8"}},
      {"gamma", {"0.5"}},
      {"gamma", {"2.5", "3"}},
      {"geometric", {"0.2"}},
      {"hypergeometric", {"50", "20", "10"}},
      {"lognormal", {}},
      {"lognormal", {"1", "0.5"}},
      {"negbinomial", {"0.3", "2.5"}},
      {"normal", {}},
      {"normal", {"100", "15"}},
      {"poisson", {"30.5"}},
      {"table", {"0.2", "0.3", "0.4"}},
      {"t", {"3"}},
      {"triangular", {"0.3"}},
      {"uniform", {}},
      {"uniform", {"-2", "5"}},
      {"weibull", {"1.5", "2"}},
      {"bernoulli", {"1.5"}},  // refused parameters: the missing value, every time
      {"gamma", {"-1"}},
  };
  constexpr int64_t kCount = 20001;  // two full blocks and one value
  for (const auto& [name, params] : requests) {
    SCOPED_TRACE(name + " " + (params.empty() ? "" : params.front()));
    std::string error;
    const std::optional<qvcli::DistributionRequest> request = qvcli::parse_distribution(name, params, &error);
    ASSERT_TRUE(request.has_value()) << error;
    for (const char* method : {"MTHYBRID", "FRY4X64"}) {
      qvalea::StreamOptions options;
      options.method = method;
      options.seed = qvalea::Number(uint64_t{17});
      options.lenient = true;  // the samplers' own answer to parameters they refuse
      qvalea::Stream blocks(options), single(options);
      std::vector<double> expected(kCount);
      try {
        for (double& value : expected)
          value = request->draw(single);
      } catch (const std::exception&) {
        continue;  // a stream that refuses the parameters draws nothing either way
      }
      std::FILE* binary = qvtest::temporary_file();
      std::FILE* text = qvtest::temporary_file();
      EXPECT_EQ(qvcli::draw_in_blocks(blocks, *request, kCount, binary, qvcli::OutputFormat::binary, nullptr),
                0);
      qvalea::Stream again(options);
      EXPECT_EQ(qvcli::draw_in_blocks(again, *request, kCount, text, qvcli::OutputFormat::text, nullptr), 0);
      const std::string bytes = contents(binary), lines = contents(text);
      std::fclose(binary);
      std::fclose(text);
      ASSERT_EQ(bytes.size(), sizeof(double) * kCount);
      EXPECT_EQ(std::memcmp(bytes.data(), expected.data(), bytes.size()), 0) << method;
      std::string expected_lines;
      for (const double value : expected)
        expected_lines += qvcli::double_text(value) + "\n";
      EXPECT_TRUE(lines == expected_lines) << method;
      // Both streams are left where the single draws left theirs.
      EXPECT_EQ(blocks.next64(), single.next64()) << method;
    }
  }
}

// draw's engine operation "uniform" is written through the uniform distribution's blocks: its values
// are the stream's uniform conversion, one at a time, on every method.
TEST(DrawInBlocks, TheUniformDistributionIsTheUniformConversion) {
  std::string error;
  const std::optional<qvcli::DistributionRequest> request = qvcli::parse_distribution("uniform", {}, &error);
  ASSERT_TRUE(request.has_value()) << error;
  for (const qvalea::MethodInfo& info : qvalea::methods()) {
    if (info.seed_bits == 0) continue;  // not reproducible
    SCOPED_TRACE(info.name);
    qvalea::Stream blocks(info.name, 3), single(info.name, 3);
    std::FILE* out = qvtest::temporary_file();
    ASSERT_EQ(qvcli::draw_in_blocks(blocks, *request, 9000, out, qvcli::OutputFormat::binary, nullptr), 0);
    const std::string bytes = contents(out);
    std::fclose(out);
    std::vector<double> expected(9000);
    for (double& value : expected)
      value = *single.draw("uniform");
    ASSERT_EQ(bytes.size(), sizeof(double) * expected.size());
    EXPECT_EQ(std::memcmp(bytes.data(), expected.data(), bytes.size()), 0);
  }
}

}  // namespace
}  // namespace qvtest
