// Draw throughput of the Threefry and PCG engines, side by side with their published peers: Random123's
// Threefry (same buffer discipline: one block per W words, counter bumped after the last word) and
// pcg-cpp's RXS M XS generators. Ours are measured as a stream uses them, through the stored uniform
// pointer, and as raw words through next64 (next32 for the 32-bit engines' native width too).
#include <Random123/threefry.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <pcg_random.hpp>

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

template <qv::RegisterFn Register>
void BM_Uniform(benchmark::State& state) {
  Engine e(Register);
  const qv::UniformFn uniform = e.method.uniform;
  for (auto _ : state)
    benchmark::DoNotOptimize(uniform(e.area));
  state.SetItemsProcessed(state.iterations());
}

template <qv::RegisterFn Register>
void BM_Next64(benchmark::State& state) {
  Engine e(Register);
  const qv::Next64Fn next64 = e.method.next64;
  for (auto _ : state)
    benchmark::DoNotOptimize(next64(e.area));
  state.SetItemsProcessed(state.iterations());
}

template <qv::RegisterFn Register>
void BM_Next32(benchmark::State& state) {
  Engine e(Register);
  const qv::Next32Fn next32 = e.method.next32;
  for (auto _ : state)
    benchmark::DoNotOptimize(next32(e.area));
  state.SetItemsProcessed(state.iterations());
}

// ---- Peers ------------------------------------------------------------------------------------------

// Random123's cipher behind the same buffer: a block when the index is 0, the counter bumped after the
// block's last word.
template <class Cipher>
struct BufferedThreefry {
  using Word = typename Cipher::ctr_type::value_type;
  static constexpr unsigned kWidth = Cipher::ctr_type::static_size;
  typename Cipher::ctr_type counter{};
  typename Cipher::key_type key{};
  typename Cipher::ctr_type output{};
  unsigned index = 0;

  BufferedThreefry() {
    counter[0] = 1;
    key[0] = static_cast<Word>(0x9e3779b97f4a7c15ULL);
    key[1] = 12345;
  }
  Word operator()() {
    if (index == 0) output = Cipher()(counter, key);
    const Word word = output[index];
    if (++index == kWidth) {
      index = 0;
      counter.incr();
    }
    return word;
  }
};

// The uniform rules that the engines' uniform slot applies, over a peer's words, with the same
// conversion of a 64-bit word to double.
template <class Generator>
double redraw_uniform64(Generator& g) {
  for (;;) {
    const uint64_t x = g();
    if (x == 0) continue;
    const double r = qv::u64_to_double(x) * 0x1p-64;
    if (r != 1.0) return r;
  }
}

template <class Generator>
double redraw_uniform32(Generator& g) {
  uint32_t u = g();
  for (int draws = 1; u == 0 && draws < 99; ++draws)
    u = g();
  return u * 0x1p-32;
}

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
  for (auto _ : state) {
    if constexpr (sizeof(g()) == 8) {
      benchmark::DoNotOptimize(redraw_uniform64(g));
    } else {
      benchmark::DoNotOptimize(redraw_uniform32(g));
    }
  }
  state.SetItemsProcessed(state.iterations());
}

template <class Generator>
void BM_PeerNext64(benchmark::State& state) {
  Generator g;
  for (auto _ : state)
    benchmark::DoNotOptimize(wide_word(g));
  state.SetItemsProcessed(state.iterations());
}

template <class Generator>
void BM_PeerNative(benchmark::State& state) {
  Generator g;
  for (auto _ : state)
    benchmark::DoNotOptimize(g());
  state.SetItemsProcessed(state.iterations());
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
  for (auto _ : state)
    benchmark::DoNotOptimize(call(&g));
  state.SetItemsProcessed(state.iterations());
}

using R123Threefry2x64 = BufferedThreefry<r123::Threefry2x64>;
using R123Threefry2x32 = BufferedThreefry<r123::Threefry2x32>;
using R123Threefry4x64 = BufferedThreefry<r123::Threefry4x64>;

struct PcgCpp64 : pcg64_once_insecure {
  PcgCpp64() : pcg64_once_insecure(0x9e3779b97f4a7c15ULL, 12345) {}
};
struct PcgCpp32 : pcg32_once_insecure {
  PcgCpp32() : pcg32_once_insecure(0x7f4a7c15U, 12345) {}
};

}  // namespace

BENCHMARK(BM_Uniform<qv::register_fry2x64>)->Name("FRY2X64/uniform");
BENCHMARK(BM_PeerUniform<R123Threefry2x64>)->Name("FRY2X64/uniform/Random123");
BENCHMARK(BM_Next64<qv::register_fry2x64>)->Name("FRY2X64/next64");
BENCHMARK(BM_PeerNext64<R123Threefry2x64>)->Name("FRY2X64/next64/Random123");

BENCHMARK(BM_Uniform<qv::register_fry4x64>)->Name("FRY4X64/uniform");
BENCHMARK(BM_PeerUniform<R123Threefry4x64>)->Name("FRY4X64/uniform/Random123");
BENCHMARK(BM_Next64<qv::register_fry4x64>)->Name("FRY4X64/next64");
BENCHMARK(BM_PeerNext64<R123Threefry4x64>)->Name("FRY4X64/next64/Random123");

BENCHMARK(BM_Uniform<qv::register_fry2x32>)->Name("FRY2X32/uniform");
BENCHMARK(BM_PeerUniform<R123Threefry2x32>)->Name("FRY2X32/uniform/Random123");
BENCHMARK(BM_Next64<qv::register_fry2x32>)->Name("FRY2X32/next64");
BENCHMARK(BM_PeerNext64<R123Threefry2x32>)->Name("FRY2X32/next64/Random123");
BENCHMARK(BM_Next32<qv::register_fry2x32>)->Name("FRY2X32/next32");
BENCHMARK(BM_PeerNative<R123Threefry2x32>)->Name("FRY2X32/next32/Random123");

BENCHMARK(BM_Uniform<qv::register_pcg64i>)->Name("PCG64I/uniform");
BENCHMARK(BM_PeerUniform<PcgCpp64>)->Name("PCG64I/uniform/pcg-cpp");
BENCHMARK(BM_Next64<qv::register_pcg64i>)->Name("PCG64I/next64");
BENCHMARK(BM_PeerNext64<PcgCpp64>)->Name("PCG64I/next64/pcg-cpp");

BENCHMARK(BM_Uniform<qv::register_pcg32i>)->Name("PCG32I/uniform");
BENCHMARK(BM_PeerUniform<PcgCpp32>)->Name("PCG32I/uniform/pcg-cpp");
BENCHMARK(BM_Next64<qv::register_pcg32i>)->Name("PCG32I/next64");
BENCHMARK(BM_PeerNext64<PcgCpp32>)->Name("PCG32I/next64/pcg-cpp");
BENCHMARK(BM_Next32<qv::register_pcg32i>)->Name("PCG32I/next32");
BENCHMARK(BM_PeerNative<PcgCpp32>)->Name("PCG32I/next32/pcg-cpp");

BENCHMARK(BM_PeerNext64Indirect<R123Threefry2x64>)->Name("FRY2X64/next64/Random123-indirect");
BENCHMARK(BM_PeerNext64Indirect<R123Threefry4x64>)->Name("FRY4X64/next64/Random123-indirect");
BENCHMARK(BM_PeerNext64Indirect<R123Threefry2x32>)->Name("FRY2X32/next64/Random123-indirect");
BENCHMARK(BM_PeerNext64Indirect<PcgCpp64>)->Name("PCG64I/next64/pcg-cpp-indirect");
BENCHMARK(BM_PeerNext64Indirect<PcgCpp32>)->Name("PCG32I/next64/pcg-cpp-indirect");
