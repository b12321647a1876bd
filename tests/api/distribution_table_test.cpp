// The distribution tables: the host's twenty in kDistributions reach their distributions in both forms
// by both names; every row of distribution_table() gives the same values through its scalar and array
// forms, holds its domain (the faces' one rule: an error naming the parameter on a strict stream, the
// missing value on a lenient one), and is what the Stream member of its name draws.
#include "distributions/distribution_table.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "distributions/sampler_stream.h"
#include "qvalea/distributions.hpp"

namespace {

// Arguments inside every distribution's domain: reals 0.5 (also a valid p, c and shape), wholes 3.
qvalea::DistributionArguments typical_arguments() {
  static const double probabilities[] = {0.25, 0.5, 0.25};
  qvalea::DistributionArguments a;
  for (int i = 0; i < 3; ++i) {
    a.real[i] = 0.5;
    a.whole[i] = 3;
  }
  a.whole[0] = 10;  // hypergeometric population, binomial n
  a.list = probabilities;
  return a;
}

TEST(DistributionTable, RowsFollowTheSlotOrderAndFindBothNames) {
  static_assert(qvalea::kDistributionCount == qv::kDistributionCount,
                "one row per pair of the stream's slots");
  for (size_t k = 0; k < qvalea::kDistributionCount; ++k) {
    const qvalea::Distribution& d = qvalea::kDistributions[k];
    EXPECT_EQ(d.slot, static_cast<int>(k)) << d.name;
    EXPECT_TRUE(d.cpp_name == qv::kDistributionNames[k] || d.name == qv::kDistributionNames[k])
        << d.name << " stands where the stream has " << qv::kDistributionNames[k];
    EXPECT_EQ(qvalea::find_distribution(d.name), &d);
    EXPECT_EQ(qvalea::find_distribution(d.cpp_name), &d);
    EXPECT_NE(d.standard.scalar, nullptr) << d.name;
    EXPECT_NE(d.standard.array, nullptr) << d.name;
    EXPECT_EQ(d.scaled.scalar == nullptr, d.scaled.array == nullptr) << d.name;
  }
  for (const char* name : {"chi_square", "neg_binomial", "chisquare", "negbinomial"})
    EXPECT_NE(qvalea::find_distribution(name), nullptr) << name;
  for (const char* name : {"", "Normal", "normal ", "poisson2"})
    EXPECT_EQ(qvalea::find_distribution(name), nullptr) << name;
}

TEST(DistributionTable, ArrayFormsGiveTheScalarFormsValues) {
  const qvalea::DistributionArguments a = typical_arguments();
  for (const qvalea::Distribution& d : qvalea::kDistributions) {
    for (const qvalea::DistributionForm* form : {&d.standard, &d.scaled}) {
      if (form->scalar == nullptr) continue;
      SCOPED_TRACE(std::string(d.name) + " with " + std::to_string(form->parameters.size()) + " parameters");
      qvalea::Stream scalar("FRY2X64", 42), filled("FRY2X64", 42);
      std::vector<double> out(9);
      form->array(filled, out, a);
      for (double x : out)
        EXPECT_EQ(std::bit_cast<uint64_t>(x), std::bit_cast<uint64_t>(form->scalar(scalar, a)));
      EXPECT_TRUE(scalar == filled);
    }
  }
}

TEST(DistributionTable, FormsByParameterCount) {
  const qvalea::Distribution& normal = *qvalea::find_distribution("normal");
  EXPECT_EQ(qvalea::form_with(normal, 0), &normal.standard);
  EXPECT_EQ(qvalea::form_with(normal, 2), &normal.scaled);
  EXPECT_EQ(qvalea::form_with(normal, 1), nullptr);
  const qvalea::Distribution& table = *qvalea::find_distribution("table");
  EXPECT_EQ(qvalea::form_with(table, 0), nullptr);
  EXPECT_EQ(qvalea::form_with(table, 5), &table.standard);
  const qvalea::Distribution& beta = *qvalea::find_distribution("beta");
  EXPECT_EQ(qvalea::form_with(beta, 2), &beta.standard);
  EXPECT_EQ(qvalea::form_with(beta, 0), nullptr);
}

// ---- distribution_table() -----------------------------------------------------------------------------

using qvalea::DistributionRow;

std::vector<double> examples(const DistributionRow& row) {
  return {row.example_values.begin(), row.example_values.end()};
}

std::string label(const DistributionRow& row) {
  return std::string(row.name) + "/" + std::to_string(row.parameters.size());
}

qvalea::Stream lenient_stream(const char* method, uint64_t seed) {
  return qvalea::Stream(qvalea::StreamOptions{method, qvalea::Number(seed), {}, 0, true});
}

TEST(TheTable, MirrorsTheModulesRowsWithTheHostsTwentyFirst) {
  const std::span<const DistributionRow> rows = qvalea::distribution_table();
  ASSERT_EQ(rows.size(), qv::distribution_table().size());
  for (size_t k = 0; k < qv::kDistributionCount; ++k)
    EXPECT_EQ(rows[k].cpp_name, qvalea::kDistributions[k].cpp_name) << k;
  for (const DistributionRow& row : rows) {
    EXPECT_EQ(&rows[row.index], &row);
    EXPECT_EQ(qvalea::find_table_row(row.name, row.example_values.size() + row.example_list.size()), &row)
        << label(row);
    if (!row.numpy_name.empty()) {
      EXPECT_EQ(qvalea::find_numpy_row(row.numpy_name), &row) << label(row);
    }
    EXPECT_FALSE(qvalea::parameter_problem(row, examples(row), row.example_list)) << label(row);
  }
  EXPECT_EQ(qvalea::find_numpy_row(""), nullptr);
  EXPECT_EQ(qvalea::find_table_row("normal", 3), nullptr);
  EXPECT_EQ(qvalea::find_table_row("poisson", 0)->parameters[0].fallback, 1.0);
}

// The array form gives what as many scalar draws give, and leaves the stream where they leave it.
TEST(TheTable, ArrayFormsGiveTheScalarFormsValues) {
  for (const DistributionRow& row : qvalea::distribution_table()) {
    SCOPED_TRACE(label(row));
    for (const char* method : {"MT64", "FRY4X64", "MTHYBRID"}) {
      qvalea::Stream scalar(method, 42), filled(method, 42);
      const size_t width = row.vector ? row.example_list.size() : 1;
      std::vector<double> out(9 * width), one(width);
      qvalea::fill(filled, row, out, examples(row), row.example_list);
      for (size_t i = 0; i < 9; ++i) {
        if (row.vector) {
          qvalea::fill(scalar, row, one, examples(row), row.example_list);
        } else {
          one[0] = qvalea::draw(scalar, row, examples(row), row.example_list);
        }
        for (size_t j = 0; j < width; ++j)
          EXPECT_EQ(std::bit_cast<uint64_t>(out[i * width + j]), std::bit_cast<uint64_t>(one[j])) << i;
      }
      EXPECT_TRUE(scalar == filled) << method;
    }
  }
}

// Each parameter in turn NaN: outside the domain, refused naming that parameter before anything is
// drawn; a lenient stream gets the sampler's value instead (the host's missing value for what it
// cannot take).
TEST(TheTable, ParametersOutsideTheDomainAreErrorsNamingThem) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  for (const DistributionRow& row : qvalea::distribution_table()) {
    for (size_t i = 0; i < row.parameters.size(); ++i) {
      SCOPED_TRACE(label(row) + " " + std::string(row.parameters[i].name));
      std::vector<double> values = examples(row);
      std::vector<double> list(row.example_list.begin(), row.example_list.end());
      (i < values.size() ? values[i] : list[0]) = kNaN;
      const std::optional<std::string> problem = qvalea::parameter_problem(row, values, list);
      ASSERT_TRUE(problem);
      EXPECT_EQ(problem->rfind(std::string(row.name) + ": " + std::string(row.parameters[i].name) + " ", 0),
                0u)
          << *problem;
      qvalea::Stream strict("MT64", 3);
      const qvalea::Stream before = strict;
      std::vector<double> out(row.vector ? list.size() : 4);
      try {
        qvalea::fill(strict, row, out, values, list);
        ADD_FAILURE() << "no error";
      } catch (const qvalea::Error& error) {
        EXPECT_EQ(error.code(), qvalea::status::parameter_outside_domain);
        EXPECT_EQ(error.what(), *problem);
      }
      EXPECT_TRUE(strict == before);
      qvalea::Stream lenient = lenient_stream("MT64", 3);
      EXPECT_NO_THROW(qvalea::fill(lenient, row, out, values, list));
    }
  }
}

TEST(TheTable, CallsWithTooManyOrTooFewParametersAreErrors) {
  qvalea::Stream stream("MT64", 1);
  const DistributionRow& beta = *qvalea::find_table_row("beta", 2);
  EXPECT_THROW(qvalea::draw(stream, beta, std::array{0.5}), qvalea::Error);
  EXPECT_THROW(qvalea::draw(stream, beta, std::array{0.5, 0.5, 0.5}), qvalea::Error);
  const DistributionRow& gumbel = *qvalea::find_numpy_row("gumbel");
  qvalea::Stream a("MT64", 1), b("MT64", 1);
  EXPECT_EQ(qvalea::draw(a, gumbel, {}), qvalea::draw(b, gumbel, std::array{0.0, 1.0}));  // the defaults
  const DistributionRow& dirichlet = *qvalea::find_numpy_row("dirichlet");
  std::vector<double> odd(5);
  EXPECT_THROW(qvalea::fill(stream, dirichlet, odd, {}, dirichlet.example_list), qvalea::Error);
  EXPECT_THROW(qvalea::draw(stream, dirichlet, {}, dirichlet.example_list), qvalea::Error);  // a vector
}

// The Stream members of the table's rows draw what the rows draw.
TEST(TheTable, StreamMembersAreTheirRows) {
  const struct {
    const char* name;
    size_t count;
    std::function<double(qvalea::Stream&)> member;
  } cases[] = {
      {"wald", 2, [](qvalea::Stream& s) { return s.wald(1.5, 2); }},
      {"vonmises", 2, [](qvalea::Stream& s) { return s.vonmises(0.5, 2); }},
      {"zipf", 1, [](qvalea::Stream& s) { return s.zipf(2.5); }},
      {"logseries", 1, [](qvalea::Stream& s) { return s.logseries(0.6); }},
      {"gumbel", 2, [](qvalea::Stream& s) { return s.gumbel(1, 2); }},
      {"laplace", 2, [](qvalea::Stream& s) { return s.laplace(1, 2); }},
      {"logistic", 2, [](qvalea::Stream& s) { return s.logistic(1, 2); }},
      {"pareto", 1, [](qvalea::Stream& s) { return s.pareto(3); }},
      {"power", 1, [](qvalea::Stream& s) { return s.power(2.5); }},
      {"rayleigh", 1, [](qvalea::Stream& s) { return s.rayleigh(2); }},
      {"noncentral_chisquare", 2, [](qvalea::Stream& s) { return s.noncentral_chisquare(3, 1.5); }},
      {"noncentral_f", 3, [](qvalea::Stream& s) { return s.noncentral_f(5, 8, 1.5); }},
      {"normal", 2, [](qvalea::Stream& s) { return s.normal(5, 2); }},
      {"gamma", 2, [](qvalea::Stream& s) { return s.gamma(4, 3); }},
      {"poisson", 1, [](qvalea::Stream& s) { return s.poisson(30.5); }},
  };
  for (const auto& c : cases) {
    const DistributionRow& row = *qvalea::find_table_row(c.name, c.count);
    qvalea::Stream by_member("PCG64I", 8), by_row("PCG64I", 8);
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(std::bit_cast<uint64_t>(c.member(by_member)),
                std::bit_cast<uint64_t>(qvalea::draw(by_row, row, examples(row))))
          << c.name;
  }
  qvalea::Stream by_member("MT64", 4), by_row("MT64", 4);
  const std::array<double, 3> pvals = {0.2, 0.3, 0.5};
  const std::vector<int64_t> counts = by_member.multinomial(20, pvals);
  std::vector<double> drawn(3);
  qvalea::fill(by_row, *qvalea::find_numpy_row("multinomial"), drawn, std::array{20.0}, pvals);
  EXPECT_EQ(counts, (std::vector<int64_t>{static_cast<int64_t>(drawn[0]), static_cast<int64_t>(drawn[1]),
                                          static_cast<int64_t>(drawn[2])}));
  EXPECT_EQ(counts[0] + counts[1] + counts[2], 20);
}

// The host's members keep the rule: outside the domain an error on a strict stream, the missing value on
// a lenient one, as the host's samplers give it.
TEST(TheTable, HostMembersRefuseOrGiveTheMissingValue) {
  qvalea::Stream strict("MT64", 1);
  qvalea::Stream lenient = lenient_stream("MT64", 1);
  const std::function<double(qvalea::Stream&)> calls[] = {
      [](qvalea::Stream& s) { return s.poisson(-3); },
      [](qvalea::Stream& s) { return s.gamma(-1); },
      [](qvalea::Stream& s) { return s.binomial(10, 1.5); },
      [](qvalea::Stream& s) { return s.triangular(2); },
      [](qvalea::Stream& s) { return s.t(0.05); },
  };
  for (const auto& call : calls) {
    EXPECT_THROW(call(strict), qvalea::Error);
    EXPECT_EQ(std::bit_cast<uint64_t>(call(lenient)), qv::kMissingValueBits);
  }
  const double table[] = {0.5, 0.6};
  EXPECT_THROW(strict.table(table), qvalea::Error);
  EXPECT_FALSE(std::isnan(lenient.table(table)));  // the host draws it as it is
}

}  // namespace
