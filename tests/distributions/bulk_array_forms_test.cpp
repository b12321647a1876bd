// The array forms that know how many uniforms each value takes (one, or two for some Poisson means)
// draw them in bulk from the engine: on real engine streams they give the scalar forms' values and
// leave the stream where the scalar forms leave it, across the pieces in which they draw.
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <vector>

#include "core/host_context.h"
#include "distributions/install.h"
#include "host/reference_host.h"
#include "stream/rng_stream.h"
#include "support/hosted_test.h"
#include "support/raw_stream.h"

namespace {

using qvtest::RawStream;

using qv::RngStream;

const double kTable[] = {0.1, 0.25, 0.3};

struct OneUniformForm {
  const char* name;
  std::function<double(RngStream*)> scalar;
  std::function<int32_t(RngStream*)> array;
};

using Slots = qv::DistributionSlots;

// The scalar and the array form of one distribution, called with the same parameters.
template <auto Scalar, auto Array, typename... Params>
OneUniformForm both_forms(const char* name, Params... params) {
  return {name, [=](RngStream* s) { return (s->dist.*Scalar)(s, params...); },
          [=](RngStream* s) { return (s->dist.*Array)(s, params...); }};
}

const OneUniformForm kForms[] = {
    both_forms<&Slots::rand_uniform, &Slots::fill_uniform>("uniform"),
    both_forms<&Slots::rand_exponential, &Slots::fill_exponential>("exponential"),
    both_forms<&Slots::rand_bernoulli, &Slots::fill_bernoulli>("bernoulli", 0.35),
    both_forms<&Slots::rand_triangular, &Slots::fill_triangular>("triangular", 0.3),
    both_forms<&Slots::rand_weibull, &Slots::fill_weibull>("weibull", 1.5, 2),
    both_forms<&Slots::rand_table, &Slots::fill_table>("table", 3, kTable),
    both_forms<&Slots::rand_triangular, &Slots::fill_triangular>("invalid triangular", 2),
    both_forms<&Slots::rand_geometric, &Slots::fill_geometric>("geometric by inversion", 0.0005),
    both_forms<&Slots::rand_geometric, &Slots::fill_geometric>("geometric by counting", 0.3),
    both_forms<&Slots::rand_geometric, &Slots::fill_geometric>("geometric of 1", 1),
    both_forms<&Slots::rand_weibull, &Slots::fill_weibull>("weibull of shape 3", 3, 0.5),
    both_forms<&Slots::rand_weibull, &Slots::fill_weibull>("invalid weibull", 0, 2),
    // One or two uniforms per value, by the method the mean sets up.
    both_forms<&Slots::rand_poisson, &Slots::fill_poisson>("poisson 0", 0),
    both_forms<&Slots::rand_poisson, &Slots::fill_poisson>("poisson 3", 3),
    both_forms<&Slots::rand_poisson, &Slots::fill_poisson>("poisson 5.5", 5.5),
    both_forms<&Slots::rand_poisson, &Slots::fill_poisson>("poisson 30.5", 30.5),
    both_forms<&Slots::rand_poisson, &Slots::fill_poisson>("poisson 100", 100),
    both_forms<&Slots::rand_poisson, &Slots::fill_poisson>("invalid poisson", -1),
    both_forms<&Slots::rand_binomial, &Slots::fill_binomial>("binomial by inversion", 20, 0.7),
    both_forms<&Slots::rand_binomial, &Slots::fill_binomial>("binomial by the normal", 1000, 0.5),
};

class BulkArrayForms : public qvtest::HostedTest {};

TEST_F(BulkArrayForms, GiveTheScalarValuesAndLeaveTheSamePosition) {
  for (const char* method : {"MTHYBRID", "XOR1024", "FRY2X32", "SUBKEY64"}) {
    for (const OneUniformForm& form : kForms) {
      SCOPED_TRACE(std::string(method) + " " + form.name);
      RawStream bulk(method, 2718), scalar(method, 2718);
      for (int64_t count : {1, 255, 256, 257, 1000}) {
        std::vector<double> filled(static_cast<size_t>(count));
        bulk.record.fill_array = filled.data();
        bulk.record.fill_count = count;
        form.array(&bulk.record);
        for (double value : filled)
          ASSERT_EQ(std::bit_cast<uint64_t>(value), std::bit_cast<uint64_t>(form.scalar(&scalar.record)));
        ASSERT_EQ(bulk.record.uniform(bulk.record.engine_state),
                  scalar.record.uniform(scalar.record.engine_state));
      }
    }
  }
}

}  // namespace
