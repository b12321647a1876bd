// Draw throughput of the Threefry and PCG engines, side by side with their published peers: Random123's
// Threefry (same buffer discipline: one block per W words, counter bumped after the last word) and
// pcg-cpp's RXS M XS generators. Ours are measured as a stream uses them, through the stored uniform
// pointer, and as raw words through next64 (next32 for the 32-bit engines' native width too).
#include <Random123/threefry.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <pcg_random.hpp>

#include "bench_support.h"
#include "engines/conversions.h"
#include "engines/engine_table.h"
#include "engines/rng_method.h"
#include "stream/rng_stream.h"
#include "stream/seed_slots.h"

namespace {

struct Engine {
  qv::RngMethod method{};
  alignas(16) unsigned char area[qv::kStateAreaBytes] = {};
  explicit Engine(qv::RegisterFn register_engine) {
    qv::register_with_seeding(&method, register_engine, 0);
    method.seed64(area, 0x9e3779b97f4a7c15ULL);
    method.key64(area, 12345);
  }
};

// One slot of the engine's record, called through its stored pointer as a stream calls it.
template <qv::RegisterFn Register, auto Slot>
void BM_Slot(benchmark::State& state) {
  Engine e(Register);
  const auto slot = e.method.*Slot;
  qvbench::time_draws(state, [&] { return slot(e.area); });
}

// ---- Peers ------------------------------------------------------------------------------------------

template <class Generator>
uint64_t wide_word(Generator& g) {
  if constexpr (sizeof(g()) == 8) {
    return g();
  } else {
    const uint64_t high = g();
    return high << 32 | g();
  }
}

template <class Generator>
void BM_PeerUniform(benchmark::State& state) {
  Generator g;
  qvbench::time_draws(state, [&] { return qvbench::peer_uniform(g); });
}

template <class Generator>
void BM_PeerNext64(benchmark::State& state) {
  Generator g;
  qvbench::time_draws(state, [&] { return wide_word(g); });
}

template <class Generator>
void BM_PeerNative(benchmark::State& state) {
  Generator g;
  qvbench::time_draws(state, [&] { return g(); });
}

// The same peers called the way a stream calls an engine: through a function pointer, on a state
// kept in memory. Comparing these with ours isolates the engine code from the price of the call.
template <class Generator>
uint64_t peer_next64_call(void* state) {
  return wide_word(*static_cast<Generator*>(state));
}

template <class Generator>
void BM_PeerNext64Indirect(benchmark::State& state) {
  static Generator g;
  uint64_t (*volatile next64)(void*) = peer_next64_call<Generator>;
  const auto call = next64;
  qvbench::time_draws(state, [&] { return call(&g); });
}

using R123Threefry2x64 = qvbench::BufferedThreefry<r123::Threefry2x64, 0x9e3779b97f4a7c15ULL>;
using R123Threefry2x32 = qvbench::BufferedThreefry<r123::Threefry2x32, 0x9e3779b97f4a7c15ULL>;
using R123Threefry4x64 = qvbench::BufferedThreefry<r123::Threefry4x64, 0x9e3779b97f4a7c15ULL>;

struct PcgCpp64 : pcg64_once_insecure {
  PcgCpp64() : pcg64_once_insecure(0x9e3779b97f4a7c15ULL, 12345) {}
};
struct PcgCpp32 : pcg32_once_insecure {
  PcgCpp32() : pcg32_once_insecure(0x7f4a7c15U, 12345) {}
};

}  // namespace

BENCHMARK(BM_Slot<qv::register_fry2x64, &qv::RngMethod::uniform>)->Name("FRY2X64/uniform");
BENCHMARK(BM_PeerUniform<R123Threefry2x64>)->Name("FRY2X64/uniform/Random123");
BENCHMARK(BM_Slot<qv::register_fry2x64, &qv::RngMethod::next64>)->Name("FRY2X64/next64");
BENCHMARK(BM_PeerNext64<R123Threefry2x64>)->Name("FRY2X64/next64/Random123");

BENCHMARK(BM_Slot<qv::register_fry4x64, &qv::RngMethod::uniform>)->Name("FRY4X64/uniform");
BENCHMARK(BM_PeerUniform<R123Threefry4x64>)->Name("FRY4X64/uniform/Random123");
BENCHMARK(BM_Slot<qv::register_fry4x64, &qv::RngMethod::next64>)->Name("FRY4X64/next64");
BENCHMARK(BM_PeerNext64<R123Threefry4x64>)->Name("FRY4X64/next64/Random123");

BENCHMARK(BM_Slot<qv::register_fry2x32, &qv::RngMethod::uniform>)->Name("FRY2X32/uniform");
BENCHMARK(BM_PeerUniform<R123Threefry2x32>)->Name("FRY2X32/uniform/Random123");
BENCHMARK(BM_Slot<qv::register_fry2x32, &qv::RngMethod::next64>)->Name("FRY2X32/next64");
BENCHMARK(BM_PeerNext64<R123Threefry2x32>)->Name("FRY2X32/next64/Random123");
BENCHMARK(BM_Slot<qv::register_fry2x32, &qv::RngMethod::next32>)->Name("FRY2X32/next32");
BENCHMARK(BM_PeerNative<R123Threefry2x32>)->Name("FRY2X32/next32/Random123");

BENCHMARK(BM_Slot<qv::register_pcg64i, &qv::RngMethod::uniform>)->Name("PCG64I/uniform");
BENCHMARK(BM_PeerUniform<PcgCpp64>)->Name("PCG64I/uniform/pcg-cpp");
BENCHMARK(BM_Slot<qv::register_pcg64i, &qv::RngMethod::next64>)->Name("PCG64I/next64");
BENCHMARK(BM_PeerNext64<PcgCpp64>)->Name("PCG64I/next64/pcg-cpp");

BENCHMARK(BM_Slot<qv::register_pcg32i, &qv::RngMethod::uniform>)->Name("PCG32I/uniform");
BENCHMARK(BM_PeerUniform<PcgCpp32>)->Name("PCG32I/uniform/pcg-cpp");
BENCHMARK(BM_Slot<qv::register_pcg32i, &qv::RngMethod::next64>)->Name("PCG32I/next64");
BENCHMARK(BM_PeerNext64<PcgCpp32>)->Name("PCG32I/next64/pcg-cpp");
BENCHMARK(BM_Slot<qv::register_pcg32i, &qv::RngMethod::next32>)->Name("PCG32I/next32");
BENCHMARK(BM_PeerNative<PcgCpp32>)->Name("PCG32I/next32/pcg-cpp");

BENCHMARK(BM_PeerNext64Indirect<R123Threefry2x64>)->Name("FRY2X64/next64/Random123-indirect");
BENCHMARK(BM_PeerNext64Indirect<R123Threefry4x64>)->Name("FRY4X64/next64/Random123-indirect");
BENCHMARK(BM_PeerNext64Indirect<R123Threefry2x32>)->Name("FRY2X32/next64/Random123-indirect");
BENCHMARK(BM_PeerNext64Indirect<PcgCpp64>)->Name("PCG64I/next64/pcg-cpp-indirect");
BENCHMARK(BM_PeerNext64Indirect<PcgCpp32>)->Name("PCG32I/next64/pcg-cpp-indirect");
