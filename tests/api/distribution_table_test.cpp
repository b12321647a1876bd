// The distribution table: every row reaches its distribution, in both forms, by both names.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "distributions/sampler_stream.h"
#include "qvalea/distributions.hpp"

namespace {

// Arguments inside every distribution's domain: reals 0.5 (also a valid p, c and shape), wholes 3.
qvalea::DistributionArguments typical_arguments() {
  // The array is static so that it outlives this call: the arguments are returned by value, and
  // a.list stays usable even if it only refers to these numbers. The three probabilities add up to
  // exactly 1.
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
    // A row's position has to equal its slot, so a row put in the middle of the table shifts every
    // later one and fails here.
    EXPECT_EQ(d.slot, static_cast<int>(k)) << d.name;
    EXPECT_TRUE(d.cpp_name == qv::kDistributionNames[k] || d.name == qv::kDistributionNames[k])
        << d.name << " stands where the stream has " << qv::kDistributionNames[k];
    // Comparing addresses shows that the lookup returns this very row; a name that an earlier row
    // already answers to would give another address.
    EXPECT_EQ(qvalea::find_distribution(d.name), &d);
    EXPECT_EQ(qvalea::find_distribution(d.cpp_name), &d);
    EXPECT_NE(d.standard.scalar, nullptr) << d.name;
    EXPECT_NE(d.standard.array, nullptr) << d.name;
    // The scaled form may be absent, but then both its functions are. The next test relies on this
    // when it looks only at scalar before calling array.
    EXPECT_EQ(d.scaled.scalar == nullptr, d.scaled.array == nullptr) << d.name;
  }
  for (const char* name : {"chi_square", "neg_binomial", "chisquare", "negbinomial"})
    EXPECT_NE(qvalea::find_distribution(name), nullptr) << name;
  // The lookup is exact: a capital letter, a trailing blank or an added digit finds nothing, and
  // neither does the empty name.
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
      // Equal streams at the end show that the array form used up just as much of its stream as
      // nine scalar calls, which equal values alone would not prove.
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
  // The table distribution needs at least one probability, yet its one form serves a list of five.
  EXPECT_EQ(qvalea::form_with(table, 0), nullptr);
  EXPECT_EQ(qvalea::form_with(table, 5), &table.standard);
  const qvalea::Distribution& beta = *qvalea::find_distribution("beta");
  EXPECT_EQ(qvalea::form_with(beta, 2), &beta.standard);
  EXPECT_EQ(qvalea::form_with(beta, 0), nullptr);
}

}  // namespace
