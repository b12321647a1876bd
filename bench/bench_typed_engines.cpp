// The typed engines beside their peers in one binary: operator() of qvalea::pcg64i against pcg-cpp's
// pcg64 and of qvalea::fry4x64 against Random123's Engine<Threefry4x64>, and making each engine from a
// seed (the engine kept alive, as a program keeps the one it makes).
#include <Random123/threefry.h>
#include <benchmark/benchmark.h>

#include <Random123/conventional/Engine.hpp>
#include <cstdint>
#include <pcg_random.hpp>

#include "bench_support.h"
#include "qvalea/engines.hpp"

namespace {

template <class Engine>
void BM_Draw(benchmark::State& state) {
  Engine engine(20261226);
  qvbench::time_draws(state, [&] { return engine(); });
}

template <class Engine>
void BM_Make(benchmark::State& state) {
  uint64_t seed = 1;
  for (auto _ : state) {
    Engine engine(seed++);
    benchmark::DoNotOptimize(engine);
  }
  state.SetItemsProcessed(state.iterations());
}

using R123Engine = r123::Engine<r123::Threefry4x64>;

// Random123's Engine takes its seed as a key word.
template <>
void BM_Make<R123Engine>(benchmark::State& state) {
  uint64_t seed = 1;
  for (auto _ : state) {
    R123Engine engine(R123Engine::key_type{{seed++, 0, 0, 0}});
    benchmark::DoNotOptimize(engine);
  }
  state.SetItemsProcessed(state.iterations());
}

template <>
void BM_Draw<R123Engine>(benchmark::State& state) {
  R123Engine engine(R123Engine::key_type{{20261226, 0, 0, 0}});
  qvbench::time_draws(state, [&] { return engine(); });
}

}  // namespace

BENCHMARK(BM_Draw<qvalea::pcg64i>)->Name("typed/PCG64I/operator()");
BENCHMARK(BM_Draw<pcg64>)->Name("typed/PCG64I/operator()/pcg-cpp pcg64");
BENCHMARK(BM_Draw<qvalea::fry4x64>)->Name("typed/FRY4X64/operator()");
BENCHMARK(BM_Draw<R123Engine>)->Name("typed/FRY4X64/operator()/Random123 Engine");
BENCHMARK(BM_Make<qvalea::pcg64i>)->Name("typed/PCG64I/make");
BENCHMARK(BM_Make<pcg64>)->Name("typed/PCG64I/make/pcg-cpp pcg64");
BENCHMARK(BM_Make<qvalea::fry4x64>)->Name("typed/FRY4X64/make");
BENCHMARK(BM_Make<R123Engine>)->Name("typed/FRY4X64/make/Random123 Engine");
