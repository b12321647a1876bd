// The distribution table: the host's twenty stand first at their slots, every row is found by its names
// and parameter count, gives the same values through its scalar and array forms, holds its domain (the
// faces' one rule: an error naming the parameter on a strict stream, the missing value on a lenient
// one), and is what the Stream member of its name draws.
#include "distributions/distribution_table.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "distributions/sampler_stream.h"
#include "qvalea/distributions.hpp"
#include "support/stream_members.h"

namespace {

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
  static_assert(qvalea::kHostDistributionCount == qv::kDistributionCount,
                "one host row per pair of the stream's slots");
  for (size_t k = 0; k < qvalea::kHostDistributionCount; ++k) {
    const DistributionRow& row = rows[k];
    EXPECT_TRUE(row.cpp_name == qv::kDistributionNames[k] || row.name == qv::kDistributionNames[k])
        << label(row) << " stands where the stream has " << qv::kDistributionNames[k];
    EXPECT_EQ(qvalea::find_table_row(row.cpp_name, row.parameters.size()), &row) << label(row);
  }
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
  EXPECT_EQ(qvalea::find_table_row("poisson", 0)->parameters[0].fallback, 1.0);
}

// A name and a parameter count find the row taking exactly that many, else one whose defaults fill the
// rest; a list takes one or more values.
TEST(TheTable, RowsByNameAndParameterCount) {
  constexpr int kNone = -1;
  const struct {
    const char* name;
    size_t count;
    int parameters;  // of the row found
  } cases[] = {
      {"normal", 0, 0},       {"normal", 2, 2},     {"normal", 1, 2},     {"normal", 3, kNone},
      {"table", 0, kNone},    {"table", 5, 1},      {"beta", 2, 2},       {"beta", 0, kNone},
      {"poisson", 0, 1},      {"chi_square", 1, 1}, {"chisquare", 1, 1},  {"neg_binomial", 2, 2},
      {"negbinomial", 2, 2},  {"", 0, kNone},       {"Normal", 0, kNone}, {"normal ", 0, kNone},
      {"poisson2", 1, kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " with " + std::to_string(c.count));
    const DistributionRow* row = qvalea::find_table_row(c.name, c.count);
    if (c.parameters == kNone) {
      EXPECT_EQ(row, nullptr);
    } else {
      ASSERT_NE(row, nullptr);
      EXPECT_TRUE(row->name == c.name || row->cpp_name == c.name);
      EXPECT_EQ(row->parameters.size(), static_cast<size_t>(c.parameters));
    }
  }
}

// The host's rows with a location and scale form, and nothing else; with its defaults the form draws
// the host's values.
TEST(TheTable, LocationScaleRowsExtendTheHostsRows) {
  const std::map<std::string, size_t> forms = {
      {"normal", 2}, {"lognormal", 2}, {"exponential", 1}, {"uniform", 2}, {"gamma", 2}};
  for (const DistributionRow& row : qvalea::distribution_table().first(qvalea::kHostDistributionCount)) {
    SCOPED_TRACE(label(row));
    const DistributionRow* scaled = qvalea::location_scale_row(row);
    const auto form = forms.find(std::string(row.name));
    if (form == forms.end()) {
      EXPECT_EQ(scaled, nullptr);
      continue;
    }
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->name, row.name);
    EXPECT_EQ(scaled->parameters.size(), form->second);
    EXPECT_EQ(qvalea::location_scale_row(*scaled), nullptr);
    qvalea::Stream host("MT64", 6), by_defaults("MT64", 6);
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(std::bit_cast<uint64_t>(qvalea::draw(host, row, examples(row))),
                std::bit_cast<uint64_t>(qvalea::draw(by_defaults, *scaled, examples(row))));
  }
}

// The array form gives what as many scalar draws give, and leaves the stream where they leave it.
TEST(TheTable, ArrayFormsGiveTheScalarFormsValues) {
  for (const DistributionRow& row : qvalea::distribution_table()) {
    SCOPED_TRACE(label(row));
    for (const char* method : {"MT64", "FRY2X64", "FRY4X64", "MTHYBRID"}) {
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

// The Stream members draw what their rows draw, in both forms.
TEST(TheTable, StreamMembersAreTheirRows) {
  for (const qvtest::StreamMember& member : qvtest::stream_members()) {
    SCOPED_TRACE(std::string(member.cpp_name) + " with " + std::to_string(member.count));
    const DistributionRow* row = qvalea::find_table_row(member.cpp_name, member.count);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->parameters.size(), member.count);
    const std::vector<double> values = examples(*row);
    qvalea::Stream by_member("PCG64I", 8), by_row("PCG64I", 8);
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(std::bit_cast<uint64_t>(member.draw(by_member, values, row->example_list)),
                std::bit_cast<uint64_t>(qvalea::draw(by_row, *row, values, row->example_list)));
    std::vector<double> by_member_fill(7), by_row_fill(7);
    member.fill(by_member, by_member_fill, values, row->example_list);
    qvalea::fill(by_row, *row, by_row_fill, values, row->example_list);
    for (size_t i = 0; i < by_row_fill.size(); ++i)
      EXPECT_EQ(std::bit_cast<uint64_t>(by_member_fill[i]), std::bit_cast<uint64_t>(by_row_fill[i])) << i;
    EXPECT_TRUE(by_member == by_row);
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
