// The slot contract shared by every distribution operation: the array forms against the scalar forms, their
// statuses (with the two that always return 1), invalid parameters, and the cache reset.
#include <array>
#include <functional>

#include "support/scripted_stream.h"

namespace qvtest {
namespace {

using qv::RngStream;

// Holds one row of calls per distribution and runs the same contract checks over all rows. Each
// row pairs a scalar call with an array call on equal parameters, and most rows with parameters
// add an invalid call. The array forms take their target from fill_array and fill_count in the
// stream, so a test sets these first, then seeds, then calls. Results are compared by bits and
// draws are counted, which shows both what was written and how far the engine moved.
struct Operation {
  const char* name;
  std::function<double(RngStream*)> scalar;
  std::function<int32_t(RngStream*)> array;
  // The erlang and gamma rows leave it empty too, so the invalid-parameter checks pass over them.
  std::function<int32_t(RngStream*)> array_invalid;  // empty for distributions without parameters
  // It is 1 for exponential and neg_binomial, the same as the status for nothing to fill, so for
  // these two the status cannot tell the cases apart.
  int32_t filled_status;                             // status after filling
};

const double kTable[] = {0.2, 0.3, 0.5};

// One row per distribution, in slot order.
const Operation kOperations[] = {
    {"bernoulli", [](RngStream* s) { return s->dist.rand_bernoulli(s, 0.4); },
     [](RngStream* s) { return s->dist.fill_bernoulli(s, 0.4); },
     [](RngStream* s) { return s->dist.fill_bernoulli(s, 1.5); }, 0},
    {"beta", [](RngStream* s) { return s->dist.rand_beta(s, 0.5, 3); },
     [](RngStream* s) { return s->dist.fill_beta(s, 0.5, 3); },
     [](RngStream* s) { return s->dist.fill_beta(s, 0, 2); }, 0},
    {"binomial", [](RngStream* s) { return s->dist.rand_binomial(s, 1000, 0.5); },
     [](RngStream* s) { return s->dist.fill_binomial(s, 1000, 0.5); },
     [](RngStream* s) { return s->dist.fill_binomial(s, -1, 0.5); }, 0},
    {"cauchy", [](RngStream* s) { return s->dist.rand_cauchy(s); },
     [](RngStream* s) { return s->dist.fill_cauchy(s); }, nullptr, 0},
    {"chi_square", [](RngStream* s) { return s->dist.rand_chi_square(s, 3); },
     [](RngStream* s) { return s->dist.fill_chi_square(s, 3); },
     [](RngStream* s) { return s->dist.fill_chi_square(s, 0); }, 0},
    {"erlang", [](RngStream* s) { return s->dist.rand_erlang(s, 3); },
     [](RngStream* s) { return s->dist.fill_erlang(s, 3); }, nullptr, 0},
    {"exponential", [](RngStream* s) { return s->dist.rand_exponential(s); },
     [](RngStream* s) { return s->dist.fill_exponential(s); }, nullptr, 1},
    {"f", [](RngStream* s) { return s->dist.rand_f(s, 6, 8); },
     [](RngStream* s) { return s->dist.fill_f(s, 6, 8); },
     [](RngStream* s) { return s->dist.fill_f(s, 0, 3); }, 0},
    {"gamma", [](RngStream* s) { return s->dist.rand_gamma(s, 0.5); },
     [](RngStream* s) { return s->dist.fill_gamma(s, 0.5); }, nullptr, 0},
    {"geometric", [](RngStream* s) { return s->dist.rand_geometric(s, 0.3); },
     [](RngStream* s) { return s->dist.fill_geometric(s, 0.3); },
     [](RngStream* s) { return s->dist.fill_geometric(s, 0); }, 0},
    {"hypergeometric", [](RngStream* s) { return s->dist.rand_hypergeometric(s, 50, 20, 10); },
     [](RngStream* s) { return s->dist.fill_hypergeometric(s, 50, 20, 10); },
     [](RngStream* s) { return s->dist.fill_hypergeometric(s, 0, 0, 0); }, 0},
    {"lognormal", [](RngStream* s) { return s->dist.rand_lognormal(s); },
     [](RngStream* s) { return s->dist.fill_lognormal(s); }, nullptr, 0},
    {"neg_binomial", [](RngStream* s) { return s->dist.rand_neg_binomial(s, 0.3, 2.5); },
     [](RngStream* s) { return s->dist.fill_neg_binomial(s, 0.3, 2.5); },
     [](RngStream* s) { return s->dist.fill_neg_binomial(s, 0, 2.5); }, 1},
    {"normal", [](RngStream* s) { return s->dist.rand_normal(s); },
     [](RngStream* s) { return s->dist.fill_normal(s); }, nullptr, 0},
    {"poisson", [](RngStream* s) { return s->dist.rand_poisson(s, 30.5); },
     [](RngStream* s) { return s->dist.fill_poisson(s, 30.5); },
     [](RngStream* s) { return s->dist.fill_poisson(s, -1); }, 0},
    {"table", [](RngStream* s) { return s->dist.rand_table(s, 3, kTable); },
     [](RngStream* s) { return s->dist.fill_table(s, 3, kTable); },
     [](RngStream* s) { return s->dist.fill_table(s, 3, nullptr); }, 0},
    {"t", [](RngStream* s) { return s->dist.rand_t(s, 3); },
     [](RngStream* s) { return s->dist.fill_t(s, 3); }, [](RngStream* s) { return s->dist.fill_t(s, 0.05); },
     0},
    {"triangular", [](RngStream* s) { return s->dist.rand_triangular(s, 0.3); },
     [](RngStream* s) { return s->dist.fill_triangular(s, 0.3); },
     [](RngStream* s) { return s->dist.fill_triangular(s, -0.5); }, 0},
    {"uniform", [](RngStream* s) { return s->dist.rand_uniform(s); },
     [](RngStream* s) { return s->dist.fill_uniform(s); }, nullptr, 0},
    {"weibull", [](RngStream* s) { return s->dist.rand_weibull(s, 1.5, 2); },
     [](RngStream* s) { return s->dist.fill_weibull(s, 1.5, 2); },
     [](RngStream* s) { return s->dist.fill_weibull(s, 0, 2); }, 0},
};
// The array takes its size from its rows, so a distribution added to the list without a row stops
// the build. Row order is left to the next test.
static_assert(std::size(kOperations) == qv::kDistributionCount, "every distribution has a row");

TEST(SlotTable, RowsStandInSlotOrder) {
  // A swapped row would still pass the contract tests but report failures under the wrong name.
  for (size_t k = 0; k < qv::kDistributionCount; ++k)
    EXPECT_STREQ(kOperations[k].name, qv::kDistributionNames[k]);
}

class SlotContract : public ScriptedStream {};

TEST_F(SlotContract, ArrayFormsGiveTheScalarSequence) {
  for (const Operation& op : kOperations) {
    SCOPED_TRACE(op.name);
    // An odd length makes a sampler that produces values in pairs end the fill halfway through
    // one.
    std::array<double, 5> filled{};
    stream()->fill_array = filled.data();
    stream()->fill_count = 5;
    seed(42);
    // Seeding does not replace this: setup or a normal kept from an earlier pass would let the two
    // passes start from different states and use different numbers of draws.
    qv::reset_sampler_caches(stream());
    EXPECT_EQ(op.array(stream()), op.filled_status);
    // Saved now because the second seed() starts the count again.
    const int64_t fill_draws = draws();

    seed(42);
    qv::reset_sampler_caches(stream());
    for (double x : filled)
      EXPECT_EQ(bits(op.scalar(stream())), bits(x));
    // Equal values are not enough; a fill that took extra uniforms would shift whatever the stream
    // produces next.
    EXPECT_EQ(draws(), fill_draws);
    // Rules out a pair of forms that agree merely because neither draws.
    EXPECT_GT(fill_draws, 0);
  }
}

TEST_F(SlotContract, NothingToFillReturnsOneAndDrawsNothing) {
  // The value -7 is a marker, so a write to the first element would show.
  std::array<double, 2> buffer{-7, -7};
  const struct {
    double* array;
    int64_t count;
  } cases[] = {{nullptr, 5}, {buffer.data(), 0}, {buffer.data(), -3}, {buffer.data(), INT64_MIN}};
  for (const Operation& op : kOperations) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(op.name) + " count " + std::to_string(c.count));
      stream()->fill_array = c.array;
      stream()->fill_count = c.count;
      seed(1);
      EXPECT_EQ(op.array(stream()), 1);
      // Having nothing to fill is decided ahead of the parameters: the status is 1 even where
      // invalid parameters on a real array would give 0.
      if (op.array_invalid) {
        EXPECT_EQ(op.array_invalid(stream()), 1);
      }
      EXPECT_EQ(draws(), 0);
      EXPECT_EQ(buffer[0], -7);
    }
  }
}

TEST_F(SlotContract, InvalidParametersFillEveryElementWithTheMissingValue) {
  for (const Operation& op : kOperations) {
    if (!op.array_invalid) continue;
    SCOPED_TRACE(op.name);
    // The start values differ from the missing value, so an element left unwritten is noticed.
    std::array<double, 4> filled{1, 2, 3, 4};
    stream()->fill_array = filled.data();
    stream()->fill_count = 4;
    seed(3);
    // An invalid fill still counts as a fill, so it returns the row's usual status and not an
    // error code.
    EXPECT_EQ(op.array_invalid(stream()), op.filled_status);
    for (double x : filled)
      EXPECT_EQ(bits(x), qv::kMissingValueBits);
    EXPECT_EQ(draws(), 0);
  }
}

TEST_F(SlotContract, ResetSetsTheCacheKeysAndLeavesTheBetaCache) {
  qv::RngStream* s = stream();
  // Planted values differ from what a reset leaves, so both a field it skips and one it clears are
  // visible.
  s->binom_p = s->gamma_shape = s->pois_mean = 0.25;
  s->binom_n = 7;
  s->binom_underflow = 1;
  s->normal_cached = 1;
  s->beta_a = 2;
  s->beta_b = 3;
  s->beta_work[4] = 9;
  s->gamma_a = s->pois_p0 = s->binom_p0 = 5;
  qv::reset_sampler_caches(s);
  EXPECT_EQ(bits(s->binom_p), 0xC00921FB54442D18u);
  EXPECT_EQ(bits(s->gamma_shape), 0xC00921FB54442D18u);
  EXPECT_EQ(bits(s->pois_mean), 0xC00921FB54442D18u);
  // Read as unsigned because the literal does not fit an int32_t. As an int32_t the key is
  // negative, so no valid n matches it and the next valid call sets up again.
  EXPECT_EQ(static_cast<uint32_t>(s->binom_n), 0x80000001u);
  EXPECT_EQ(s->binom_underflow, 0);
  EXPECT_EQ(s->normal_cached, 0);
  EXPECT_EQ(s->beta_a, 2);
  EXPECT_EQ(s->beta_b, 3);
  EXPECT_EQ(s->beta_work[4], 9);
  // Derived values may stay stale, because the changed keys make the next call recompute them
  // before use.
  EXPECT_EQ(s->gamma_a, 5);
  EXPECT_EQ(s->pois_p0, 5);
  EXPECT_EQ(s->binom_p0, 5);
}

}  // namespace
}  // namespace qvtest
