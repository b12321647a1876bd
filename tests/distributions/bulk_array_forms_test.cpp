// The array forms that know how many uniforms each value takes (one, or two for some Poisson means)
// draw them in bulk from the engine: on real engine streams they give the scalar forms' values and
// leave the stream where the scalar forms leave it, across the pieces in which they draw.
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <vector>

#include "core/host_context.h"
#include "distributions/distributions.h"
#include "host/reference_host.h"
#include "stream/rng_stream.h"
#include "support/hosted_test.h"
#include "support/raw_stream.h"

namespace {

using qv::RngStream;

const double kTable[] = {0.1, 0.25, 0.3};

struct OneUniformForm {
  const char* name;
  std::function<double(RngStream*)> scalar;
  std::function<int32_t(RngStream*)> array;
};

const OneUniformForm kForms[] = {
    {"uniform", [](RngStream* s) { return s->dist.rand_uniform(s); },
     [](RngStream* s) { return s->dist.fill_uniform(s); }},
    {"exponential", [](RngStream* s) { return s->dist.rand_exponential(s); },
     [](RngStream* s) { return s->dist.fill_exponential(s); }},
    {"bernoulli", [](RngStream* s) { return s->dist.rand_bernoulli(s, 0.35); },
     [](RngStream* s) { return s->dist.fill_bernoulli(s, 0.35); }},
    {"triangular", [](RngStream* s) { return s->dist.rand_triangular(s, 0.3); },
     [](RngStream* s) { return s->dist.fill_triangular(s, 0.3); }},
    {"weibull", [](RngStream* s) { return s->dist.rand_weibull(s, 1.5, 2); },
     [](RngStream* s) { return s->dist.fill_weibull(s, 1.5, 2); }},
    {"table", [](RngStream* s) { return s->dist.rand_table(s, 3, kTable); },
     [](RngStream* s) { return s->dist.fill_table(s, 3, kTable); }},
    {"invalid triangular", [](RngStream* s) { return s->dist.rand_triangular(s, 2); },
     [](RngStream* s) { return s->dist.fill_triangular(s, 2); }},
    {"geometric by inversion", [](RngStream* s) { return s->dist.rand_geometric(s, 0.0005); },
     [](RngStream* s) { return s->dist.fill_geometric(s, 0.0005); }},
    {"geometric by counting", [](RngStream* s) { return s->dist.rand_geometric(s, 0.3); },
     [](RngStream* s) { return s->dist.fill_geometric(s, 0.3); }},
    {"geometric of 1", [](RngStream* s) { return s->dist.rand_geometric(s, 1); },
     [](RngStream* s) { return s->dist.fill_geometric(s, 1); }},
    {"weibull of shape 3", [](RngStream* s) { return s->dist.rand_weibull(s, 3, 0.5); },
     [](RngStream* s) { return s->dist.fill_weibull(s, 3, 0.5); }},
    {"invalid weibull", [](RngStream* s) { return s->dist.rand_weibull(s, 0, 2); },
     [](RngStream* s) { return s->dist.fill_weibull(s, 0, 2); }},
    // One or two uniforms per value, by the method the mean sets up.
    {"poisson 0", [](RngStream* s) { return s->dist.rand_poisson(s, 0); },
     [](RngStream* s) { return s->dist.fill_poisson(s, 0); }},
    {"poisson 3", [](RngStream* s) { return s->dist.rand_poisson(s, 3); },
     [](RngStream* s) { return s->dist.fill_poisson(s, 3); }},
    {"poisson 5.5", [](RngStream* s) { return s->dist.rand_poisson(s, 5.5); },
     [](RngStream* s) { return s->dist.fill_poisson(s, 5.5); }},
    {"poisson 30.5", [](RngStream* s) { return s->dist.rand_poisson(s, 30.5); },
     [](RngStream* s) { return s->dist.fill_poisson(s, 30.5); }},
    {"poisson 100", [](RngStream* s) { return s->dist.rand_poisson(s, 100); },
     [](RngStream* s) { return s->dist.fill_poisson(s, 100); }},
    {"invalid poisson", [](RngStream* s) { return s->dist.rand_poisson(s, -1); },
     [](RngStream* s) { return s->dist.fill_poisson(s, -1); }},
    {"binomial by inversion", [](RngStream* s) { return s->dist.rand_binomial(s, 20, 0.7); },
     [](RngStream* s) { return s->dist.fill_binomial(s, 20, 0.7); }},
    {"binomial by the normal", [](RngStream* s) { return s->dist.rand_binomial(s, 1000, 0.5); },
     [](RngStream* s) { return s->dist.fill_binomial(s, 1000, 0.5); }},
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
