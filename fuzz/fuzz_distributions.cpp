// Every distribution with arbitrary parameters, over every range they take: each value comes within a
// time bound, and for parameters inside a distribution's domain the variate lies in its support.
//
// The bound is per value and in processor time, from two costs measured at start-up: the longest loop a
// sampler may run by design (a rejection loop's whole budget of 2^24 rounds, on a stream that keeps
// moving without ever giving an acceptable draw), and the engine's cost of a uniform times the uniforms
// the parameters make the sampler draw (the hypergeometric draws one per item drawn: 2^31 at its
// largest). A value may take four budgets and twice its uniforms' cost, plus a second; more is a
// finding, reported with its distribution and parameters. A value whose bound would pass the fuzzer's
// time-out for an input is not drawn: the fixed cost of its uniforms is measured, not searched for.
#include <time.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_streams.h"
#include "qvalea/distributions.hpp"
#include "qvalea/state.hpp"
#include "stream/rng_stream.h"

namespace {

bool is_missing(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits == qv::kMissingValueBits;
}

bool whole_in(double value, double low, double high) {
  return value == std::floor(value) && value >= low && value <= high;
}

void require(bool condition) {
  if (!condition) std::abort();
}

double thread_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// What a normal variate costs on SUBKEY64 counting up from 0: every polar attempt falls outside the
// circle, so the loop runs its whole budget.
double rejection_budget_seconds() {
  static const double budget = [] {
    std::vector<qvalea::StateField> fields = qvalea::state_layout("SUBKEY64");
    for (qvalea::StateField& field : fields)
      field.values.assign(field.values.size(), ~uint64_t{0});
    qvalea::Stream counting = qvalea::stream_from_state("SUBKEY64", fields);
    const double start = thread_seconds();
    bool gave_up = false;  // the loop spent its whole budget: a strict stream throws, a lenient one gives NaN
    try {
      gave_up = std::isnan(counting.normal());
    } catch (const qvalea::Error& error) {
      gave_up = error.code() == qvalea::status::stream_repeats;
    }
    const double seconds = thread_seconds() - start;
    require(gave_up);
    std::fprintf(stderr, "fuzz_distributions: a whole rejection budget takes %.2f s\n", seconds);
    return seconds;
  }();
  return budget;
}

// What one uniform costs on the stream's engine, drawn in bulk as the samplers draw runs of them.
double uniform_seconds(const qvalea::Stream& stream) {
  static std::map<std::string, double> measured;
  const auto known = measured.find(stream.method_name());
  if (known != measured.end()) return known->second;
  qvalea::Stream copy = stream;
  std::vector<double> uniforms(1 << 20);
  const double start = thread_seconds();
  copy.fill_uniform(uniforms);
  const double seconds = (thread_seconds() - start) / static_cast<double>(uniforms.size());
  measured.emplace(stream.method_name(), seconds);
  return seconds;
}

// The longest a value may take: a bound past it would pass the fuzzer's time-out of 10 s for an input,
// with the second that the values before it may use.
constexpr double kLongestValueSeconds = 8;
constexpr double kInputSeconds = 1;

// The draws of one call: real parameters p1, p2 and whole parameters n1, n2, n3 in the order the
// distribution takes them, and the probabilities of table.
struct Draw {
  double p1, p2;
  int32_t n1, n2, n3;
  std::vector<double> table;
};

// Checks one variate of distribution `name` against its support when the parameters are valid.
void check_support(std::string_view name, double value, const Draw& d) {
  if (is_missing(value)) return;
  const double p1 = d.p1, p2 = d.p2;
  const bool finite = std::isfinite(p1) && std::isfinite(p2);
  if (name == "bernoulli") {
    require(value == 0 || value == 1);
  } else if (name == "beta") {
    if (finite && p1 > 0 && p2 > 0) require(value >= 0 && value <= 1);
  } else if (name == "binomial") {
    if (d.n1 >= 0 && p1 >= 0 && p1 <= 1) require(whole_in(value, 0, d.n1));
  } else if (name == "exponential") {
    require(value >= 0);
  } else if (name == "geometric") {
    if (p1 > 0 && p1 <= 1) require(value >= 1 && value == std::floor(value));
  } else if (name == "hypergeometric") {
    if (d.n1 > 0 && d.n2 >= 0 && d.n2 <= d.n1 && d.n3 <= d.n1)
      require(whole_in(value, 0, d.n3 > 0 ? d.n3 : 0));
  } else if (name == "poisson") {
    if (finite && p1 >= 0 && p1 < 1e9) require(value >= 0 && value == std::floor(value));
  } else if (name == "triangular") {
    if (p1 >= 0 && p1 <= 1) require(value >= 0 && value <= 1);
  } else if (name == "uniform") {
    require(value > 0 && value < 1);
  }
}

// The call's number parameters in the row's order: reals from p1, p2, wholes from n1, n2, n3 (the list
// is the draw's table).
std::vector<double> values_of(const qvalea::DistributionRow& row, const Draw& d) {
  std::vector<double> values;
  const double reals[] = {d.p1, d.p2};
  const int32_t wholes[] = {d.n1, d.n2, d.n3};
  size_t real = 0, whole = 0;
  for (const qvalea::RowParameter& parameter : row.parameters) {
    if (parameter.kind == qvalea::ParameterKind::whole) {
      values.push_back(wholes[whole++]);
    } else if (parameter.kind == qvalea::ParameterKind::real) {
      values.push_back(reals[real++ % 2]);
    }
  }
  return values;
}

// The uniforms a value must draw because of its parameters, beyond a few: the hypergeometric's one per
// item drawn.
double parameter_uniforms(std::string_view name, const Draw& d) {
  if (name == "hypergeometric" && d.n1 > 0 && d.n2 >= 0 && d.n2 <= d.n1 && d.n3 >= 0 && d.n3 <= d.n1)
    return d.n3;
  return 0;
}

// What the run reached, printed when it ends: values drawn, those that drew many uniforms for their
// parameters (and the most), those left out for a bound past the time-out.
struct Reach {
  uint64_t values = 0;
  uint64_t long_values = 0;
  double most_uniforms = 0;
  uint64_t left_out = 0;
  ~Reach() {
    std::fprintf(
        stderr,
        "fuzz_distributions: %llu values, %llu of them with over 100000 uniforms (at most %.0f); %llu "
        "left out\n",
        static_cast<unsigned long long>(values), static_cast<unsigned long long>(long_values), most_uniforms,
        static_cast<unsigned long long>(left_out));
  }
};
Reach reach;

double value_bound_seconds(std::string_view name, const Draw& d, const qvalea::Stream& stream) {
  return 4 * rejection_budget_seconds() + 2 * parameter_uniforms(name, d) * uniform_seconds(stream) + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qvfuzz::FuzzInput input(data, size);
  qvfuzz::fuzz_host();
  rejection_budget_seconds();
  qvalea::StreamOptions options;
  options.method = qvfuzz::seeded_engines()[input.byte() % qvfuzz::seeded_engines().size()];
  options.seed = 1.0 + input.byte();
  // A subtract-with-key engine needs a key to move at all; without one every rejection sampler runs to
  // its round limit, which a unit test covers. Methods without a key ignore it (lenient).
  options.key = 1.0 + input.byte() % 100;
  options.lenient = true;
  qvalea::Stream stream(options);

  // Values until the input has used its second, so that an input stays within the fuzzer's time-out.
  const double input_start = thread_seconds();
  for (int call = 0; call < 4 && !input.empty() && thread_seconds() - input_start < kInputSeconds; ++call) {
    const qvalea::DistributionRow& distribution =
        qvalea::distribution_table()[input.byte() % qvalea::kHostDistributionCount];
    Draw d;
    d.p1 = input.interesting_double();
    d.p2 = input.interesting_double();
    // Integer parameters: small values mostly, the int32 extremes sometimes.
    auto integer = [&] {
      const uint8_t kind = input.byte();
      if (kind < 200) return static_cast<int32_t>(input.byte()) - 20;
      return input.value<int32_t>();
    };
    d.n1 = integer();
    d.n2 = integer();
    d.n3 = integer();
    d.table.resize(input.byte() % 6);
    for (double& p : d.table)
      p = input.interesting_double();
    const double bound = value_bound_seconds(distribution.name, d, stream);
    if (bound > kLongestValueSeconds) {
      ++reach.left_out;
      continue;
    }
    const double uniforms = parameter_uniforms(distribution.name, d);
    ++reach.values;
    if (uniforms > 100000) ++reach.long_values;
    if (uniforms > reach.most_uniforms) reach.most_uniforms = uniforms;
    const double start = thread_seconds();
    const double value = qvalea::draw(stream, distribution, values_of(distribution, d), d.table);
    const double seconds = thread_seconds() - start;
    if (seconds > bound) {
      std::fprintf(
          stderr,
          "fuzz_distributions: %.*s(p1 %.17g, p2 %.17g, n1 %d, n2 %d, n3 %d, %zu probabilities) on %s "
          "took %.2f s, above its bound of %.2f s\n",
          static_cast<int>(distribution.name.size()), distribution.name.data(), d.p1, d.p2, d.n1, d.n2, d.n3,
          d.table.size(), options.method.c_str(), seconds, bound);
      std::abort();
    }
    check_support(distribution.name, value, d);
  }
  return 0;
}
