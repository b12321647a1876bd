// What the engine benchmarks share: an engine's record with its bulk draws, Random123's Threefry
// ciphers behind the engines' buffer discipline, the engines' uniform rules applied to a peer's words,
// and the timed loops of draws and fills.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engines/bulk.h"
#include "engines/conversions.h"
#include "engines/rng_method.h"
#include "stream/rng_stream.h"
#include "stream/seed_slots.h"

namespace qvbench {

// An engine's method record, bulk draws and state area, seeded with 5489 and, where it takes a key,
// keyed with 12345: the engines driven beneath the stream.
struct BulkEngine {
  qv::RngMethod method{};
  qv::BulkMethod bulk{};
  alignas(64) unsigned char area[qv::kStateAreaBytes] = {};
  explicit BulkEngine(qv::RegisterFn register_engine) {
    qv::register_with_seeding(&method, register_engine, 0);
    method.seed64(area, 5489);
    if (method.key64 != nullptr) method.key64(area, 12345);
    bulk = qv::bulk_method_for(method);
  }
};

// Random123's cipher behind the same buffer: a block when the index is 0, the counter bumped after the
// block's last word. Key0 is the first key word (the seed), 12345 the second.
template <class Cipher, uint64_t Key0>
struct BufferedThreefry {
  using Word = typename Cipher::ctr_type::value_type;
  static constexpr unsigned kWidth = Cipher::ctr_type::static_size;
  typename Cipher::ctr_type counter{};
  typename Cipher::key_type key{};
  typename Cipher::ctr_type output{};
  unsigned index = 0;

  BufferedThreefry() {
    counter[0] = 1;
    key[0] = static_cast<Word>(Key0);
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

// The u64_redraw rule over a peer's 64-bit words, with the conversion of a word to double given.
template <double (*ToDouble)(uint64_t), class Generator>
double redraw_uniform64(Generator& g) {
  for (;;) {
    const uint64_t x = g();
    if (x == 0) continue;
    const double r = ToDouble(x) * 0x1p-64;
    if (r != 1.0) return r;
  }
}

// The uniform rule of the engines' uniform slot over a peer's words, with the same conversion of a
// word to double: u64_redraw for 64-bit words, u32_redraw for 32-bit ones.
template <class Generator>
double peer_uniform(Generator& g) {
  if constexpr (sizeof(g()) == 8) {
    return redraw_uniform64<qv::u64_to_double>(g);
  } else {
    uint32_t u = g();
    for (int draws = 1; u == 0 && draws < 99; ++draws)
      u = g();
    return u * 0x1p-32;
  }
}

// Times one call of draw per iteration; items are draws.
template <class Draw>
void time_draws(benchmark::State& state, Draw draw) {
  for (auto _ : state)
    benchmark::DoNotOptimize(draw());
  state.SetItemsProcessed(state.iterations());
}

// Times fills of count values, each one call of draw; items are values.
template <class Draw>
void time_fills(benchmark::State& state, int64_t count, Draw draw) {
  std::vector<double> buffer(static_cast<size_t>(count));
  for (auto _ : state) {
    for (double& value : buffer)
      value = draw();
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * count);
}

}  // namespace qvbench
