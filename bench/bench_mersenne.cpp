// The Mersenne Twister engines through the stream's stored uniform pointer, next to the standard
// library's twisters converted the same way: one draw per iteration, and fills of 10^6 draws.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bench_support.h"
#include "engines/conversions.h"
#include "engines/engine_table.h"
#include "engines/rng_method.h"
#include "stream/seed_slots.h"

namespace {

constexpr int64_t kFillCount = 1'000'000;

struct Engine {
  explicit Engine(qv::RegisterFn registration) {
    qv::register_with_seeding(&method, registration, 0);
    method.seed32(state, 5489);
    uniform = method.uniform;
  }
  qv::RngMethod method{};
  qv::UniformFn uniform = nullptr;
  alignas(16) unsigned char state[2512] = {};
};

// The standard twisters with the conversions the engines use: u * 2^-32, and the u64_redraw rule.
double std_uniform32(std::mt19937& twister) {
  return twister() * 0x1p-32;
}

double plain_u64_to_double(uint64_t x) {
  return static_cast<double>(x);
}

double std_uniform64(std::mt19937_64& twister) {
  return qvbench::redraw_uniform64<plain_u64_to_double>(twister);
}

// The same rule with the branch-free unsigned conversion the engines use, so that the comparison is of
// the twisters alone.
double std_uniform64_branch_free(std::mt19937_64& twister) {
  return qvbench::redraw_uniform64<qv::u64_to_double>(twister);
}

void BM_EngineUniform(benchmark::State& bench, qv::RegisterFn registration) {
  Engine engine(registration);
  qvbench::time_draws(bench, [&] { return engine.uniform(engine.state); });
}

template <class Twister, double (*Convert)(Twister&)>
void BM_StdUniform(benchmark::State& bench) {
  Twister twister(5489);
  qvbench::time_draws(bench, [&] { return Convert(twister); });
}

void BM_EngineFill(benchmark::State& bench, qv::RegisterFn registration) {
  Engine engine(registration);
  qvbench::time_fills(bench, kFillCount, [&] { return engine.uniform(engine.state); });
}

template <class Twister, double (*Convert)(Twister&)>
void BM_StdFill(benchmark::State& bench) {
  Twister twister(5489);
  qvbench::time_fills(bench, kFillCount, [&] { return Convert(twister); });
}

// Each twister one value at a time and in fills: ours through the uniform slot, std's beside it with
// the same conversion.
#define QV_ENGINE_BENCHMARKS(name, registration)           \
  BENCHMARK_CAPTURE(BM_EngineUniform, name, registration); \
  BENCHMARK_CAPTURE(BM_EngineFill, name, registration)
#define QV_STD_BENCHMARKS(Twister, convert)            \
  BENCHMARK_TEMPLATE(BM_StdUniform, Twister, convert); \
  BENCHMARK_TEMPLATE(BM_StdFill, Twister, convert)

QV_ENGINE_BENCHMARKS(MT32, qv::register_mt32);
QV_ENGINE_BENCHMARKS(MTHYBRID, qv::register_mthybrid);
QV_STD_BENCHMARKS(std::mt19937, std_uniform32);
QV_ENGINE_BENCHMARKS(MT64, qv::register_mt64);
QV_STD_BENCHMARKS(std::mt19937_64, std_uniform64);
QV_STD_BENCHMARKS(std::mt19937_64, std_uniform64_branch_free);

#undef QV_ENGINE_BENCHMARKS
#undef QV_STD_BENCHMARKS

}  // namespace
