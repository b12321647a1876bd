// Distributions of a stream (scalar and array forms) side by side with the C++ standard library's
// and GSL's, all over MT19937: the stream is a real MTHYBRID stream (its uniform is one 32-bit output
// times 2^-32). The standard library's distributions take two 32-bit words per double
// (generate_canonical<double, 53>), so the normal also runs on a stream whose uniform is a local
// std::mt19937 taking the same two words (53 bits, as MT19937's genrand_res53).
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "distributions/install.h"
#include "engines/conversions.h"
#include "qvalea/distributions.hpp"
#include "stream/rng_stream.h"
#include "support/hypergeometric_by_draws.h"

#if QVALEA_HAVE_GSL
#include <gsl/gsl_randist.h>
#include <gsl/gsl_rng.h>
#endif

namespace {

using qv::RngStream;

// (a 2^26 + b + 0.5) 2^-53 from the top 27 and 26 bits of two words: open (0, 1).
double two_word_uniform(void* state) {
  auto& engine = *static_cast<std::mt19937*>(state);
  // The two words are taken in separate statements so that the first one supplies the high bits;
  // inside one expression C++ would leave the order of the calls open. a stays below 2^27 and b
  // below 2^26, so a * 2^26 + b fits in 53 bits. With a = b = 0 the added half gives 0.5 * 2^-53 =
  // 2^-54 rather than zero.
  const uint32_t a = engine() >> 5;
  const uint32_t b = engine() >> 6;
  return (a * 67108864.0 + b + 0.5) * 0x1p-53;
}

// Without a uniform: an MTHYBRID stream set up as the module sets up its streams. With one: a stream
// over a local std::mt19937 drawing through that uniform.
struct BenchStream {
  // When a uniform is passed in, the stream holds a raw pointer to this member, so the object must
  // not be moved once built. Being declared first, the engine is also destroyed after the stream.
  std::mt19937 engine{12345};
  std::unique_ptr<RngStream> stream{new RngStream()};
  explicit BenchStream(qv::UniformFn uniform = nullptr) {
    if (uniform == nullptr) {
      stream->method_request = "MTHYBRID";
      stream->seed_value = 12345;
      qv::stream_init(stream.get());
      return;
    }
    // This branch does not go through stream_init, so it wires the stream by hand: the state
    // handed to the uniform, the uniform itself, the distribution functions and the sampler
    // caches. The state is untyped, so a uniform passed in has to cast it back to std::mt19937, as
    // two_word_uniform does.
    stream->engine_state = &engine;
    stream->uniform = uniform;
    qv::install_distributions(&stream->dist);
    qv::reset_sampler_caches(stream.get());
  }
};

constexpr int64_t kFillCount = 1024;

// The lambda captures by value because it runs after this function has returned. It builds its
// stream before the timed loop, so setup is not measured and each run starts from the same seed.
// Each timed value includes one call through std::function. The suffix keeps the results of a
// second uniform apart, as in normal/qvalea_scalar_53bit.
void register_stream_scalar(const std::string& name, std::function<double(RngStream*)> draw,
                            qv::UniformFn uniform = nullptr, const char* suffix = "") {
  benchmark::RegisterBenchmark((name + "/qvalea_scalar" + suffix).c_str(),
                               [draw, uniform](benchmark::State& state) {
                                 BenchStream s(uniform);
                                 for (auto _ : state)
                                   benchmark::DoNotOptimize(draw(s.stream.get()));
                                 state.SetItemsProcessed(state.iterations());
                               });
}

void register_stream_array(const std::string& name, std::function<int32_t(RngStream*)> fill) {
  benchmark::RegisterBenchmark((name + "/qvalea_array").c_str(), [fill](benchmark::State& state) {
    BenchStream s;
    std::vector<double> buffer(kFillCount);
    // The destination and its length reach the fill function through the stream, not as arguments,
    // so both are set before the loop and buffer has to outlive it. One iteration counts as 1024
    // items, which makes the rate comparable with the scalar form's.
    s.stream->fill_array = buffer.data();
    s.stream->fill_count = kFillCount;
    for (auto _ : state) {
      benchmark::DoNotOptimize(fill(s.stream.get()));
      benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFillCount);
  });
}

// An array form on a FRY4X64 stream, a Dask block's 65536 values a call, with its uniforms from the
// buffer the engine's bulk path fills and, side by side, drawn one at a time through the scalar slots.
void register_counter_array(const std::string& name, std::function<int32_t(RngStream*)> fill) {
  for (const bool buffered : {true, false}) {
    const std::string form =
        buffered ? "/qvalea_array_FRY4X64_buffered" : "/qvalea_array_FRY4X64_one_at_a_time";
    benchmark::RegisterBenchmark((name + form).c_str(), [fill, buffered](benchmark::State& state) {
      constexpr int64_t kBlockValues = 65536;
      RngStream stream{};
      stream.method_request = "FRY4X64";
      stream.seed_value = 12345;
      qv::stream_init(&stream);
      // Assigned after stream_init, so this is the value in force when the fills run, whatever
      // initialisation left in the field.
      stream.buffer_array_uniforms = buffered ? 1 : 0;
      std::vector<double> values(kBlockValues);
      stream.fill_array = values.data();
      stream.fill_count = kBlockValues;
      for (auto _ : state) {
        benchmark::DoNotOptimize(fill(&stream));
        benchmark::ClobberMemory();
      }
      state.SetItemsProcessed(state.iterations() * kBlockValues);
    });
  }
}

template <typename Distribution>
void register_std(const std::string& name, Distribution distribution) {
  // The lambda is mutable because a distribution's call operator is not const and may keep state,
  // such as the spare value a normal distribution can hold. That copy carries over from one run of
  // the benchmark to the next, while the engine is seeded afresh each time.
  benchmark::RegisterBenchmark((name + "/std_mt19937").c_str(),
                               [distribution](benchmark::State& state) mutable {
                                 std::mt19937 engine(12345);
                                 for (auto _ : state)
                                   benchmark::DoNotOptimize(distribution(engine));
                                 state.SetItemsProcessed(state.iterations());
                               });
}

#if QVALEA_HAVE_GSL
void register_gsl(const std::string& name, std::function<double(const gsl_rng*)> draw) {
  benchmark::RegisterBenchmark((name + "/gsl_mt19937").c_str(), [draw](benchmark::State& state) {
    gsl_rng* rng = gsl_rng_alloc(gsl_rng_mt19937);
    gsl_rng_set(rng, 12345);
    for (auto _ : state)
      benchmark::DoNotOptimize(draw(rng));
    gsl_rng_free(rng);
    state.SetItemsProcessed(state.iterations());
  });
}
#endif

// The standard library has no beta distribution: X / (X + Y) of two gammas.
struct StdBeta {
  std::gamma_distribution<double> x, y;
  StdBeta(double a, double b) : x(a), y(b) {}
  template <typename Engine>
  double operator()(Engine& engine) {
    // The first gamma is drawn once and kept, since numerator and denominator must use the same
    // value. For example, g = 1 and a second draw of 3 give 1 / (1 + 3) = 0.25.
    const double g = x(engine);
    return g / (g + y(engine));
  }
};

// Every row of the distribution table through qvalea::draw and qvalea::fill, with its example
// parameters, scalar and array form side by side.
void register_table() {
  // The lambdas below hold a reference to row and run after this loop has ended, so the table must
  // keep its rows in place for as long as benchmarks can run.
  for (const qvalea::DistributionRow& row : qvalea::distribution_table()) {
    const std::string name = "table/" + std::string(row.name) + "/" + std::to_string(row.parameters.size());
    const std::vector<double> values(row.example_values.begin(), row.example_values.end());
    if (!row.vector) {
      benchmark::RegisterBenchmark((name + "/api_scalar").c_str(), [&row, values](benchmark::State& state) {
        qvalea::Stream stream("MTHYBRID", 12345);
        for (auto _ : state)
          benchmark::DoNotOptimize(qvalea::draw(stream, row, values, row.example_list));
        state.SetItemsProcessed(state.iterations());
      });
    }
    benchmark::RegisterBenchmark((name + "/api_array").c_str(), [&row, values](benchmark::State& state) {
      qvalea::Stream stream("MTHYBRID", 12345);
      // A vector row needs room for one element per list entry in each value, so a list of 3 takes
      // 1024 * 3 = 3072 doubles. The item count below remains 1024 per iteration, because a whole
      // vector counts as one item.
      std::vector<double> buffer(kFillCount * (row.vector ? row.example_list.size() : 1));
      for (auto _ : state) {
        qvalea::fill(stream, row, buffer, values, row.example_list);
        benchmark::ClobberMemory();
      }
      state.SetItemsProcessed(state.iterations() * kFillCount);
    });
  }
}

// The hypergeometric at its largest parameters, N = 2^31 - 1 and K = n = 2^30 - 1: one value takes
// 2^30 - 1 uniforms, drawn in bulk, beside the same loop drawing them one call at a time (the sampler
// before its uniforms came in bulk) and GSL's.
constexpr int32_t kLargestPopulation = 2147483647;
constexpr int32_t kHalfPopulation = 1073741823;

void register_largest_hypergeometric() {
  // method is kept as a bare pointer, which works because the callers pass string literals.
  // Iterations(1) stops the library from repeating the draw to reach its usual minimum time, so
  // the figure comes from a single value.
  const auto once = [](const std::string& name, std::function<double(RngStream*)> draw, const char* method) {
    benchmark::RegisterBenchmark(name.c_str(),
                                 [draw, method](benchmark::State& state) {
                                   std::unique_ptr<RngStream> stream(new RngStream());
                                   stream->method_request = method;
                                   stream->seed_value = 12345;
                                   qv::stream_init(stream.get());
                                   for (auto _ : state)
                                     benchmark::DoNotOptimize(draw(stream.get()));
                                   state.SetItemsProcessed(state.iterations());
                                 })
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
  };
  for (const char* method : {"MTHYBRID", "FRY4X64"}) {
    const std::string label = std::string("hypergeometric(2^31-1,2^30-1,2^30-1)/") + method;
    once(
        label + "/qvalea_bulk",
        [](RngStream* s) {
          return s->dist.rand_hypergeometric(s, kLargestPopulation, kHalfPopulation, kHalfPopulation);
        },
        method);
    once(
        label + "/one_call_a_draw",
        [](RngStream* s) {
          return qvtest::hypergeometric_one_call_a_draw(s, kLargestPopulation, kHalfPopulation,
                                                        kHalfPopulation);
        },
        method);
  }
#if QVALEA_HAVE_GSL
  benchmark::RegisterBenchmark(
      "hypergeometric(2^31-1,2^30-1,2^30-1)/gsl_mt19937",
      [](benchmark::State& state) {
        gsl_rng* rng = gsl_rng_alloc(gsl_rng_mt19937);
        // GSL takes the tagged and untagged counts, not the population and the tagged count, so
        // the second argument is 2147483647 - 1073741823 = 1073741824. No seed is set here, which
        // leaves the generator on GSL's default one.
        for (auto _ : state)
          benchmark::DoNotOptimize(gsl_ran_hypergeometric(
              rng, kHalfPopulation, kLargestPopulation - kHalfPopulation, kHalfPopulation));
        gsl_rng_free(rng);
        state.SetItemsProcessed(state.iterations());
      })
      ->Iterations(1)
      ->Unit(benchmark::kSecond);
#endif
}

int register_all() {
  register_table();
  register_largest_hypergeometric();
  register_stream_scalar("normal", [](RngStream* s) { return s->dist.rand_normal(s); });
  register_stream_array("normal", [](RngStream* s) { return s->dist.fill_normal(s); });
  register_counter_array("normal", [](RngStream* s) { return s->dist.fill_normal(s); });
  register_stream_scalar(
      "normal", [](RngStream* s) { return s->dist.rand_normal(s); }, two_word_uniform, "_53bit");
  register_std("normal", std::normal_distribution<double>());
#if QVALEA_HAVE_GSL
  register_gsl("normal", [](const gsl_rng* r) { return gsl_ran_gaussian(r, 1.0); });
#endif

  register_stream_scalar("exponential", [](RngStream* s) { return s->dist.rand_exponential(s); });
  register_stream_array("exponential", [](RngStream* s) { return s->dist.fill_exponential(s); });
  register_std("exponential", std::exponential_distribution<double>());
#if QVALEA_HAVE_GSL
  // GSL's parameter is the mean and the standard library's is the rate. At 1 the two describe the
  // same distribution; any other value would have to be inverted for one of them.
  register_gsl("exponential", [](const gsl_rng* r) { return gsl_ran_exponential(r, 1.0); });
#endif

  for (double shape : {0.5, 3.0}) {
    // to_string prints six decimals, so 0.5 becomes 0.500000 and its first three characters are
    // 0.5. A shape with two digits before the point would lose its decimals in the label.
    const std::string name = "gamma(" + std::to_string(shape).substr(0, 3) + ")";
    register_stream_scalar(name, [shape](RngStream* s) { return s->dist.rand_gamma(s, shape); });
    register_stream_array(name, [shape](RngStream* s) { return s->dist.fill_gamma(s, shape); });
    register_counter_array(name, [shape](RngStream* s) { return s->dist.fill_gamma(s, shape); });
    register_std(name, std::gamma_distribution<double>(shape));
#if QVALEA_HAVE_GSL
    register_gsl(name, [shape](const gsl_rng* r) { return gsl_ran_gamma(r, shape, 1.0); });
#endif
  }

  const double beta_shapes[][2] = {{0.5, 0.5}, {2, 3}};
  for (const auto& ab : beta_shapes) {
    // Copied out of the array so that the lambdas can capture plain values; beta_shapes is gone by
    // the time they run.
    const double a = ab[0], b = ab[1];
    const std::string name =
        "beta(" + std::to_string(a).substr(0, 3) + "," + std::to_string(b).substr(0, 3) + ")";
    register_stream_scalar(name, [a, b](RngStream* s) { return s->dist.rand_beta(s, a, b); });
    register_stream_array(name, [a, b](RngStream* s) { return s->dist.fill_beta(s, a, b); });
    register_std(name, StdBeta(a, b));
#if QVALEA_HAVE_GSL
    register_gsl(name, [a, b](const gsl_rng* r) { return gsl_ran_beta(r, a, b); });
#endif
  }

  register_stream_scalar("binomial(1000,0.5)",
                         [](RngStream* s) { return s->dist.rand_binomial(s, 1000, 0.5); });
  register_stream_array("binomial(1000,0.5)",
                        [](RngStream* s) { return s->dist.fill_binomial(s, 1000, 0.5); });
  register_std("binomial(1000,0.5)", std::binomial_distribution<int>(1000, 0.5));
#if QVALEA_HAVE_GSL
  // GSL takes the probability before the number of trials, the reverse of the calls above.
  register_gsl("binomial(1000,0.5)", [](const gsl_rng* r) { return double(gsl_ran_binomial(r, 0.5, 1000)); });
#endif

  for (double mean : {3.0, 100.0}) {
    // The cast gives poisson(3) instead of poisson(3.000000). A fractional mean would lose its
    // fraction here, 2.5 being labelled poisson(2).
    const std::string name = "poisson(" + std::to_string(static_cast<int>(mean)) + ")";
    register_stream_scalar(name, [mean](RngStream* s) { return s->dist.rand_poisson(s, mean); });
    register_stream_array(name, [mean](RngStream* s) { return s->dist.fill_poisson(s, mean); });
    register_std(name, std::poisson_distribution<int>(mean));
#if QVALEA_HAVE_GSL
    register_gsl(name, [mean](const gsl_rng* r) { return double(gsl_ran_poisson(r, mean)); });
#endif
  }
  return 0;
}

// Initialising this constant runs register_all before main, which is the only use of its return
// value. Everything register_all touches, distribution_table() included, therefore has to be
// usable during static initialisation.
const int registered = register_all();

}  // namespace
