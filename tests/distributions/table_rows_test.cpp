// The distribution table's rows through their entry points: every row's bits on two engines (a digest
// per row, so a changed variate shows with its row), the rejection loops of numpy's samplers ending for
// every parameter and on a stream that repeats itself, and the vectors' moments.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/host_context.h"
#include "distributions/distribution_table.h"
#include "distributions/sampler_support.h"
#include "stream/rng_stream.h"
#include "support/distribution_examples.h"
#include "support/hosted_test.h"

namespace qvtest {
namespace {

using qv::DistributionRow;
using qv::SamplerArguments;

std::string label(const DistributionRow& row) {
  return std::string(row.name) + "/" + std::to_string(row.parameter_count);
}

std::unique_ptr<qv::RngStream> stream_of(const char* method, double seed, double key = 0) {
  auto stream = std::make_unique<qv::RngStream>();
  stream->method_request = method;
  stream->seed_value = seed;
  stream->key_value = key;
  EXPECT_EQ(qv::stream_init(stream.get()), 0) << method;
  return stream;
}

void fold(uint64_t& digest, double value) {
  digest = (digest ^ std::bit_cast<uint64_t>(value)) * 0x9e3779b97f4a7c15ULL;
  digest ^= digest >> 32;
}

// 500 scalar draws, 500 through the array form, then the engine's next uniform, on MT64 and FRY4X64
// seeded 20270103. Taken once; a row without a digest here fails with the one to add.
const std::map<std::string, uint64_t> kRowDigests = {
    {"bernoulli/1", 0x339a4afb921357f9},
    {"beta/2", 0xe5ebc6db32aead81},
    {"binomial/2", 0xa549e37666284176},
    {"cauchy/0", 0x62ff1d13977bff63},
    {"chisquare/1", 0xabc50b62c6435bc9},
    {"erlang/1", 0x47efc9f263ea7ea0},
    {"exponential/0", 0xe1e6b6103ca3158a},
    {"f/2", 0x61f198e4127a5b44},
    {"gamma/1", 0xe82373e34c0418e4},
    {"geometric/1", 0xd9c1662ce1792020},
    {"hypergeometric/3", 0x861b5f767f7cb79},
    {"lognormal/0", 0xa5b0ce04953347aa},
    {"negbinomial/2", 0xc88690ff5466aa6f},
    {"normal/0", 0x7c5c838a9b547547},
    {"poisson/1", 0x343e066fe04be2d8},
    {"table/1", 0x278ed86edb7f66b3},
    {"t/1", 0x1ce8d6eb9d88290c},
    {"triangular/1", 0x9e15b7a9c409a43b},
    {"uniform/0", 0xb5cb9abd9bfd1ec1},
    {"weibull/2", 0x9e2d5672efaecdb1},
    {"normal/2", 0x5693f3a1e0532de7},
    {"lognormal/2", 0xdb3939f06c38b2bd},
    {"exponential/1", 0x68e44bf0565c1be4},
    {"uniform/2", 0x7c5fd56bfedde208},
    {"gamma/2", 0xbe0b96c3d975245f},
    {"numpy_hypergeometric/3", 0x861b5f767f7cb79},
    {"negative_binomial/2", 0xc88690ff5466aa6f},
    {"triangular/3", 0x86da31504babe5be},
    {"weibull/1", 0xf84e287341e75398},
    {"wald/2", 0x9581d212d9464a},
    {"vonmises/2", 0xc23c7b75b1f48065},
    {"zipf/1", 0xdf28ebee6a679f05},
    {"logseries/1", 0x8ba4a792b200d875},
    {"gumbel/2", 0xb1d8da463ab1cb96},
    {"laplace/2", 0x9ba9355abf7726f4},
    {"logistic/2", 0x451bb265d2167dfa},
    {"pareto/1", 0xe80cf77adeeaca1f},
    {"power/1", 0xc09a6c01057602f4},
    {"rayleigh/1", 0xda734143850ac592},
    {"noncentral_chisquare/2", 0xc409a56212b62354},
    {"noncentral_f/3", 0xda7cb1839af9f7d},
    {"dirichlet/1", 0x9b126282144ed150},
    {"multinomial/2", 0x1e2f612f83ddc934},
};

class TableRows : public HostedTest {};

TEST_F(TableRows, EveryRowGivesTheBitsItAlwaysGave) {
  for (const DistributionRow& row : qv::distribution_table()) {
    const SamplerArguments arguments = example_arguments(row);
    const int64_t width = row.vector ? arguments.list_size : 1;
    uint64_t digest = 0xcbf29ce484222325ULL;
    for (const char* method : {"MT64", "FRY4X64"}) {
      const std::unique_ptr<qv::RngStream> stream = stream_of(method, 20270103);
      std::vector<double> values(static_cast<size_t>(500 * width));
      for (int i = 0; i < 500; ++i) {
        if (row.vector) {
          row.array(stream.get(), arguments, values.data(), 1);
          for (int64_t j = 0; j < width; ++j)
            fold(digest, values[static_cast<size_t>(j)]);
        } else {
          fold(digest, row.scalar(stream.get(), arguments));
        }
      }
      row.array(stream.get(), arguments, values.data(), 500);
      for (double value : values)
        fold(digest, value);
      fold(digest, stream->uniform(stream->engine_state));
    }
    const auto known = kRowDigests.find(label(row));
    if (known == kRowDigests.end()) {
      ADD_FAILURE() << "no digest for row " << label(row) << ": {\"" << label(row) << "\", 0x" << std::hex
                    << digest << "},";
      continue;
    }
    EXPECT_EQ(digest, known->second) << label(row) << ": 0x" << std::hex << digest;
  }
}

const DistributionRow& row_named(const char* name, int count) {
  const DistributionRow* row = qv::find_distribution_row(name, static_cast<size_t>(count));
  EXPECT_NE(row, nullptr) << name;
  return *row;
}

// Zipf's loop ends for every exponent above 1: next to 1, where 2^(a - 1) - 1 has a few bits, up to
// and beyond 1025, where 2^(a - 1) overflows. Its values are whole numbers from 1 below 2^63.
TEST_F(TableRows, ZipfEndsForEveryExponent) {
  const DistributionRow& zipf = row_named("zipf", 1);
  const std::unique_ptr<qv::RngStream> stream = stream_of("MT64", 5);
  for (double a : {1 + 1e-15, 1 + 1e-9, 1.0001, 1.5, 2.0, 7.0, 100.0, 1024.5, 1025.0, 1e300}) {
    SamplerArguments arguments;
    arguments.value[0] = a;
    for (int i = 0; i < 200; ++i) {
      const double x = zipf.scalar(stream.get(), arguments);
      ASSERT_GE(x, 1) << a;
      ASSERT_LT(x, 9223372036854775808.0) << a;
      ASSERT_EQ(std::floor(x), x) << a;
    }
  }
}

// A subtract-with-key engine without a key gives one uniform for ever: every rejection loop ends, with
// a value or the missing value, after a few hundred draws.
TEST(TableRowsOnAConstantStream, EveryRowEnds) {
  HostContext* saved = qv::host_context;
  qv::host_context = nullptr;
  for (double constant : {0.9, 0.02, 0.5}) {
    const std::unique_ptr<qv::RngStream> stream = stream_of("SUBKEY64", constant * 0x1p64);
    for (const DistributionRow& row : qv::distribution_table()) {
      const SamplerArguments arguments = example_arguments(row);
      double out[3 * 4];
      row.array(stream.get(), arguments, out, 4);
      if (!row.vector) row.scalar(stream.get(), arguments);
    }
  }
  // At 0.9 von Mises's loop rejects every attempt (kappa 2): the missing value, not a hang.
  const std::unique_ptr<qv::RngStream> stream = stream_of("SUBKEY64", 0.9 * 0x1p64);
  SamplerArguments vonmises;
  vonmises.value[0] = 0.5;
  vonmises.value[1] = 2;
  EXPECT_TRUE(qv::is_missing(row_named("vonmises", 2).scalar(stream.get(), vonmises)));
  qv::host_context = saved;
}

// The vectors' means: alpha / sum(alpha) for Dirichlet (by gamma variates, and for shapes below 0.1 by
// stick breaking) and n p for the multinomial, whose counts add up to n.
TEST_F(TableRows, VectorsHaveTheirMeans) {
  const std::unique_ptr<qv::RngStream> stream = stream_of("MT64", 17);
  constexpr int64_t kDraws = 20000;
  const struct {
    const char* name;
    double n;
    std::vector<double> list;
  } cases[] = {
      {"dirichlet", 0, {0.5, 2, 3}},
      {"dirichlet", 0, {0.02, 0.05, 0.08}},
      {"multinomial", 30, {0.2, 0.3, 0.5}},
      {"multinomial", 7, {0.6, 0.4, 0.0}},
  };
  for (const auto& c : cases) {
    const DistributionRow& row = row_named(c.name, c.name[0] == 'd' ? 1 : 2);
    SamplerArguments arguments;
    arguments.value[0] = c.n;
    arguments.list = c.list.data();
    arguments.list_size = 3;
    std::vector<double> out(3 * kDraws);
    row.array(stream.get(), arguments, out.data(), kDraws);
    double sum_of_list = 0;
    for (double x : c.list)
      sum_of_list += x;
    double means[3] = {};
    for (int64_t i = 0; i < kDraws; ++i) {
      const double total = out[3 * i] + out[3 * i + 1] + out[3 * i + 2];
      EXPECT_NEAR(total, c.n > 0 ? c.n : 1.0, 1e-12) << c.name;
      for (int j = 0; j < 3; ++j)
        means[j] += out[3 * i + j] / kDraws;
    }
    for (int j = 0; j < 3; ++j) {
      const double expected = c.n > 0 ? c.n * c.list[j] : c.list[j] / sum_of_list;
      EXPECT_NEAR(means[j], expected, 0.02 * (c.n > 0 ? c.n : 1.0)) << c.name << " " << j;
    }
  }
}

}  // namespace
}  // namespace qvtest
