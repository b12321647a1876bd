// The module's PCG64I and PCG32I over their engine type (qvalea/engines/pcg.hpp): registration, key
// slots, skips, state fields and bulk draws.
#include "qvalea/engines/pcg.hpp"

#include <algorithm>
#include <cstdint>

#include "engines/bulk.h"
#include "engines/conversions.h"
#include "engines/counter_rules.h"
#include "engines/engine_core.h"
#include "engines/engine_table.h"
#include "engines/engine_type.h"
#include "engines/jump_ahead.h"
#include "engines/key_slots.h"
#include "engines/pcg_lanes.h"
#include "engines/registration_values.h"
#include "engines/rng_method.h"
#include "engines/state_layout.h"

namespace qv {
namespace {

// ---- The engine type of each width, and its slots over the untyped state --------------------------------

template <class Word>
using PcgCore = qvalea::engines::pcg<Word>;
template <class Word>
using PcgState = typename PcgCore<Word>::state_type;

template <class Word>
void apply_key(void* state, Word key) {
  PcgCore<Word>::key(*static_cast<PcgState<Word>*>(state), key);
}

using Pcg64State = PcgState<uint64_t>;
using Pcg32State = PcgState<uint32_t>;
static_assert(sizeof(Pcg64State) == registration::kPcg64i.storage);
static_assert(sizeof(Pcg64State::state) == registration::kPcg64i.state_bytes);
static_assert(sizeof(Pcg32State) == registration::kPcg32i.storage);
static_assert(sizeof(Pcg32State::state) == registration::kPcg32i.state_bytes);

// The native draw: next64 of PCG64I, next32 of PCG32I.
template <class Word>
Word pcg_next(void* state) {
  return PcgCore<Word>::next(*static_cast<PcgState<Word>*>(state));
}

}  // namespace

// Moves the engine of the method's draws (PCG64I or PCG32I) words ahead or back; false, with the state
// as it was, for another engine.
bool pcg_jump(const RngMethod& method, void* state, uint64_t words, Jump jump) {
  if (method.next64 == pcg_next<uint64_t>) {
    jump_state_of<PcgCore<uint64_t>>(state, words, jump);
  } else if (method.next32 == pcg_next<uint32_t>) {
    jump_state_of<PcgCore<uint32_t>>(state, words, jump);
  } else {
    return false;
  }
  return true;
}

namespace {

template <class Word>
bool distance_between(const void* origin, const void* state, uint64_t* words) {
  const auto from = read_state<PcgState<Word>>(origin);
  const auto to = read_state<PcgState<Word>>(state);
  if (from.increment != to.increment) return false;
  *words = PcgCore<Word>::distance(from.state, to.state, to.increment);
  return true;
}

}  // namespace

bool pcg_position(const RngMethod& method, const void* origin, const void* state, uint64_t* words) {
  if (method.next64 == pcg_next<uint64_t>) return distance_between<uint64_t>(origin, state, words);
  if (method.next32 == pcg_next<uint32_t>) return distance_between<uint32_t>(origin, state, words);
  return false;
}

// ---- State fields and checks -----------------------------------------------------------------------

const StateLayout kStatePcg64i = layout_of<PcgCore<uint64_t>>();
const StateLayout kStatePcg32i = layout_of<PcgCore<uint32_t>>();

// ---- Registration -----------------------------------------------------------------------------------

namespace {

// Both engines' records: the native width's key slots, draws and conversions. Neither takes a key
// offset: its slots keep the no-op defaults of begin_registration.
template <class Word, const EngineRegistration& Values>
void register_pcg(RngMethod* method) {
  begin_typed_registration<Values>(method);
  install_key_slots<Word, apply_key<Word>>(method);
  install_native_draws<pcg_next<Word>>(method);
}

}  // namespace

QV_DEFINE_ENGINE_ROUTINES(pcg64i, (register_pcg<uint64_t, registration::kPcg64i>), PcgCore<uint64_t>)
QV_DEFINE_ENGINE_ROUTINES(pcg32i, (register_pcg<uint32_t, registration::kPcg32i>), PcgCore<uint32_t>)

// ---- Bulk draws ------------------------------------------------------------------------------------

// The bulk uniform of both engines splits the congruential recurrence, whose multiply-add is a chain
// of dependent steps, into two interleaved chains two steps apart (s' = M^2 s + (M + 1) c, exact modulo
// the word size), so that two outputs take one step's latency. Pairs are converted as the uniform
// slot converts them while both words are usable as they are; a pair with a word the slot would draw
// again, and the values after the last pair, go through the slot's own loop from the state after the
// last word taken.
namespace {

template <class Word, UniformFn Uniform>
void pcg_fill_uniform(void* state, double* out, size_t count) {
  auto& g = *static_cast<PcgState<Word>*>(state);
  constexpr Word kM = PcgCore<Word>::constants::multiplier;
  const Word increment = g.increment;
  const Word double_multiplier = kM * kM;
  const Word double_increment = kM * increment + increment;
  Word last = g.state;                 // the state after the last word taken
  Word first = last * kM + increment;  // the next two states
  Word second = first * kM + increment;
  size_t done = 0;
  for (; done + 2 <= count; done += 2) {
    const Word x = PcgCore<Word>::output(first);
    const Word y = PcgCore<Word>::output(second);
    if (!usable_as_is(x) || !usable_as_is(y)) break;
    out[done] = uniform_of(x);
    out[done + 1] = uniform_of(y);
    last = second;
    first = first * double_multiplier + double_increment;
    second = second * double_multiplier + double_increment;
  }
  g.state = last;
  fill_with<PcgState<Word>, Uniform, double>(state, out + done, count - done);
}

// PCG64I's raw words: whole kernel steps through the chains of the chosen path (engines/pcg_lanes.h),
// the rest one step at a time from the state after them.
void pcg64_fill64(void* state, uint64_t* out, size_t count) {
  auto& g = *static_cast<Pcg64State*>(state);
  const SimdPath path = simd_path();
  const size_t whole = count - count % pcg64_lane_words(path);
  pcg64_lane_fill(path, &g.state, g.increment, out, whole);
  fill_with<Pcg64State, pcg_next<uint64_t>, uint64_t>(state, out + whole, count - whole);
}

// PCG64I's 32-bit words, the high halves of its 64-bit ones: runs of the chains into a buffer.
void pcg64_fill32(void* state, uint32_t* out, size_t count) {
  constexpr size_t kRunWords = 512;
  uint64_t words[kRunWords];
  for (size_t done = 0; done < count;) {
    const size_t run = std::min(count - done, kRunWords);
    pcg64_fill64(state, words, run);
    for (size_t i = 0; i < run; ++i)
      out[done + i] = static_cast<uint32_t>(words[i] >> 32);
    done += run;
  }
}

template <class State, Next32Fn Next32, Next64Fn Next64, UniformFn Uniform, class Word>
constexpr BulkMethod pcg_bulk() {
  BulkMethod bulk = bulk_method<State, Next32, Next64, Uniform>();
  bulk.fill_uniform = pcg_fill_uniform<Word, Uniform>;
  if constexpr (sizeof(Word) == 8) {
    bulk.fill32 = pcg64_fill32;
    bulk.fill64 = pcg64_fill64;
  }
  return bulk;
}

}  // namespace

const BulkMethod kBulkPcg64i = pcg_bulk<Pcg64State, next32_high_half<pcg_next<uint64_t>>, pcg_next<uint64_t>,
                                        u64_redraw<pcg_next<uint64_t>>, uint64_t>();
const BulkMethod kBulkPcg32i = pcg_bulk<Pcg32State, pcg_next<uint32_t>, next64_two_draws<pcg_next<uint32_t>>,
                                        u32_redraw<pcg_next<uint32_t>>, uint32_t>();

}  // namespace qv
